/*
 * Derives a theme's extended palette from its six palette colours and wraps both in a shared,
 * immutable theme. generate builds a ladder of backgrounds by mixing the background toward the
 * text colour, three shades for each accent colour and a grey for secondary. It pairs every colour
 * with readable_text's choice of text colour. Theme keeps the name, the palette and the extended
 * palette in one const Data behind a shared_ptr, so a copy only bumps a reference count.
 */
#include "toolkit/theme.h"

namespace toolkit {

namespace palette {

namespace {

// Luminance at which white and black text give the same contrast.
constexpr float kMidLuminance = 0.179f;

Pair pair(const Palette& p, Color color) { return {color, readable_text(p, color)}; }

Shades shades(const Palette& p, Color base) {
  // Weak mixes the base with the background at 0.4 and strong mixes it with the text colour at
  // 0.25; each shade gets its own readable text colour.
  return {pair(p, base), pair(p, base.mix(p.background, 0.4f)), pair(p, base.mix(p.text, 0.25f))};
}

Color grey_of(Color c) {
  // A plain mean of the three channels, not a weighted luminance; alpha is kept as it is.
  const float v = (c.r + c.g + c.b) / 3.0f;
  return {v, v, v, c.a};
}

}  // namespace

Color readable_text(const Palette& p, const Color& color) {
  const Color& best = Color::contrast(p.text, color) >= Color::contrast(p.background, color) ? p.text : p.background;
  // Below a contrast of 3 the palette's colours are given up for whichever of white or black
  // contrasts more with `color`.
  if (Color::contrast(best, color) >= 3.0f) return best;
  return Color::contrast(Color::white, color) >= Color::contrast(Color::black, color) ? Color::white : Color::black;
}

Extended generate(const Palette& p) {
  Extended e;
  auto level = [&](float t) { return pair(p, p.background.mix(p.text, t)); };
  e.background = {pair(p, p.background), level(0.03f), level(0.06f), level(0.10f),
                  level(0.16f),           level(0.24f), level(0.34f), level(0.46f)};
  e.primary = shades(p, p.primary);
  e.success = shades(p, p.success);
  e.warning = shades(p, p.warning);
  e.danger = shades(p, p.danger);
  // Half way from the background to the text, or further until it reads well.
  float t = 0.5f;
  Color grey = grey_of(p.background.mix(p.text, t));
  // Steps of 0.05 stop at a contrast of 4.5, or once t reaches 0.85, so a low-contrast palette
  // still gets a grey short of the text colour.
  while (Color::contrast(grey, p.background) < 4.5f && t < 0.85f) {
    t += 0.05f;
    grey = grey_of(p.background.mix(p.text, t));
  }
  e.secondary = {pair(p, grey), pair(p, p.background.mix(grey, 0.5f)), pair(p, grey.mix(p.text, 0.3f))};
  e.is_dark = p.background.luminance() < kMidLuminance;
  return e;
}

}  // namespace palette

Theme::Theme() : Theme(dark()) {}

Theme Theme::custom(std::string name, Palette palette) {
  auto extended = palette::generate(palette);
  return Theme(std::make_shared<const Data>(Data{std::move(name), palette, extended}));
}

Theme Theme::dark() {
  // Built on the first call only; later calls return copies that share the same Data.
  static const Theme theme = custom("Dark", Palette{Color::rgb8(30, 31, 36), Color::rgb8(232, 232, 236),
                                                     Color::rgb8(88, 130, 230), Color::rgb8(46, 160, 90),
                                                     Color::rgb8(240, 180, 60), Color::rgb8(220, 70, 70)});
  return theme;
}

Theme Theme::light() {
  static const Theme theme = custom("Light", Palette{Color::rgb8(255, 255, 255), Color::rgb8(20, 20, 24),
                                                      Color::rgb8(40, 100, 220), Color::rgb8(30, 140, 70),
                                                      Color::rgb8(220, 150, 20), Color::rgb8(200, 50, 50)});
  return theme;
}

}  // namespace toolkit
