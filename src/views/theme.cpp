/*
 * Makes the Tarnwick palette from six fixed colours and builds the theme from it once. The
 * function-local static is built on the first call, and that one object is returned afterwards.
 * The title font is Cinzel in bold.
 */
#include "src/views/theme.h"

namespace tarnwick {

toolkit::Palette tarnwick_palette() {
  return toolkit::Palette{colors::BACKGROUND, colors::TEXT,    colors::PRIMARY,
                          colors::SUCCESS,    colors::WARNING, colors::DANGER};
}

const toolkit::Theme& tarnwick_theme() {
  static const toolkit::Theme theme = toolkit::Theme::custom("Tarnwick", tarnwick_palette());
  return theme;
}

toolkit::Font title_font() {
  toolkit::Font font = toolkit::Font::with_name("Cinzel");
  font.weight = toolkit::weight_bold;
  return font;
}

}  // namespace tarnwick
