/*
 * Lays out plain text for the renderer and keeps the results keyed by a 64-bit hash of everything
 * that affects the layout. `allocate` looks a key up directly or through an alias, or shapes a new
 * buffer, measures it with `align_and_measure` and records it. Every hit and insert is noted, and
 * `trim` drops the entries not noted since the previous trim, together with the aliases pointing
 * at them. The small `engine_*` helpers translate the toolkit's numeric codes into the text
 * engine's settings, with 0 or any unknown code falling back to a default.
 */
#include "lumenplate/text/cache.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/log.h"
#include "quillery/font/system.h"

namespace lumenplate {

namespace {

constexpr const char* kTarget = "lumenplate::text";

// A fast multiplicative hash over 64-bit words.
class Hasher {
 public:
  // Each word is folded in by rotating the state, XOR-ing the word and multiplying, so the order
  // of words matters.
  void word(std::uint64_t w) { h_ = (std::rotl(h_, 5) ^ w) * 0x517cc1b727220a95ull; }
  void byte(std::uint8_t b) { word(b); }
  // The raw bit pattern is hashed, so 0.0 and -0.0 give different hashes and a NaN hashes by its
  // bits.
  void f32(float v) { word(std::bit_cast<std::uint32_t>(v)); }
  // The bytes, then one 0xFF byte, so that two strings next to each other
  // can't be cut differently to the same hash.
  void text(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      word(w);
    }
    // For "abc" no full word exists; the tail word holds the three bytes with 3 placed in its top
    // byte, so "abc" and "abc\0" differ.
    std::uint64_t tail = 0;
    std::memcpy(&tail, s.data() + i, s.size() - i);
    word(tail ^ (std::uint64_t{s.size() - i} << 56));
    byte(0xFF);
  }
  std::uint64_t finish() const { return h_; }

 private:
  std::uint64_t h_ = 0;
};

// Each 8-byte block is tested at once, since a byte is non-ASCII exactly when its top bit is set;
// the remaining bytes are checked one by one.
bool has_non_ascii(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ull) return true;
  }
  for (; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) return true;
  }
  return false;
}

}  // namespace

TextHash hash_key(const TextCacheKey& key) {
  Hasher h;
  h.text(key.content);
  h.f32(key.size);
  h.f32(key.line_height);
  h.word(static_cast<std::uint64_t>(key.font.family.kind));
  // The name is hashed only for named families, so generic families that differ only in a leftover
  // name share an entry.
  if (key.font.family.kind == toolkit::Family::Kind::Name) h.text(key.font.family.name);
  h.byte(key.font.weight);
  h.byte(key.font.stretch);
  h.byte(key.font.style);
  h.f32(key.bounds.width);
  h.f32(key.bounds.height);
  h.byte(key.shaping);
  h.byte(key.horizontal_alignment);
  h.byte(key.wrapping);
  h.byte(key.ellipsis);
  return h.finish();
}

quillery::Wrap engine_wrap(std::uint8_t wrapping) {
  switch (wrapping) {
    case 1: return quillery::Wrap::Word;
    case 2: return quillery::Wrap::Glyph;
    case 3: return quillery::Wrap::WordOrGlyph;
    default: return quillery::Wrap::None;
  }
}

std::optional<quillery::Align> engine_align(std::uint8_t horizontal_alignment) {
  switch (horizontal_alignment) {
    case 1: return quillery::Align::Left;
    case 2: return quillery::Align::Center;
    case 3: return quillery::Align::Right;
    case 4: return quillery::Align::Justified;
    default: return std::nullopt;
  }
}

quillery::Shaping engine_shaping(std::uint8_t shaping, std::string_view content) {
  switch (shaping) {
    case 1: return quillery::Shaping::Basic;
    case 2: return quillery::Shaping::Advanced;
    // Code 0 picks shaping from the content: any byte at or above 0x80 selects advanced shaping.
    default: return has_non_ascii(content) ? quillery::Shaping::Advanced : quillery::Shaping::Basic;
  }
}

quillery::Ellipsize engine_ellipsize(std::uint8_t ellipsis, float height_limit) {
  const auto limit = quillery::EllipsisLimit::max_height(height_limit);
  switch (ellipsis) {
    case 1: return quillery::Ellipsize::start(limit);
    case 2: return quillery::Ellipsize::middle(limit);
    case 3: return quillery::Ellipsize::end(limit);
    default: return quillery::Ellipsize::none();
  }
}

quillery::Attrs font_attrs(const toolkit::Font& font) {
  quillery::Attrs attrs;
  attrs.family = quillery::Family{static_cast<quillery::FamilyKind>(font.family.kind), font.family.name};
  // Weight codes count from 0: code 0 becomes 100 and code 8 becomes 900.
  attrs.weight = quillery::Weight{static_cast<std::uint16_t>(100 * (font.weight + 1))};
  // Stretch codes above 8 and style codes above 2 are clamped to those values.
  attrs.stretch = static_cast<quillery::Stretch>(std::min<std::uint8_t>(font.stretch, 8));
  attrs.style = static_cast<quillery::Style>(std::min<std::uint8_t>(font.style, 2));
  return attrs;
}

// ---- The cache ----

