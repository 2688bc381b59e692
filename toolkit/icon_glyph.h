#pragma once
// A glyph of the toolkit's icon font (the check box's mark, the pick list's
// arrow), laid out in a paragraph and drawn centred in a box.
#include "lumenplate/text/paragraph.h"
#include "toolkit/renderer.h"

namespace toolkit {

// Lays out `glyph` at `size` in `holder`, kept while nothing changes.
void refresh_icon(lumenplate::PlainParagraph& holder, char32_t glyph, float size);

// Draws the laid-out glyph centred in `box`.
void draw_icon(Renderer& renderer, const lumenplate::PlainParagraph& holder, const Rectangle& box, Color color,
               const Rectangle& clip);

}  // namespace toolkit
