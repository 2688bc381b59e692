/*
 * Builds, edits and lays out single buffer lines. Each edit that changes text, attributes or
 * shaping calls reset_line_shaping, which demotes both caches from current to stale. shape_line
 * and layout then rebuild on demand and reuse the stale storage. The visual lines depend on the
 * shaped line, so reshaping always marks them stale, and layout shapes first when the shape is not
 * current.
 */
#include "quillery/buffer_line.h"

#include <utility>

#include "quillery/fatal.h"
#include "quillery/font/system.h"

namespace quillery {

// LineEnding::None falls through to the empty string, as does any value outside the enumerators.
std::string_view line_ending_text(LineEnding ending) {
  switch (ending) {
    case LineEnding::Lf: return "\n";
    case LineEnding::CrLf: return "\r\n";
    case LineEnding::Cr: return "\r";
    case LineEnding::LfCr: return "\n\r";
    case LineEnding::None: break;
  }
  return "";
}

BufferLine new_line(std::string text, LineEnding ending, AttrsList attrs_list, Shaping shaping) {
  BufferLine line;
  line.text = std::move(text);
  line.ending = ending;
  line.attrs_list = std::move(attrs_list);
  line.shaping = shaping;
  return line;
}

BufferLine empty_line() { return BufferLine{}; }

void reset_line_shaping(BufferLine& line) {
  line.shape_opt.mark_stale();
  line.layout_opt.mark_stale();
}

void refill_line(BufferLine& line, std::string_view text, LineEnding ending, AttrsList attrs_list, Shaping shaping) {
  // Assigning into the existing string, rather than replacing it, lets its buffer be reused.
  line.text.assign(text);
  line.ending = ending;
  line.attrs_list = std::move(attrs_list);
  line.shaping = shaping;
  line.align.reset();
  line.metadata.reset();
  reset_line_shaping(line);
}

void refill_line(BufferLine& line, std::string_view text, AttrsList attrs_list) {
  refill_line(line, text, LineEnding::Lf, std::move(attrs_list), Shaping::Advanced);
}

bool set_align(BufferLine& line, std::optional<Align> align) {
  if (line.align == align) return false;
  line.align = align;
  // Alignment feeds only the layout pass, so the shaped line stays current.
  line.layout_opt.mark_stale();
  return true;
}

BufferLine split_off(BufferLine& line, std::size_t index) {
  const std::string& t = line.text;
  // A byte of the form 10xxxxxx is a UTF-8 continuation byte, so `index` would fall inside a
  // character. An index equal to the size is allowed and gives an empty rest.
  if (index > t.size() || (index < t.size() && (static_cast<unsigned char>(t[index]) & 0xC0) == 0x80)) {
    fatal("assertion failed: self.is_char_boundary(at)");
  }
  BufferLine rest;
  rest.text = line.text.substr(index);
  // The rest keeps the original ending and alignment, starts with empty caches and no metadata.
  // The head gets ending None because the rest now follows it.
  rest.ending = line.ending;
  rest.attrs_list = line.attrs_list.split_off(index);
  rest.shaping = line.shaping;
  rest.align = line.align;
  line.text.resize(index);
  line.ending = LineEnding::None;
  line.metadata.reset();
  reset_line_shaping(line);
  return rest;
}

void join_line(BufferLine& line, const BufferLine& other) {
  // The old length is the byte offset where `other`'s text begins. It is passed with `other`'s
  // length to the attribute merge.
  const std::size_t len = line.text.size();
  line.text += other.text;
  line.ending = other.ending;
  line.attrs_list.append_joined(other.attrs_list, len, other.text.size());
  line.metadata.reset();
  reset_line_shaping(line);
}

AttrsList take_attrs_list(BufferLine& line) {
  AttrsList taken = std::move(line.attrs_list);
  // A fresh default list keeps the line usable after its attributes are moved out.
  line.attrs_list = AttrsList(Attrs{});
  return taken;
}

const ShapeLine& shape_line(BufferLine& line, FontSystem& font_system, std::uint16_t tab_width,
                            ParagraphDirection direction) {
  if (line.shape_opt.is_used()) return line.shape_opt.get();
  // A stale shape is handed to build_shape_line in place of a new one, so its storage is reused.
  std::optional<ShapeLine> old = line.shape_opt.take_stale();
  ShapeLine shaped = old ? std::move(*old) : ShapeLine{};
  build_shape_line(shaped, font_system, line.text, line.attrs_list, line.shaping, tab_width, direction);
  // Visual lines built from the previous shape no longer match it.
  line.layout_opt.mark_stale();
  return line.shape_opt.set_used(std::move(shaped));
}

const std::vector<LayoutLine>& layout(BufferLine& line, FontSystem& font_system, float font_size,
                                      std::optional<float> width_opt, Wrap wrap, Ellipsize ellipsize,
                                      std::optional<float> monospace_width, std::uint16_t tab_width, bool hinting,
                                      ParagraphDirection direction) {
  if (line.layout_opt.is_used()) return line.layout_opt.get();
  // The stale list is taken before shaping. The mark_stale inside shape_line then finds this slot
  // empty and leaves it so.
  std::optional<std::vector<LayoutLine>> old = line.layout_opt.take_stale();
  std::vector<LayoutLine> lines;
  if (old) {
    lines = std::move(*old);
  } else {
    lines.reserve(1);
  }
  const ShapeLine& shaped = shape_line(line, font_system, tab_width, direction);
  layout_shape_line(shaped, font_system, font_size, width_opt, wrap, ellipsize, line.align, lines, monospace_width,
                    hinting);
  return line.layout_opt.set_used(std::move(lines));
}

}  // namespace quillery
