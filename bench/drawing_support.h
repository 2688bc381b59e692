#pragma once
// What the drawing benchmarks share: the font they draw with (Fira Sans
// Regular, loaded once into the shared font system) and an icon to tint.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lumenplate/text.h"
#include "toolkit/media.h"
#include "toolkit/text.h"

namespace bench_support {

inline const std::string kFontDir = std::string(TARNWICK_SOURCE_DIR) + "/assets/fonts/";

// A stroked bin, single-colour so that it can be tinted.
inline const std::string kIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24" fill="none" )"
    R"(stroke="black" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)"
    R"(<path d="M3 6h18M8 6V4h8v2M19 6l-1 14a2 2 0 0 1-2 2H8a2 2 0 0 1-2-2L5 6M10 11v6M14 11v6"/></svg>)";

inline const toolkit::SvgHandle& icon_handle() {
  static const toolkit::SvgHandle h =
      toolkit::SvgHandle::from_memory(toolkit::Bytes(std::vector<std::uint8_t>(kIcon.begin(), kIcon.end())));
  return h;
}

inline void load_fira_sans() {
  static const bool done = [] {
    static std::vector<std::uint8_t> bytes;
    std::ifstream in(kFontDir + "FiraSans-Regular.ttf", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto fonts = lumenplate::shared_font_system().write("Write font system");
    lumenplate::load_font(*fonts, lumenplate::StaticFontBytes{bytes});
    return true;
  }();
  (void)done;
}

// The window's four fonts, with Fira Sans at 16 as the text default.
inline void load_window_fonts() {
  static std::vector<std::vector<std::uint8_t>> bytes;
  auto fonts = lumenplate::shared_font_system().write("Write font system");
  for (const char* name : {"FiraSans-Regular.ttf", "FiraSans-Bold.ttf", "Cinzel-Regular.ttf", "Cinzel-Bold.ttf"}) {
    std::ifstream in(kFontDir + name, std::ios::binary);
    bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    lumenplate::load_font(*fonts, lumenplate::StaticFontBytes{bytes.back()});
  }
  toolkit::set_text_defaults({toolkit::Font::with_name("Fira Sans"), 16});
}

}  // namespace bench_support
