#pragma once
// Shared helpers of the drawing layer's text tests: Fira Sans in the shared
// font system, text descriptions, and a counter of heap allocations.
#include <atomic>
#include <cstddef>

#include "lumenplate/text.h"
#include "tests/quillery/support.h"
#include "toolkit/core/text.h"

namespace lumenplate::test {

// Fira Sans Regular and Bold, added to the shared font system once.
inline toolkit::Font fira() {
  static const bool loaded = [] {
    auto lock = shared_font_system().write("Write to font system");
    load_font(*lock, quillery::test::read_bytes(quillery::test::kFiraRegular));
    load_font(*lock, quillery::test::read_bytes(quillery::test::kFiraBold));
    return true;
  }();
  (void)loaded;
  return toolkit::Font::with_name("Fira Sans");
}

inline toolkit::Text text(std::string_view content, toolkit::Size bounds, float size = 20) {
  toolkit::Text t;
  t.content = content;
  t.bounds = bounds;
  t.size = size;
  t.line_height = toolkit::LineHeight::absolute(size * 1.25f);
  t.font = fira();
  return t;
}

// Counts heap allocations made by this thread while a scope is open.
struct AllocationCounter {
  AllocationCounter();
  ~AllocationCounter();
  std::size_t count() const;
};

}  // namespace lumenplate::test
