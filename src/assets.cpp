/*
 * Embeds four font files and the window icon in the executable's read-only data at build time, and
 * hands them out as byte spans. Each TARNWICK_EMBED places a start symbol and an end symbol around
 * the bytes it includes. The accessors turn each pair of symbols into a span whose length is the
 * distance between them.
 */
#include "src/assets.h"

// The assembler copies each file into the read-only data at build time; the
// build names the assets folder in TARNWICK_ASSETS_DIR and rebuilds this file
// when one of them changes.
#define TARNWICK_EMBED(name, file)                                          \
  __asm__(".section .rodata\n"                                              \
          ".balign 16\n"                                                    \
          ".global tarnwick_asset_" #name "\n"                               \
          "tarnwick_asset_" #name ":\n"                                       \
          ".incbin \"" TARNWICK_ASSETS_DIR "/" file "\"\n"                   \
          ".global tarnwick_asset_" #name "_end\n"                            \
          "tarnwick_asset_" #name "_end:\n"                                   \
          ".previous\n");                                                   \
  extern "C" const std::uint8_t tarnwick_asset_##name[];                    \
  extern "C" const std::uint8_t tarnwick_asset_##name##_end[];

TARNWICK_EMBED(fira_regular, "fonts/FiraSans-Regular.ttf")
TARNWICK_EMBED(fira_bold, "fonts/FiraSans-Bold.ttf")
TARNWICK_EMBED(cinzel_regular, "fonts/Cinzel-Regular.ttf")
TARNWICK_EMBED(cinzel_bold, "fonts/Cinzel-Bold.ttf")
TARNWICK_EMBED(window_icon, "icons/window-icon.rgba")

namespace tarnwick {

namespace {
// The length is end minus begin, which works because the end symbol is emitted directly after the
// included file. The span points into static data, so it stays valid for the whole run.
std::span<const std::uint8_t> between(const std::uint8_t* begin, const std::uint8_t* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}
}  // namespace

// A new vector is built on each call, and the order here is the order the fonts are loaded in.
std::vector<std::span<const std::uint8_t>> embedded_fonts() {
  return {between(tarnwick_asset_fira_regular, tarnwick_asset_fira_regular_end),
          between(tarnwick_asset_fira_bold, tarnwick_asset_fira_bold_end),
          between(tarnwick_asset_cinzel_regular, tarnwick_asset_cinzel_regular_end),
          between(tarnwick_asset_cinzel_bold, tarnwick_asset_cinzel_bold_end)};
}

std::span<const std::uint8_t> window_icon_rgba() {
  return between(tarnwick_asset_window_icon, tarnwick_asset_window_icon_end);
}

}  // namespace tarnwick
