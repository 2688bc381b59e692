#include "toolkit/icon_glyph.h"

#include "lumenplate/icon_font.h"
#include "quillery/text_position.h"

namespace toolkit {


void refresh_icon(lumenplate::PlainParagraph& holder, char32_t glyph, float size) {
  std::string content;
  quillery::append_utf8(content, glyph);
  toolkit::Text t;
  t.content = content;
  t.bounds = Size::infinite();
  t.size = size;
  t.line_height = LineHeight::relative(1.0f);
  t.font = Font::with_name(lumenplate::kIconFontFamily);
  t.shaping = shaping_mode::advanced;
  t.wrapping = wrap_mode::none;
  lumenplate::refresh_holder(holder, t);
}

namespace {

// How far above the middle of its line a glyph's ink is centred, in ems: the
// icon font's lines reach from 0.2 em below the baseline to 0.8 em above it.
float ink_rise(char32_t glyph) {
  switch (glyph) {
    case lumenplate::kIconDownArrow: return 0.135f;  // ink from 0.21 to 0.66 em
    case lumenplate::kIconCheck: return 0.105f;      // ink from 0.09 to 0.72 em
    default: return 0;
  }
}

}  // namespace

void draw_icon(Renderer& renderer, const lumenplate::PlainParagraph& holder, char32_t glyph, const Rectangle& box,
               Color color, const Rectangle& clip) {
  const Size size = lumenplate::min_bounds(holder.paragraph);
  const float rise = ink_rise(glyph) * size.height;
  const Rectangle at{box.x + (box.width - size.width) / 2, box.y + (box.height - size.height) / 2 + rise, size.width,
                     size.height};
  renderer.fill_paragraph(holder.paragraph, at, color, Color::transparent, clip);
}

}  // namespace toolkit
