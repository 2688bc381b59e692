#pragma once
// Every widget style of the window: plain functions of the theme and the
// widget's status, or small closures that capture one value. They read only
// the theme and what they captured.
#include <cstdint>

#include "toolkit/button.h"
#include "toolkit/checkbox.h"
#include "toolkit/container.h"
#include "toolkit/pick_list.h"
#include "toolkit/progress_bar.h"
#include "toolkit/rule.h"
#include "toolkit/scrollable.h"
#include "toolkit/svg.h"
#include "toolkit/text.h"
#include "toolkit/text_editor.h"

namespace tarnwick::style {

// Buttons.
// The common look: a vertical gradient of three stops (0, 0.45, 1) with gold
// text and a rim border; hovering raises, pressing darkens, disabled is flat grey.
toolkit::button::Style gradient_button_style(toolkit::button::Status status, toolkit::Color top,
                                             toolkit::Color middle, toolkit::Color bottom);
// The main action of a form, dialog or card.
toolkit::button::Style blue_button(const toolkit::Theme& theme, toolkit::button::Status status);
// Side actions.
toolkit::button::Style grey_button(const toolkit::Theme& theme, toolkit::button::Status status);
// Destructive actions.
toolkit::button::Style red_button(const toolkit::Theme& theme, toolkit::button::Status status);
// Gold text without a frame: text buttons, links, small icon buttons.
toolkit::button::Style text_button(const toolkit::Theme& theme, toolkit::button::Status status);
// Light text without a frame: quiet buttons.
toolkit::button::Style ghost_button(const toolkit::Theme& theme, toolkit::button::Status status);
// A gold outline on a faint gold ground.
toolkit::button::Style outline_button(const toolkit::Theme& theme, toolkit::button::Status status);
// A sidebar tab; a selected tab looks the same in every status.
toolkit::button::StyleFn nav_tab(bool selected);

// Containers.
toolkit::container::Style panel(const toolkit::Theme& theme);
toolkit::container::Style floating_panel(const toolkit::Theme& theme);
toolkit::container::Style well(const toolkit::Theme& theme);
toolkit::container::Style tooltip_bubble(const toolkit::Theme& theme);
toolkit::container::Style backdrop(const toolkit::Theme& theme);
toolkit::container::Style night(const toolkit::Theme& theme);
toolkit::container::Style plain_panel(const toolkit::Theme& theme);

// The badge colours by choice byte: 0 gold (and any byte not listed), 1
// success, 2 warning, 3 danger, 4 blue, 5 grey.
inline constexpr std::uint8_t BADGE_GOLD = 0;
inline constexpr std::uint8_t BADGE_SUCCESS = 1;
inline constexpr std::uint8_t BADGE_WARNING = 2;
inline constexpr std::uint8_t BADGE_DANGER = 3;
inline constexpr std::uint8_t BADGE_BLUE = 4;
inline constexpr std::uint8_t BADGE_GREY = 5;
toolkit::Color badge_color(const toolkit::Theme& theme, std::uint8_t choice);
// A small label or note in one colour: its text in the colour, a faint ground
// and a half-strong border of it.
toolkit::container::StyleFn badge(std::uint8_t choice);
// The same with a stronger border.
toolkit::container::StyleFn strong_badge(std::uint8_t choice);

// Texts.
toolkit::text::Style gold_text(const toolkit::Theme& theme);
toolkit::text::Style muted_text(const toolkit::Theme& theme);
toolkit::text::Style warning_text(const toolkit::Theme& theme);
toolkit::text::Style danger_text(const toolkit::Theme& theme);

// Inputs and lists.
toolkit::text_input::Style text_input(const toolkit::Theme& theme, toolkit::text_input::Status status);
toolkit::checkbox::Style checkbox(const toolkit::Theme& theme, toolkit::checkbox::Status status, bool checked);
toolkit::pick_list::Style pick_list(const toolkit::Theme& theme, toolkit::pick_list::Status status);
// The header's client picker.
toolkit::pick_list::Style borderless_pick_list(const toolkit::Theme& theme, toolkit::pick_list::Status status);
toolkit::menu::Style menu(const toolkit::Theme& theme);
toolkit::scrollable::Style scrollable(const toolkit::Theme& theme, toolkit::scrollable::Status status);

// Bars and rules.
toolkit::progress_bar::Style progress_bar(const toolkit::Theme& theme);
toolkit::rule::Style rule(const toolkit::Theme& theme);
toolkit::rule::Style weak_rule(const toolkit::Theme& theme);

// An SVG tint: the text colour that a button style gives for one status.
toolkit::svg::StyleFn button_text_tint(toolkit::button::StyleFn style, toolkit::button::Status status);

}  // namespace tarnwick::style
