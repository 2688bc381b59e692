#pragma once
// A text buffer: a multi-line text for display and editing, split into
// `BufferLine`s at its line endings, with the font metrics, the viewport
// size, the scroll position and the layout settings. Lines are shaped and
// laid out lazily: settings only mark work as owed, and the shaping passes
// (`shape_until_scroll`, `shape_until_cursor`) build just the lines needed
// to fill the viewport or to bring a cursor into view. Drawing, hit testing
// and cursor motion then walk the visible visual lines as `LayoutRun`s.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillery/attrs.h"
#include "quillery/buffer_line.h"
#include "quillery/cursor.h"
#include "quillery/layout.h"
#include "quillery/metrics.h"
#include "quillery/shape.h"
#include "quillery/wrap.h"

namespace quillery {

class FontSystem;

// The scroll position: the first line shown, the distance in pixels from
// its top down to the top of the viewport, and a horizontal offset.
struct Scroll {
  std::size_t line = 0;
  float vertical = 0.0F;
  float horizontal = 0.0F;
  // Field by field, as floats.
  friend constexpr bool operator==(const Scroll&, const Scroll&) = default;
};

// Work owed to the next `shape_until_scroll`.
struct BufferDirty {
  static constexpr std::uint8_t RELAYOUT = 1;  // visual lines of every shaped line must be rebuilt
  static constexpr std::uint8_t TEXT_SET = 4;  // the whole text was replaced
  static constexpr std::uint8_t SCROLL = 8;    // the scroll position changed
};

// One visible visual line. Borrows from the buffer: valid until its next
// change.
struct LayoutRun {
  std::size_t line_i = 0;                    // index of the buffer line
  std::string_view text;                     // the whole text of that line
  bool rtl = false;                          // the line's direction
  std::span<const LayoutGlyph> glyphs;       // the glyphs of this visual line
  std::span<const DecorationRun> decorations;
  float line_y = 0.0F;       // baseline, from the viewport top
  float line_top = 0.0F;     // top of the visual line, from the viewport top
  float line_height = 0.0F;  // height of the visual line
  float line_w = 0.0F;       // its width
};

class Buffer;

// The visible visual lines, from the scroll position down to the viewport
// bottom. Reads only lines whose shape and layout are both current.
class LayoutRunIter {
 public:
  explicit LayoutRunIter(const Buffer& buffer);
  std::optional<LayoutRun> next_layout_run();

  // Range-for support.
  struct Sentinel {};
  class Iterator {
   public:
    explicit Iterator(LayoutRunIter* it) : it_(it), current_(it->next_layout_run()) {}
    const LayoutRun& operator*() const { return *current_; }
    const LayoutRun* operator->() const { return &*current_; }
    Iterator& operator++() {
      current_ = it_->next_layout_run();
      return *this;
    }
    friend bool operator==(const Iterator& i, Sentinel) { return !i.current_; }

   private:
    LayoutRunIter* it_;
    std::optional<LayoutRun> current_;
  };
  Iterator begin() { return Iterator(this); }
  Sentinel end() const { return {}; }

 private:
  const Buffer* buffer_;
  std::size_t line_i_;
  std::size_t layout_i_ = 0;
  float line_height_;
  float vertical_;
  std::optional<float> height_opt_;
  float y0_ = 0.0F;
  float total_height_ = 0.0F;
  bool done_ = false;
};

// The height of a visual line: its own line height where its glyphs set
// one (at least the buffer's when some glyph sets none), else the buffer's.
// Never negative; a NaN height counts as 0.
float visual_line_height(const LayoutLine& line, float line_height);

class Buffer {
 public:
  // A buffer with no lines, the given metrics and the default settings. A
  // font size or line height that is not a positive number is raised to the
  // smallest positive value.
  explicit Buffer(Metrics metrics);

  // Field by field, every line with its caches in their current states.
  Buffer(const Buffer&) = default;
  Buffer& operator=(const Buffer&) = default;
  Buffer(Buffer&&) noexcept = default;
  Buffer& operator=(Buffer&&) noexcept = default;

  // --- text ---

  // Replaces the whole text; the existing lines' storage is reused. Does not
  // shape: call `shape_until_scroll` afterwards. Ill-formed UTF-8 is stored
  // with U+FFFD in its place.
  void set_buffer_text(std::string_view text, const Attrs& attrs, Shaping shaping,
                       std::optional<Align> align_opt = std::nullopt);

  // Replaces the whole text with styled spans, one line per bidirectional
  // paragraph (every line ends with `Lf`), then shapes.
  struct RichSpan {
    std::string_view text;
    Attrs attrs;
  };
  void set_rich_text(FontSystem& font_system, std::span<const RichSpan> spans, const Attrs& default_attrs);

  const std::vector<BufferLine>& lines() const { return lines_; }
  // The lines for direct edits; the line operations reset the caches they
  // invalidate.
  std::vector<BufferLine>& lines_mut() { return lines_; }

