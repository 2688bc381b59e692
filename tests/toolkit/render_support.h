#pragma once
// Shared pieces of the rendering tests: the embedded fonts, a simulator set
// up with them, and comparison of renders with committed reference PNGs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lumenplate/image.h"
#include "lumenplate/text.h"
#include "toolkit/simulator.h"

namespace toolkit_tests {

namespace fs = std::filesystem;

inline fs::path source_dir() { return fs::path(TARNWICK_SOURCE_DIR); }
inline fs::path out_dir(const std::string& area = "toolkit") {
  fs::path p = fs::path(TARNWICK_BINARY_DIR) / (area + "-renders");
  fs::create_directories(p);
  return p;
}

// The four fonts the program embeds, read once and kept for the process.
inline const std::vector<std::span<const std::uint8_t>>& embedded_fonts() {
  static const auto fonts = [] {
    static std::vector<std::vector<std::uint8_t>> bytes;
    for (const char* name : {"FiraSans-Regular.ttf", "FiraSans-Bold.ttf", "Cinzel-Regular.ttf", "Cinzel-Bold.ttf"}) {
      std::ifstream in(source_dir() / "assets/fonts" / name, std::ios::binary);
      bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::span<const std::uint8_t>> spans;
    for (const auto& b : bytes) spans.emplace_back(b);
    return spans;
  }();
  return fonts;
}

// The embedded fonts in the shared font system (added once).
inline void load_embedded_fonts() {
  static const bool loaded = [] {
    auto fonts = lumenplate::shared_font_system().write("Write font system");
    for (auto bytes : embedded_fonts()) lumenplate::load_font(*fonts, lumenplate::StaticFontBytes{bytes});
    return true;
  }();
  (void)loaded;
}

inline toolkit::SimulatorSettings simulator_settings(float scale = 1) {
  toolkit::SimulatorSettings s;
  s.fonts = embedded_fonts();
  s.default_font = toolkit::Font::with_name("Fira Sans");
  s.default_text_size = 16;
  s.scale_factor = scale;
  return s;
}

// Compares a render with the reference PNG `name` under tests/fixtures/
// <area>: every channel of every pixel within `tolerance`, except at most
// `allowed` pixels (anti-aliasing may differ a little across machines).
// With TARNWICK_UPDATE_REFERENCES=1 the reference is written instead.
inline void expect_matches_reference(const toolkit::software::Canvas& canvas, const std::string& name,
                                     int tolerance = 8, double allowed = 0.002, const std::string& area = "toolkit") {
  const fs::path reference = source_dir() / "tests/fixtures" / area / (name + ".png");
  const fs::path actual = out_dir(area) / (name + ".png");
  ASSERT_TRUE(toolkit::software::write_png(actual, canvas));
  if (const char* update = std::getenv("TARNWICK_UPDATE_REFERENCES"); update && std::string(update) == "1") {
    fs::create_directories(reference.parent_path());
    fs::copy_file(actual, reference, fs::copy_options::overwrite_existing);
    return;
  }
  auto expected = lumenplate::load_image(toolkit::ImageHandle::from_path(reference));
  ASSERT_TRUE(expected) << "no reference " << reference << "; the render is at " << actual;
  ASSERT_EQ(static_cast<int>(expected->width), canvas.width());
  ASSERT_EQ(static_cast<int>(expected->height), canvas.height());
  const auto rgba = canvas.to_rgba();
  const std::uint8_t* want = expected->pixels.data();
  std::size_t off = 0;
  int worst = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    int d = 0;
    for (std::size_t c = 0; c < 4; ++c) d = std::max(d, std::abs(int(rgba[i + c]) - int(want[i + c])));
    worst = std::max(worst, d);
    if (d > tolerance) ++off;
  }
  const double share = static_cast<double>(off) / static_cast<double>(rgba.size() / 4);
  EXPECT_LE(share, allowed) << name << ": " << off << " pixels differ (worst by " << worst << "); see " << actual;
}

}  // namespace toolkit_tests