TextCache::Allocation TextCache::allocate(quillery::FontSystem& font_system, const TextCacheKey& key) {
  const TextHash hash = hash_key(key);
  // Aliases are checked first, and a hit notes the target's hash, so trimming keeps the entry the
  // alias points at.
  if (!aliases_.empty()) {
    if (auto alias = aliases_.find(hash); alias != aliases_.end()) {
      used_since_trim_.push_back(alias->second);
      return {alias->second, entries_.at(alias->second)};
    }
  }
  if (auto found = entries_.find(hash); found != entries_.end()) {
    used_since_trim_.push_back(hash);
    return {hash, found->second};
  }

  // A zero, negative or not-a-number line height becomes the smallest
  // positive one; the box is never lower than one line.
  const float line_height = std::fmax(key.line_height, FLT_MIN);
  quillery::Buffer buffer = quillery::new_buffer(font_system, quillery::Metrics{key.size, line_height});
  // The height box is at least one unclamped line high; for example, bounds 10 high with a line
  // height of 18 give 18. The same limit bounds the ellipsis.
  const float height_limit = std::fmax(key.bounds.height, key.line_height);
  buffer.set_size(std::fmax(key.bounds.width, 0.0f), std::fmax(height_limit, 0.0f));
  buffer.set_wrap(engine_wrap(key.wrapping));
  if (key.ellipsis != 0) buffer.set_ellipsize(engine_ellipsize(key.ellipsis, height_limit));
  buffer.set_buffer_text(key.content, font_attrs(key.font), engine_shaping(key.shaping, key.content));
  buffer.shape_until_scroll(font_system);
  const toolkit::Size min_bounds = align_and_measure(buffer, font_system, key.horizontal_alignment);

  // Overwriting matters only if the hash collides with a missing entry; the lookup above already
  // returned on a plain hit.
  auto [it, inserted] = entries_.insert_or_assign(hash, TextCacheEntry{std::move(buffer), min_bounds});
  // Later keys for the same text find this entry when their bounds are the
  // measured size, or the first key's width with the measured height.
  if (key.bounds != min_bounds) {
    TextCacheKey alias = key;
    alias.bounds = min_bounds;
    aliases_.insert_or_assign(hash_key(alias), hash);
  }
  // Example: a key with bounds 200×50 measuring 120×18 gets aliases for 120×18 and for 200×18.
  const toolkit::Size kept_width{key.bounds.width, min_bounds.height};
  if (key.bounds != kept_width) {
    TextCacheKey alias = key;
    alias.bounds = kept_width;
    aliases_.insert_or_assign(hash_key(alias), hash);
  }
  used_since_trim_.push_back(hash);
  return {hash, it->second};
}

const TextCacheEntry* TextCache::get(TextHash hash) const {
  const auto found = entries_.find(hash);
  return found == entries_.end() ? nullptr : &found->second;
}

// Sorting makes the membership test a binary search; duplicate notes are harmless.
void TextCache::trim() {
  std::sort(used_since_trim_.begin(), used_since_trim_.end());
  const auto used = [&](TextHash h) { return std::binary_search(used_since_trim_.begin(), used_since_trim_.end(), h); };
  std::erase_if(entries_, [&](const auto& e) { return !used(e.first); });
  // An alias survives only while its target entry does, so no alias is left pointing at a removed
  // entry.
  std::erase_if(aliases_, [&](const auto& a) { return !used(a.second); });
  if (!entries_.empty() || !aliases_.empty()) TLOG_TRACE(kTarget, "Trimmed the text cache to {} entries", entries_.size());
  used_since_trim_.clear();
}

// ---- Alignment and measure ----

toolkit::Size align_and_measure(quillery::Buffer& buffer, quillery::FontSystem& font_system,
                                std::uint8_t horizontal_alignment) {
  float width = 0;
  float height = 0;
  bool rtl = false;
  // The width is the widest run, ignoring runs whose width is NaN. The height adds up every run's
  // line height, and one right-to-left run marks the whole text.
  for (const quillery::LayoutRun& run : buffer.layout_runs()) {
    if (!std::isnan(run.line_w)) width = std::max(width, run.line_w);
    height += run.line_height;
    rtl = rtl || run.rtl;
  }

  bool relayout = false;
  if (horizontal_alignment != 0) {
    const std::optional<quillery::Align> align = engine_align(horizontal_alignment);
    auto& lines = buffer.lines_mut();
    // One visual line means one buffer line that is not yet laid out or that wraps into fewer than
    // two layout lines.
    const bool single_visual_line =
        lines.size() == 1 && (!lines[0].layout_opt.is_used() || lines[0].layout_opt.get().size() < 2);
    if (single_visual_line) {
      // One visual line is laid out at its natural width and placed by the
      // renderer: it gets no alignment of its own.
      if (lines[0].align) {
        quillery::set_align(lines[0], std::nullopt);
        relayout = true;
      }
    } else if (!lines.empty()) {
      for (auto& line : lines) quillery::set_align(line, align);
      relayout = true;
    }
  }
  // With no alignment change and no right-to-left run, the first layout stands.
  if (!relayout && !rtl) return {width, height};

  TLOG_TRACE(kTarget, "Relayouting paragraph...");
  // The lines are laid out again inside the measured box; the size returned is still the one
  // measured before this second layout.
  buffer.set_size(std::max(width, 0.0f), std::max(height, 0.0f));
  buffer.shape_until_scroll(font_system);
  return {width, height};
}

}  // namespace lumenplate
