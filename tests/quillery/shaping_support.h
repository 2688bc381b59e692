#pragma once
// Helpers of the shaping and layout tests: font files, font systems made of
// chosen files, lines with attributes, and a counter of heap allocations.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "quillery/attrs.h"
#include "quillery/buffer_line.h"
#include "quillery/font/system.h"

namespace quillery::shaping_test {

namespace fs = std::filesystem;

inline fs::path asset(const char* name) { return fs::path(TARNWICK_SOURCE_DIR) / "assets" / "fonts" / name; }
inline const fs::path kFiraSans = asset("FiraSans-Regular.ttf");
inline const fs::path kFiraSansBold = asset("FiraSans-Bold.ttf");
inline const fs::path kCinzel = asset("Cinzel-Regular.ttf");
// From the test dependencies (fonts-firacode, fonts-noto-core, fonts-noto-cjk,
// fonts-noto-color-emoji, fonts-inter-variable).
inline const fs::path kFiraCode = "/usr/share/fonts/truetype/firacode/FiraCode-Regular.ttf";
inline const fs::path kNotoArabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
inline const fs::path kNotoHebrew = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";
inline const fs::path kNotoDevanagari = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
inline const fs::path kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
inline const fs::path kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
inline const fs::path kNotoEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
inline const fs::path kInterVariable = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

// A font system holding exactly the faces of `files`, with "Fira Sans" as the
// sans-serif family.
inline std::unique_ptr<FontSystem> font_system(std::initializer_list<fs::path> files) {
  Database db;
  for (const auto& f : files) db.load_font_file(f);
  FontSystem::Options o;
  o.locale = "en-US";
  auto sys = std::make_unique<FontSystem>(std::move(db), o);
  sys->db_mut().set_generic_family(FamilyKind::SansSerif, "Fira Sans");
  return sys;
}

// The font system most tests use: Fira Sans, Hebrew, Arabic, Devanagari.
inline FontSystem& common_fonts() {
  static auto sys = font_system({kFiraSans, kFiraSansBold, kNotoHebrew, kNotoArabic, kNotoDevanagari});
  return *sys;
}

inline BufferLine line_of(std::string text, const Attrs& attrs = Attrs{}) {
  return new_line(std::move(text), LineEnding::None, AttrsList(attrs), Shaping::Advanced);
}

// Heap allocations made by this thread while counting is on.
struct AllocationCounter {
  static std::atomic<long>& count();
  static bool& counting();
  AllocationCounter() {
    count() = 0;
    counting() = true;
  }
  ~AllocationCounter() { counting() = false; }
  long value() const { return count().load(); }
};

}  // namespace quillery::shaping_test