  // `cursor` moved onto the text: its line at most the last line (0 without
  // lines) and its index at most that line's length, back at the start of
  // the character it falls in. The affinity is kept.
  Cursor clamp_cursor(Cursor cursor) const;

  // --- settings (each compares first; a change marks the layout as owed
  // and sets `redraw`) ---

  const Metrics& metrics() const { return metrics_; }
  // A font size or line height that is not a positive number is raised to
  // the smallest positive value.
  void set_metrics(Metrics metrics);

  std::optional<float> width_opt() const { return width_opt_; }
  std::optional<float> height_opt() const { return height_opt_; }
  void set_size(std::optional<float> width_opt, std::optional<float> height_opt);

  Wrap wrap() const { return wrap_; }
  void set_wrap(Wrap wrap);

  const Ellipsize& ellipsize() const { return ellipsize_; }
  void set_ellipsize(Ellipsize ellipsize);

  std::optional<float> monospace_width() const { return monospace_width_; }
  void set_monospace_width(std::optional<float> monospace_width);

  // Tab width in spaces (at least 1): tab stops when shaping, and the
  // editor's indent unit.
  std::uint16_t tab_width() const { return tab_width_; }
  void set_tab_width(std::uint16_t tab_width);

  bool hinting() const { return hinting_; }
  void set_hinting(bool hinting);

  ParagraphDirection direction() const { return direction_; }
  void set_direction(ParagraphDirection direction);

  // Set whenever what the buffer shows may have changed; the engine only
  // ever sets it, its reader clears it.
  bool redraw() const { return redraw_; }
  void set_redraw(bool redraw) { redraw_ = redraw; }

  std::uint8_t dirty() const { return dirty_; }

  // --- scrolling ---

  const Scroll& scroll() const { return scroll_; }
  // Stores a differing scroll (a NaN offset always differs) and marks the
  // scroll as owed.
  void set_scroll(Scroll scroll);

  // --- shaping passes ---

  // Lays out the lines visible from the scroll position and normalises the
  // scroll; returns at once when no work is owed.
  void shape_until_scroll(FontSystem& font_system);
  // Scrolls so that the cursor's visual line and glyph are in the viewport,
  // laying out what is needed. A cursor outside the text is moved onto it
  // first.
  void shape_until_cursor(FontSystem& font_system, Cursor cursor);

  // The visual lines of line `line_i` laid out with the buffer's settings;
  // none when the line does not exist.
  const std::vector<LayoutLine>* line_layout(FontSystem& font_system, std::size_t line_i);
  // The shaped form of line `line_i`; none when the line does not exist.
  const ShapeLine* line_shape(FontSystem& font_system, std::size_t line_i);
  // The visual line and glyph of `cursor`; none when its line does not exist.
  std::optional<LayoutCursor> layout_cursor(FontSystem& font_system, Cursor cursor);

  // --- reading ---

  LayoutRunIter layout_runs() const { return LayoutRunIter(*this); }

 private:
  friend class LayoutRunIter;

  float line_total_height(std::size_t line_i) const;
  void mark_relayout();

  std::vector<BufferLine> lines_;
  Metrics metrics_;
  std::optional<float> width_opt_;
  std::optional<float> height_opt_;
  Scroll scroll_;
  Wrap wrap_ = Wrap::WordOrGlyph;
  Ellipsize ellipsize_;
  std::optional<float> monospace_width_;
  std::uint16_t tab_width_ = 8;
  bool hinting_ = false;
  ParagraphDirection direction_ = ParagraphDirection::Auto;
  bool redraw_ = false;
  std::uint8_t dirty_ = 0;
};

// A buffer with one empty line (default attributes, advanced shaping),
// shaped. Callers hold the shared font system's write lock.
Buffer new_buffer(FontSystem& font_system, Metrics metrics);

// The lines of `text`: each range of text with the line ending that closes
// it (`None` for a last line without one). An empty remainder after a final
// line ending is not listed.
struct LineEndingPiece {
  std::size_t start = 0;
  std::size_t end = 0;
  LineEnding ending = LineEnding::None;
  friend constexpr bool operator==(const LineEndingPiece&, const LineEndingPiece&) = default;
};
std::vector<LineEndingPiece> line_endings(std::string_view text);

// The paragraphs of `text`, each as a byte range without its final
// paragraph separator. Text of ASCII letters, tabs, line feeds and carriage
// returns is cut at each line feed; other text at its UAX #9 paragraph
// separators.
struct ParagraphRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend constexpr bool operator==(const ParagraphRange&, const ParagraphRange&) = default;
};
std::vector<ParagraphRange> bidi_paragraph_ranges(std::string_view text);
// The same as text slices of `text`.
std::vector<std::string_view> bidi_paragraphs(std::string_view text);

}  // namespace quillery
