/*
 * Builds a one-glyph paragraph in the icon font and draws it centred in a box.
 */
#include "toolkit/icon_glyph.h"

#include "lumenplate/icon_font.h"
#include "quillery/text_position.h"

namespace toolkit {


void refresh_icon(lumenplate::PlainParagraph& holder, char32_t glyph, float size) {
  std::string content;
  quillery::append_utf8(content, glyph);
  toolkit::Text t;
  t.content = content;
  // Unbounded bounds with no wrapping keep the glyph on one line at its natural size.
  t.bounds = Size::infinite();
  t.size = size;
  t.line_height = LineHeight::relative(1.0f);
  t.font = Font::with_name(lumenplate::kIconFontFamily);
  t.shaping = shaping_mode::advanced;
  t.wrapping = wrap_mode::none;
  lumenplate::refresh_holder(holder, t);
}

void draw_icon(Renderer& renderer, const lumenplate::PlainParagraph& holder, const Rectangle& box, Color color,
               const Rectangle& clip) {
  const Size glyph = lumenplate::min_bounds(holder.paragraph);
  // The offset halves the spare room: a glyph 10 wide in a box 16 wide starts 3 in.
  const Rectangle at{box.x + (box.width - glyph.width) / 2, box.y + (box.height - glyph.height) / 2, glyph.width,
                     glyph.height};
  renderer.fill_paragraph(holder.paragraph, at, color, Color::transparent, clip);
}

}  // namespace toolkit
