#pragma once
// Paragraphs: the laid-out texts that widgets own (labels, placeholders,
// overlay texts), kept next to the content they were built from and
// refreshed before every layout by one rule: unchanged text is kept, new
// bounds re-lay it out, anything else builds it anew.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillery/buffer.h"
#include "quillery/cursor.h"
#include "toolkit/core/geometry.h"
#include "toolkit/core/text.h"

namespace lumenplate {

// A selection highlight: its rectangles, and the two ends they were
// computed from so that a resize can compute them again.
struct TextHighlight {
  std::vector<toolkit::Rectangle> rectangles;
  quillery::Cursor start;
  quillery::Cursor end;
};

struct ParagraphData {
  quillery::Buffer buffer{quillery::Metrics{1.0f, 1.0f}};
  toolkit::Font font;
  std::optional<TextHighlight> highlight;
  toolkit::Size bounds;      // what the text was laid out for, unclamped
  toolkit::Size min_bounds;  // what the laid-out text covers
  std::uint32_t version = 0;  // the shared font system's version when built
  std::uint8_t shaping = 0;
  std::uint8_t vertical_alignment = 0;
  std::uint8_t wrapping = 0;
  std::uint8_t ellipsis = 0;
  std::uint8_t horizontal_alignment = 0;
};

// A shared handle to a paragraph. Readers share it; every change goes
// through `make_unique`, which moves (or, with other strong handles, copies)
// the record into a fresh allocation first, so that a layer that filed the
// paragraph sees the state it was filed with or nothing.
class Paragraph {
 public:
  explicit Paragraph(ParagraphData data) : data_(std::make_shared<ParagraphData>(std::move(data))) {}

  const ParagraphData& operator*() const { return *data_; }
  const ParagraphData* operator->() const { return data_.get(); }
  ParagraphData& make_unique();

  std::weak_ptr<const ParagraphData> downgrade() const { return data_; }
  bool same_as(const Paragraph& other) const { return data_ == other.data_; }

 private:
  std::shared_ptr<ParagraphData> data_;
};

// A buffer with no lines, font size and line height 1, the default font, no
// highlight, zero bounds and version, wrapping 1 and every other setting 0.
Paragraph empty_paragraph();

// Lays the text out under the shared font system's write lock.
Paragraph build_plain_paragraph(const toolkit::Text& text);

// A paragraph of styled spans, laid out without bounds; every glyph carries
// its span's index as metadata.
Paragraph build_rich_paragraph(const toolkit::Text& text, std::span<const toolkit::Span> spans);

enum class RefreshKind : std::uint8_t { Keep, Resize, Rebuild };

// Rebuild unless the fonts, metrics, font and every setting are unchanged;
// then Resize when the bounds differ, else Keep. Exact float comparisons.
RefreshKind compare_with_text(const Paragraph& paragraph, const toolkit::Text& text);

// Lays the paragraph out for new bounds, keeping its shaped lines and
// recomputing the highlight's rectangles.
void resize_paragraph(Paragraph& paragraph, toolkit::Size bounds);

inline toolkit::Size min_bounds(const Paragraph& paragraph) { return paragraph->min_bounds; }

// A widget's plain text: the content string next to its paragraph.
struct PlainParagraph {
  std::string content;
  Paragraph paragraph = empty_paragraph();
};

// Keeps, resizes or rebuilds the paragraph for the text; new content always
// rebuilds.
void refresh_holder(PlainParagraph& holder, const toolkit::Text& text);

// Where a paragraph of `min_bounds` is drawn inside `bounds` for its
// alignments (center and right/bottom move it; everything else keeps the
// bounds' origin).
toolkit::Point paragraph_origin(const toolkit::Rectangle& bounds, toolkit::Size min_bounds,
                                std::uint8_t horizontal_alignment, std::uint8_t vertical_alignment);

// The rectangles that cover the text from (start line, start index) to
// (end line, end index) in the visible layout runs, in run order. Lines
// before the end line reach half a line height past their text.
std::vector<toolkit::Rectangle> highlight_rectangles(const quillery::Buffer& buffer, std::size_t start_line,
                                                     std::size_t start_index, std::size_t end_line,
                                                     std::size_t end_index);

// The rectangles covered by the glyphs of span 1, one per visual line.
std::vector<toolkit::Rectangle> span_rectangles(const Paragraph& paragraph);

}  // namespace lumenplate
