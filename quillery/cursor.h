#pragma once
// Positions in a buffer and the motions between them: `Cursor` (a line and a
// byte offset in it, with the glyph side it belongs to), `LayoutCursor` (a
// visual line and a glyph), the `Motion`s a cursor can make, and the two
// operations that connect the screen with the text: `hit` (a point in the
// viewport to a cursor) and `cursor_motion`.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

namespace quillery {

class Buffer;
class FontSystem;

// Which glyph a position between two glyphs belongs to.
enum class Affinity : std::uint8_t {
  Before = 0,  // the glyph that ends there
  After = 1,   // the glyph that starts there
};

// A position in a buffer: a line and a byte offset into its text (on a
// character boundary; the text length at the line's end). Cursors order by
// line, then index; the affinity takes no part in the order but does in
// equality.
struct Cursor {
  std::size_t line = 0;
  std::size_t index = 0;
  Affinity affinity = Affinity::Before;

  constexpr Cursor() = default;
  constexpr Cursor(std::size_t line, std::size_t index, Affinity affinity = Affinity::Before)
      : line(line), index(index), affinity(affinity) {}

  friend constexpr bool operator==(const Cursor&, const Cursor&) = default;
  friend constexpr std::weak_ordering operator<=>(const Cursor& a, const Cursor& b) {
    if (a.line != b.line) return a.line <=> b.line;
    return a.index <=> b.index;
  }
  // Same line and index, whatever the affinities.
  constexpr bool same_position(const Cursor& o) const { return line == o.line && index == o.index; }
};

// A position in the laid-out text: a line, one of its visual lines, and a
// glyph of that visual line (the glyph count for after its last glyph).
struct LayoutCursor {
  std::size_t line = 0;
  std::size_t layout = 0;
  std::size_t glyph = 0;
  friend constexpr bool operator==(const LayoutCursor&, const LayoutCursor&) = default;
};

// The motions of a cursor; the alternatives are in the order callers number
// them (`Motion::index()`).
namespace motion {
struct LayoutCursor {  // to the given glyph of the given visual line
  quillery::LayoutCursor cursor;
  friend constexpr bool operator==(const LayoutCursor&, const LayoutCursor&) = default;
};
#define QUILLERY_EMPTY_MOTION(Name) \
  struct Name {                     \
    friend constexpr bool operator==(Name, Name) { return true; } \
  }
QUILLERY_EMPTY_MOTION(Previous);        // one grapheme back, across line starts
QUILLERY_EMPTY_MOTION(Next);            // one grapheme forward, across line ends
QUILLERY_EMPTY_MOTION(Left);            // `Next` on a right-to-left line, else `Previous`
QUILLERY_EMPTY_MOTION(Right);           // `Previous` on a right-to-left line, else `Next`
QUILLERY_EMPTY_MOTION(Up);              // one visual line up, keeping the remembered column
QUILLERY_EMPTY_MOTION(Down);            // one visual line down, keeping the remembered column
QUILLERY_EMPTY_MOTION(Home);            // byte 0 of the line
QUILLERY_EMPTY_MOTION(SoftHome);        // the end of the line's leading white space
QUILLERY_EMPTY_MOTION(End);             // the end of the line
QUILLERY_EMPTY_MOTION(ParagraphStart);  // as `Home`
QUILLERY_EMPTY_MOTION(ParagraphEnd);    // as `End`
QUILLERY_EMPTY_MOTION(PageUp);          // `Vertical` by minus the viewport height
QUILLERY_EMPTY_MOTION(PageDown);        // `Vertical` by the viewport height
struct Vertical {                       // pixels up (negative) or down, in whole visual lines
  std::int32_t pixels = 0;
  friend constexpr bool operator==(const Vertical&, const Vertical&) = default;
};
QUILLERY_EMPTY_MOTION(PreviousWord);  // the start of the previous word, across line starts
QUILLERY_EMPTY_MOTION(NextWord);      // the end of the next word, across line ends
QUILLERY_EMPTY_MOTION(LeftWord);      // `NextWord` on a right-to-left line, else `PreviousWord`
QUILLERY_EMPTY_MOTION(RightWord);     // `PreviousWord` on a right-to-left line, else `NextWord`
QUILLERY_EMPTY_MOTION(BufferStart);   // line 0, byte 0
QUILLERY_EMPTY_MOTION(BufferEnd);     // the end of the last line
struct GotoLine {                     // the same visual line and glyph in another line
  std::size_t line = 0;
  friend constexpr bool operator==(const GotoLine&, const GotoLine&) = default;
};
#undef QUILLERY_EMPTY_MOTION
}  // namespace motion

using Motion =
    std::variant<motion::LayoutCursor, motion::Previous, motion::Next, motion::Left, motion::Right, motion::Up,
                 motion::Down, motion::Home, motion::SoftHome, motion::End, motion::ParagraphStart,
                 motion::ParagraphEnd, motion::PageUp, motion::PageDown, motion::Vertical, motion::PreviousWord,
                 motion::NextWord, motion::LeftWord, motion::RightWord, motion::BufferStart, motion::BufferEnd,
                 motion::GotoLine>;

// A moved cursor with the remembered column for vertical moves: a glyph
// index within a visual line (negative: past the last glyph).
struct CursorMove {
  Cursor cursor;
  std::optional<std::int32_t> cursor_x_opt;
  friend constexpr bool operator==(const CursorMove&, const CursorMove&) = default;
};

// Moves `cursor` by `motion`, laying out lines as needed; none when the
// motion cannot be made. Changes nothing else in the buffer.
std::optional<CursorMove> cursor_motion(Buffer& buffer, FontSystem& font_system, Cursor cursor,
                                        std::optional<std::int32_t> cursor_x_opt, Motion motion);

// The position under the point (x, y) in viewport pixels, from the visible
// laid-out lines (a shaping pass must have run); none when no visual line
// is visible.
std::optional<Cursor> hit(const Buffer& buffer, float x, float y);

}  // namespace quillery
