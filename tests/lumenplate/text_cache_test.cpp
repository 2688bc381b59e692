/*
 * Tests TextCache as a renderer uses it: allocate lays out a key's text with the font system
 * borrowed under the shared write lock and returns a hash and the entry, get finds an entry by
 * hash, and trim at the end of a frame drops whatever was not allocated since the previous trim. A
 * frame must therefore allocate every text it draws, look entries up, then trim. The tests check
 * which keys share an entry, which keep layouts of their own, how odd line heights and shaping
 * modes are settled, where alignment is applied, and that a repeated frame neither shapes nor
 * allocates.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <fmt/format.h>

#include "lumenplate/layer.h"
#include "lumenplate/text/cache.h"
#include "tests/lumenplate/text_support.h"

namespace lumenplate {
namespace {

using test::fira;

// Builds a key with size 20, an absolute line height of 25 (1.25 times the size), Fira Sans and
// word wrapping, so a single line of text measures 25 high.
TextCacheKey key_of(std::string_view content, toolkit::Size bounds) {
  TextCacheKey key;
  key.content = content;
  key.size = 20;
  key.line_height = 25;
  key.font = fira();
  key.bounds = bounds;
  key.wrapping = toolkit::wrap_mode::word;
  return key;
}

class TextCacheTest : public ::testing::Test {
 protected:
  // Runs fira() once before any test takes the write lock, so the calls to fira() in key_of, made
  // while a test holds that lock, find the fonts already loaded and take no lock of their own.
  void SetUp() override { fira(); }
};

TEST_F(TextCacheTest, ASteadyTextIsLaidOutOnceAndFoundThroughItsAliases) {
  auto lock = shared_font_system().write("Write font system");
  TextCache cache;
  const auto first = cache.allocate(lock->font_system, key_of("Hello", {300, 200}));
  const TextCacheEntry* entry = &first.entry;
  // One short line in a 300 by 200 box: wider than 20, narrower than 300, exactly one line height
  // tall.
  const toolkit::Size measured = entry->min_bounds;
  EXPECT_GT(measured.width, 20);
  EXPECT_LT(measured.width, 300);
  EXPECT_FLOAT_EQ(measured.height, 25);
  // The entry was allocated since the last trim, so this trim keeps it for the next frame.
  cache.trim();

  // The next frame, and keys whose bounds are the measured size or the first
  // width with the measured height: the same entry, no new layout.
  for (const toolkit::Size bounds : {toolkit::Size{300, 200}, measured, toolkit::Size{300, measured.height}}) {
    // Each of the three bounds resolves to the first entry: the original box, the measured size,
    // and the original width with the measured height.
    const auto again = cache.allocate(lock->font_system, key_of("Hello", bounds));
    EXPECT_EQ(again.hash, first.hash);
    EXPECT_EQ(&again.entry, entry);
  }
  EXPECT_EQ(cache.entry_count(), 1u);
  EXPECT_EQ(cache.get(first.hash), entry);
  // A hash that was never returned by allocate gives null.
  EXPECT_EQ(cache.get(first.hash + 1), nullptr);
}

TEST_F(TextCacheTest, WrappingAndEllipsisKeepTheirOwnLayouts) {
  auto lock = shared_font_system().write("Write font system");
  TextCache cache;
  const std::string_view words = "one two three four five six";
  auto wrapped = key_of(words, {70, 200});
  auto unwrapped = wrapped;
  unwrapped.wrapping = toolkit::wrap_mode::none;
  auto ellipsised = unwrapped;
  ellipsised.ellipsis = 3;

  const auto a = cache.allocate(lock->font_system, wrapped);
  // Wrapping at 70 breaks the words over several lines; without wrapping they stay on one line of
  // 25 that is wider than 70.
  const auto b = cache.allocate(lock->font_system, unwrapped);
  EXPECT_NE(a.hash, b.hash);
  EXPECT_GT(a.entry.min_bounds.height, 25);  // several lines
  EXPECT_FLOAT_EQ(b.entry.min_bounds.height, 25);
  EXPECT_GT(b.entry.min_bounds.width, 70);

  auto plain_short = ellipsised;
  plain_short.ellipsis = 0;
  // The same key with an ellipsis of 3 and with 0 hash apart; the ellipsised layout fits within
  // 70, the other runs past it.
  const auto c = cache.allocate(lock->font_system, ellipsised);
  const auto d = cache.allocate(lock->font_system, plain_short);
  EXPECT_NE(c.hash, d.hash);
  EXPECT_LE(c.entry.min_bounds.width, 70);  // cut short with an ellipsis
  EXPECT_GT(d.entry.min_bounds.width, 70);
  // With the ellipsis back at 0 the key equals the unwrapped one, so it finds that entry and only
  // three entries exist.
  EXPECT_EQ(d.hash, b.hash);
  EXPECT_EQ(cache.entry_count(), 3u);
}

TEST_F(TextCacheTest, TrimDropsWhatAFrameDidNotDraw) {
  auto lock = shared_font_system().write("Write font system");
  TextCache cache;
  const auto kept = cache.allocate(lock->font_system, key_of("kept", {300, 200})).hash;
  const auto dropped = cache.allocate(lock->font_system, key_of("dropped", {300, 200})).hash;
  // Two fresh keys leave two aliases each.
  EXPECT_EQ(cache.alias_count(), 4u);
  cache.trim();

  // Only "kept" is allocated again before the second trim, so that trim drops "dropped" with both
  // its aliases.
  EXPECT_EQ(cache.allocate(lock->font_system, key_of("kept", {300, 200})).hash, kept);
  cache.trim();
  EXPECT_EQ(cache.entry_count(), 1u);
  EXPECT_EQ(cache.alias_count(), 2u);
  EXPECT_EQ(cache.get(dropped), nullptr);

  // A trim with no allocation since the last one empties the cache.
  cache.trim();
  EXPECT_EQ(cache.entry_count(), 0u);
  EXPECT_EQ(cache.alias_count(), 0u);
}

TEST_F(TextCacheTest, OddLineHeightsAndShapingChoices) {
  auto lock = shared_font_system().write("Write font system");
  TextCache cache;
  for (const float line_height : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    auto key = key_of("abc", {100, 50});
    key.line_height = line_height;
    const auto& entry = cache.allocate(lock->font_system, key).entry;
    // A line height of zero, below zero or NaN becomes FLT_MIN, while the buffer's height still
    // follows the key's 50.
    EXPECT_EQ(entry.buffer.metrics().line_height, FLT_MIN) << line_height;
    EXPECT_EQ(entry.buffer.height_opt(), 50.0f) << line_height;
  }

  struct Case {
    std::string_view content;
    std::uint8_t shaping;
    quillery::Shaping expected;
  };
  // Shaping 0 chooses by content: Basic for ASCII, Advanced once any byte is above 0x7F, even
  // after fifteen ASCII bytes; 2 forces Advanced, and 1 keeps Basic even for non-ASCII text.
  for (const auto& c : {Case{"abc", 0, quillery::Shaping::Basic}, Case{"ab\xC3\xA7", 0, quillery::Shaping::Advanced},
                        Case{"abcdefghijklmno\xC3\xA7", 0, quillery::Shaping::Advanced},
                        Case{"abc", 2, quillery::Shaping::Advanced}, Case{"ab\xC3\xA7", 1, quillery::Shaping::Basic}}) {
    auto key = key_of(c.content, {100, 50});
    key.shaping = c.shaping;
    const auto& entry = cache.allocate(lock->font_system, key).entry;
    EXPECT_EQ(entry.buffer.lines().at(0).shaping, c.expected) << c.content << " " << int(c.shaping);
  }
}

TEST_F(TextCacheTest, AlignAndMeasureAlignsOnlyWhereItShows) {
  auto lock = shared_font_system().write("Write font system");
  TextCache cache;

  // One visual line: no line alignment, measured at its natural width.
  auto right = key_of("Right", {300, 100});
  right.horizontal_alignment = toolkit::halign::right;
  const auto& one = cache.allocate(lock->font_system, right).entry;
  // A single line gets no alignment of its own and the buffer keeps the key's width of 300, while
  // the measured width stays under 100.
  EXPECT_FALSE(one.buffer.lines().at(0).align.has_value());
  EXPECT_LT(one.min_bounds.width, 100);
  EXPECT_EQ(one.buffer.width_opt(), 300.0f);

  // Two lines: both centred in a buffer as wide as the wider one.
  auto centre = key_of("short\nmuch longer line", {300, 100});
  centre.horizontal_alignment = toolkit::halign::center;
  const auto& two = cache.allocate(lock->font_system, centre).entry;
  ASSERT_EQ(two.buffer.lines().size(), 2u);
  for (const auto& line : two.buffer.lines()) EXPECT_EQ(line.align, quillery::Align::Center);
  // With two lines the buffer is narrowed to the measured width, so the wider line starts at 0 and
  // the shorter one is pushed right by centring.
  EXPECT_EQ(two.buffer.width_opt(), two.min_bounds.width);
  std::vector<float> starts;
  for (const auto& run : two.buffer.layout_runs()) starts.push_back(run.glyphs.front().x);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_GT(starts[0], 1.0f);
  EXPECT_NEAR(starts[1], 0.0f, 0.01f);

  // Right-to-left text with the default alignment is laid out again at its
  // measured width.
  const auto& rtl = cache.allocate(lock->font_system, key_of("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", {300, 100})).entry;
  EXPECT_GT(rtl.min_bounds.width, 0);
  EXPECT_EQ(rtl.buffer.width_opt(), rtl.min_bounds.width);
}

// A renderer's frame: file 500 labels into a layer stack, lay them out
// through the cache, look each up for drawing, trim.
struct FrameSimulator {
  LayerStack<SoftwareLayer> stack;
  TextCache cache;
  std::vector<std::string> labels;
  std::vector<TextHash> hashes;
  // Allocations counted during the last counted frame.
  std::size_t allocations_in_cache = 0;

  FrameSimulator() {
    for (int i = 0; i < 500; ++i) labels.push_back(fmt::format("Label number {}", i));
    // Reserving room for all 500 hashes here lets frame() clear and refill the vector without
    // growing it while allocations are counted.
    hashes.reserve(labels.size());
  }

  void frame(bool count_allocations) {
    // Each frame starts from an empty layer stack and files the same 500 labels, one every 20
    // units down, each in a 200 by 30 box.
    stack.clear({0, 0, 1320, 800});
    for (std::size_t i = 0; i < labels.size(); ++i) {
      toolkit::OwnedText t;
      t.content = labels[i];
      t.bounds = {200, 30};
      t.size = 16;
      t.font = fira();
      stack.push_text(std::move(t), {0, static_cast<float>(i) * 20}, toolkit::Color::black, {0, 0, 1320, 800});
    }
    const auto layers = stack.active_layers();
    auto lock = shared_font_system().write("Write font system");
    // The counter opens only after the labels are filed and the lock is taken, so only the cache
    // work and the lookups below are counted.
    std::optional<test::AllocationCounter> counter;
    if (count_allocations) counter.emplace();
    hashes.clear();
    for (const TextItem& item : layers[0].text) {
      const auto& cached = std::get<CachedItem>(item);
      // The key is rebuilt from the filed item's fields, so the same label yields the same key in
      // every frame.
      const TextCacheKey key{cached.content, cached.size,    cached.line_height, cached.font,
                             cached.bounds.size(), cached.shaping, cached.wrapping, cached.ellipsis,
                             cached.horizontal_alignment};
      hashes.push_back(cache.allocate(lock->font_system, key).hash);
    }
    for (const TextHash h : hashes) {
      if (!cache.get(h)) ADD_FAILURE() << "Get cached buffer";
    }
    cache.trim();
    if (counter) allocations_in_cache = counter->count();
  }
};

TEST_F(TextCacheTest, ASteadyFrameShapesNothingAndAllocatesNothing) {
  FrameSimulator sim;
  // The first frame lays out all 500 labels.
  sim.frame(false);
  EXPECT_EQ(sim.cache.entry_count(), 500u);
  {
    quillery::test::LogCapture log;
    // A second, identical frame finds every entry and logs no shaping.
    sim.frame(false);
    EXPECT_TRUE(log.messages("quillery::shape").empty());
  }
  {
    // Shaping does log at this level: the capture would have seen it.
    quillery::test::LogCapture log;
    // A fresh cache with new text does log shaping, which shows that the empty capture above means
    // nothing was shaped.
    auto lock = shared_font_system().write("Write font system");
    TextCache fresh;
    fresh.allocate(lock->font_system, key_of("Something new", {100, 30}));
    EXPECT_FALSE(log.messages("quillery::shape").empty());
  }
  sim.frame(true);
  // A third frame, counted, makes no heap allocation while keeping all 500 entries.
  EXPECT_EQ(sim.allocations_in_cache, 0u);
  EXPECT_EQ(sim.cache.entry_count(), 500u);
}

}  // namespace
}  // namespace lumenplate
