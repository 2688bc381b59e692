#pragma once
// Every widget of the toolkit in one include.
//
// The builder functions (`container`, `button`, `row`, `column`,
// `wrapping_row`, `stack`, `mouse_area`, `opaque`, spaces, rules,
// `progress_bar`, `text`, `rich_text` with `span`, `tooltip`, `image`, `svg`,
// `quad_canvas`, `text_input`, `text_editor`, `checkbox`, `pick_list`,
// `scrollable`) live in
// `toolkit::widget`; the style records and default styles in namespaces named
// after their widget (`toolkit::button::Style`, `toolkit::container::rounded_box`).
// A view brings in the builders with `using namespace toolkit::widget;` and
// names the styles through the `toolkit::` prefix (or an alias), since a
// builder and its style namespace share a name.
#include "toolkit/button.h"
#include "toolkit/checkbox.h"
#include "toolkit/column.h"
#include "toolkit/container.h"
#include "toolkit/image.h"
#include "toolkit/mouse_area.h"
#include "toolkit/pick_list.h"
#include "toolkit/progress_bar.h"
#include "toolkit/quad_canvas.h"
#include "toolkit/rich_text.h"
#include "toolkit/row.h"
#include "toolkit/rule.h"
#include "toolkit/scrollable.h"
#include "toolkit/space.h"
#include "toolkit/stack.h"
#include "toolkit/svg.h"
#include "toolkit/text.h"
#include "toolkit/text_editor.h"
#include "toolkit/tooltip.h"
#include "toolkit/wrapping_row.h"
