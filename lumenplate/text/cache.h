#pragma once
// The renderers' cache of plain texts: laid-out buffers keyed by a 64-bit
// hash of the text and its settings. A text drawn in consecutive frames is
// laid out once; a text not drawn for a whole frame is dropped when that
// frame is trimmed. Also `align_and_measure`, which the paragraphs use too.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quillery/buffer.h"
#include "toolkit/core/geometry.h"
#include "toolkit/core/text.h"

namespace quillery {
class FontSystem;
}

namespace lumenplate {

using TextHash = std::uint64_t;

// One text as the renderer sees it; it borrows the content.
struct TextCacheKey {
  std::string_view content;
  float size = 0;         // font size, already multiplied by the horizontal scale
  float line_height = 0;  // absolute line height, already scaled
  toolkit::Font font;
  toolkit::Size bounds;
  std::uint8_t shaping = 0;    // 0 automatic, 1 basic, 2 advanced
  std::uint8_t wrapping = 0;   // 0 none, 1 word, 2 glyph, 3 word or glyph
  std::uint8_t ellipsis = 0;   // 0 none, else the engine's mode
  std::uint8_t horizontal_alignment = 0;
};

// Every field goes into the hash, wrapping and ellipsis included: two texts
// that differ only there are laid out differently and must not share an
// entry.
TextHash hash_key(const TextCacheKey& key);

struct TextCacheEntry {
  quillery::Buffer buffer;
  toolkit::Size min_bounds;  // what the laid-out text really needs
};

class TextCache {
 public:
  struct Allocation {
    TextHash hash;
    const TextCacheEntry& entry;
  };

  // The entry for the key, laid out first when it is new (the caller holds
  // the shared font system's write lock). Counts as a use for `trim`.
  Allocation allocate(quillery::FontSystem& font_system, const TextCacheKey& key);
  // A plain lookup; not a use.
  const TextCacheEntry* get(TextHash hash) const;
  // Drops every entry (and its aliases) not allocated since the last trim.
  void trim();

  std::size_t entry_count() const { return entries_.size(); }
  std::size_t alias_count() const { return aliases_.size(); }

 private:
  struct Identity {
    std::size_t operator()(TextHash h) const noexcept { return static_cast<std::size_t>(h); }
  };

  std::unordered_map<TextHash, TextCacheEntry, Identity> entries_;
  // Keys for the same text with other bounds -> the entry that serves them.
  std::unordered_map<TextHash, TextHash, Identity> aliases_;
  // Hashes used since the last trim, kept as a list whose storage stays
  // from frame to frame so that a steady frame allocates nothing.
  std::vector<TextHash> used_since_trim_;
};

// Applies a horizontal alignment (0 default, 1 left, 2 center, 3 right,
// 4 justified) to the buffer's lines and returns the size of its content:
// the widest visual line and the sum of the line heights. One-line text is
// never aligned inside its buffer; multi-line text is aligned inside a
// buffer narrowed to its widest line; right-to-left text is laid out again
// at its measured width. The caller holds the font system's write lock.
toolkit::Size align_and_measure(quillery::Buffer& buffer, quillery::FontSystem& font_system,
                                std::uint8_t horizontal_alignment);

// ---- The toolkit's settings as the engine's values ----

// Wrapping 0, 1, 2, 3 -> none, word, glyph, word or glyph.
quillery::Wrap engine_wrap(std::uint8_t wrapping);
// Alignment 1 left, 2 center, 3 right, 4 justified; 0 (default) none.
std::optional<quillery::Align> engine_align(std::uint8_t horizontal_alignment);
// Shaping 2 advanced, 1 basic, 0 advanced as soon as a byte is 0x80 or above.
quillery::Shaping engine_shaping(std::uint8_t shaping, std::string_view content);
// Ellipsis mode 1 start, 2 middle, 3 end with a height limit; 0 none.
quillery::Ellipsize engine_ellipsize(std::uint8_t ellipsis, float height_limit);
// Family, weight 100 × (index + 1), stretch and style; every other
// attribute at its default. Borrows a named family's (interned) name.
quillery::Attrs font_attrs(const toolkit::Font& font);

}  // namespace lumenplate
