/*
 * Shapes one line of text into spans, words and glyphs. build_shape_line sanitizes the bytes, runs
 * or skips the bidirectional analysis and cuts each paragraph into spans of one level. build_span
 * cuts a span into words and trailing blanks at line-break opportunities, and build_word shapes
 * each word, cutting it where font attributes change. Working lists are borrowed from the font
 * system's shaping scratch and moved back, and old spans and words are recycled for their storage.
 */
#include "quillery/shape.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "quillery/bidi_para.h"
#include "quillery/fatal.h"
#include "quillery/font/fallback.h"
#include "quillery/font/system.h"
#include "quillery/shape_run.h"
#include "quillery/shaping_scratch.h"

namespace quillery {

namespace {

constexpr const char* kShape = "quillery::shape";

// The ends of the string are always boundaries and offsets past it never are; otherwise any byte
// that is not a UTF-8 continuation byte starts a character.
bool is_char_boundary(std::string_view s, std::size_t i) {
  if (i == 0 || i == s.size()) return true;
  if (i > s.size()) return false;
  return (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

// E.g. in "aé" (bytes 61 C3 A9) the range [0, 2) stops the program, as offset 2 falls inside é.
void check_range(std::string_view line, std::size_t start, std::size_t end) {
  if (start > end || end > line.size() || !is_char_boundary(line, start) || !is_char_boundary(line, end)) {
    fatal("byte range is out of bounds or not on a character boundary");
  }
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// ASCII bytes are stepped over; elsewhere ICU's U8_NEXT decodes one sequence, and a negative
// result for an ill-formed or truncated one fails the whole string.
bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = static_cast<std::int64_t>(s.size());
  for (std::int64_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    // The window is capped at the bytes left so the decoder never reads past the end, and at four,
    // the longest UTF-8 sequence.
    const std::int32_t len = static_cast<std::int32_t>(std::min<std::int64_t>(n - i, 4));
    std::int32_t k = 0;
    UChar32 c = 0;
    U8_NEXT(p + i, k, len, c);
    if (c < 0) return false;
    i += k;
  }
  return true;
}

// A sequence decoding to U+FFFD that is not the encoded U+FFFD itself gets each of its bytes
// overwritten with '?', so the length and all offsets stay the same.
void replace_ill_formed(std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto [c, len] = decode_utf8(s, i);
    if (c == U'\uFFFD' && !(len == 3 && s.compare(i, 3, "\xEF\xBF\xBD") == 0)) {
      for (std::size_t k = 0; k < len; ++k) s[i + k] = '?';
    }
    i += len;
  }
}

// Whether the bidirectional analysis could only give every byte level 0
// in one paragraph (with the direction taken from the text, or left to
// right): nothing right to left, no Arabic digits, no explicit embeddings,
// overrides or isolates, and no paragraph separators.
bool only_left_to_right(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto [c, len] = decode_utf8(s, i);
    i += len;
    switch (u_charDirection(static_cast<UChar32>(c))) {
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
      case U_ARABIC_NUMBER:
      case U_LEFT_TO_RIGHT_EMBEDDING:
      case U_LEFT_TO_RIGHT_OVERRIDE:
      case U_RIGHT_TO_LEFT_EMBEDDING:
      case U_RIGHT_TO_LEFT_OVERRIDE:
      case U_POP_DIRECTIONAL_FORMAT:
      case U_LEFT_TO_RIGHT_ISOLATE:
      case U_RIGHT_TO_LEFT_ISOLATE:
      case U_FIRST_STRONG_ISOLATE:
      case U_POP_DIRECTIONAL_ISOLATE:
      case U_BLOCK_SEPARATOR:
        return false;
      default:
        break;
    }
  }
  return true;
}

// ASCII white space is the space and tab through carriage return (tab, line feed, vertical tab,
// form feed, carriage return).
bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  if (c > 0x3000) return false;  // the last White_Space character is U+3000
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

// The four ranges are all ASCII punctuation and symbols: ! to /, : to @, [ to ` and { to ~.
bool is_ascii_punct(char32_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// The start of the character that ends at `i`.
std::size_t prev_boundary(std::string_view s, std::size_t i) {
  // Steps back over continuation bytes; at 0 it stays 0. E.g. in "aé" (61 C3 A9) with i = 3 it
  // returns 1.
  if (i == 0) return 0;
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

// Only family, stretch, style and weight count, so a change of colour or decoration alone never
// cuts a word into separate shaping runs.
bool compatible_owned(const AttrsOwned& a, const AttrsOwned& b) {
  return a.family == b.family && a.stretch == b.stretch && a.style == b.style && a.weight == b.weight;
}

bool decorated(const TextDecoration& d) { return d.has_decoration(); }

bool padded(const SpanPadding& p) { return !(p.start == 0.0F) || !(p.end == 0.0F); }

// Whether the break between the two ASCII punctuation marks `pair` stands:
// it is dropped when the first font of the attributes at the second mark
// draws the pair otherwise than as its two nominal glyphs.
bool punctuation_break_stands(FontSystem& fs, const AttrsList& attrs_list, std::size_t at, const char (&pair)[2]) {
  const Attrs attrs = attrs_list.get_span(at);
  const std::string_view text(pair, 2);
  SharedFont font;
  {
    FallbackIter walk = prepare_fallback(fs, fs.get_font_matches(attrs), attrs.family, {}, text, attrs.weight, attrs);
    font = walk.next();
  }
  if (!font) return true;
  ShapingScratch& scratch = fs.shaping_scratch();
  // Moved out and returned below so their storage is reused across calls while shaping may use the
  // scratch.
  std::vector<ShapeGlyph> glyphs = std::move(scratch.pair_glyphs);
  std::vector<std::size_t> missing = std::move(scratch.fallback_missing);
  glyphs.clear();
  shape_with_font(fs, glyphs, *font, text, attrs_list, 0, 2, false, missing);
  bool stands = true;
  // With fewer than two glyphs the font merged the pair and the break is dropped; exactly two keep
  // it only if they are the font's nominal glyphs for both characters.
  if (glyphs.size() < 2) {
    stands = false;
  } else if (glyphs.size() == 2) {
    stands = glyphs[0].glyph_id == nominal_glyph(*font, static_cast<unsigned char>(pair[0])) &&
             glyphs[1].glyph_id == nominal_glyph(*font, static_cast<unsigned char>(pair[1]));
  }
  glyphs.clear();
  missing.clear();
  scratch.pair_glyphs = std::move(glyphs);
  scratch.fallback_missing = std::move(missing);
  return stands;
}

// Caches the two log levels in the scratch so that per-word code tests a flag instead of asking
// the logger.
void read_log_levels(ShapingScratch& scratch) {
  scratch.trace_shape = platform::log::enabled(platform::log::Level::Trace, kShape);
  scratch.debug_fallback = platform::log::enabled(platform::log::Level::Debug, "quillery::font::fallback");
}

// Pops the last spare, or gives a fresh word when none is left; build_span orders the spares so
// the back holds the word last stored at the same place.
ShapeWord take_word(std::vector<ShapeWord>& spare) {
  if (spare.empty()) return ShapeWord{};
  ShapeWord w = std::move(spare.back());
  spare.pop_back();
  return w;
}

// Lists decoration pieces over [start, end), with metrics in em from the first glyph's font: each
// overlapping decorated span, clipped to the range, and the defaults' decoration over stretches no
// span covers.
void build_decorations(ShapeSpan& span, FontSystem& fs, const AttrsList& attrs_list, std::size_t start,
                       std::size_t end) {
  span.decorations.clear();
  const AttrsOwned& defaults = attrs_list.defaults_owned();
  const bool defaults_decorated = decorated(defaults.text_decoration);
  bool any = defaults_decorated;
  for (const auto& [range, attrs] : attrs_list.spans()) {
    if (range.start < end && start < range.end && decorated(attrs.text_decoration)) {
      any = true;
      break;
    }
  }
  // Nothing is recorded when neither the defaults nor any overlapping span carries a decoration.
  if (!any) return;

  const ShapeGlyph* first = nullptr;
  for (const auto& w : span.words) {
    if (!w.glyphs.empty()) {
      first = &w.glyphs.front();
      break;
    }
  }
  if (!first) return;
  const SharedFont font = fs.get_font(first->font_id, first->font_weight);
  if (!font) return;
  const FontMetrics& m = font->metrics();
  DecorationSpan proto;
  // With units_per_em zero every metric keeps its default value instead of dividing by zero.
  if (m.units_per_em != 0) {
    const float u = static_cast<float>(m.units_per_em);
    proto.ascent = m.ascent / u;
    // The font's position is used only together with its thickness; if either is absent both fall
    // back to fixed em values.
    if (m.underline_position && m.underline_thickness) {
      proto.underline_offset = *m.underline_position / u;
      proto.underline_thickness = *m.underline_thickness / u;
    } else {
      proto.underline_offset = -0.125F;
      proto.underline_thickness = 1.0F / 14.0F;
    }
    if (m.strikeout_position && m.strikeout_thickness) {
      proto.strikethrough_offset = *m.strikeout_position / u;
      proto.strikethrough_thickness = *m.strikeout_thickness / u;
    } else {
      proto.strikethrough_offset = 0.3F;
      proto.strikethrough_thickness = 1.0F / 14.0F;
    }
  }
  auto record = [&](std::size_t s, std::size_t e, const TextDecoration& d) {
    DecorationSpan r = proto;
    r.start = s;
    r.end = e;
    r.decoration = d;
    span.decorations.push_back(r);
  };
  // E.g. range [0, 10), decorated defaults and one decorated span [3, 6): pieces [0, 3) defaults,
  // [3, 6) span, then [6, 10) defaults after the loop.
  std::size_t c = start;
  for (const auto& [range, attrs] : attrs_list.spans()) {
    const std::size_t s = std::max(range.start, start), e = std::min(range.end, end);
    if (s >= e) continue;
    if (c < s && defaults_decorated) record(c, s, defaults.text_decoration);
    if (decorated(attrs.text_decoration)) record(s, e, attrs.text_decoration);
    c = e;
  }
  if (c < end && defaults_decorated) record(c, end, defaults.text_decoration);
}

// Walks the spans the same way as build_decorations; then each non-zero start side is filed at its
// piece's start and each non-zero end side at its piece's end.
void build_paddings(ShapeSpan& span, const AttrsList& attrs_list, std::size_t start, std::size_t end) {
  span.paddings.clear();
  span.start_paddings.clear();
  span.end_paddings.clear();
  const AttrsOwned& defaults = attrs_list.defaults_owned();
  const bool defaults_padded = padded(defaults.padding);
  bool any = defaults_padded;
  for (const auto& [range, attrs] : attrs_list.spans()) {
    if (range.start < end && start < range.end && padded(attrs.padding)) {
      any = true;
      break;
    }
  }
  if (!any) return;
  std::size_t c = start;
  for (const auto& [range, attrs] : attrs_list.spans()) {
    const std::size_t s = std::max(range.start, start), e = std::min(range.end, end);
    if (s >= e) continue;
    if (c < s && defaults_padded) span.paddings.push_back({c, s, defaults.padding});
    if (padded(attrs.padding)) span.paddings.push_back({s, e, attrs.padding});
    c = e;
  }
  if (c < end && defaults_padded) span.paddings.push_back({c, end, defaults.padding});
  for (const auto& p : span.paddings) {
    if (!(p.padding.start == 0.0F)) span.start_paddings.push_back({p.start, p.padding.start});
    if (!(p.padding.end == 0.0F)) span.end_paddings.push_back({p.end, p.padding.end});
  }
}

}  // namespace

// Shapes line[start, end) into word.glyphs, replacing what they held; the parity of level sets the
// run direction, odd being right to left.
void build_word(ShapeWord& word, FontSystem& font_system, std::string_view line, const AttrsList& attrs_list,
                std::size_t start, std::size_t end, std::uint8_t level, bool blank, Shaping shaping) {
  check_range(line, start, end);
  const std::string_view text = line.substr(start, end - start);
  if (font_system.shaping_scratch().trace_shape) {
    TLOG_TRACE(kShape, "      Word{}: '{}'", blank ? " BLANK" : "", text);
  }
  word.glyphs.clear();
  const bool span_rtl = (level & 1) != 0;

  // One run when the attributes are compatible throughout the word: the
  // cut at grapheme boundaries below would find nowhere to cut.
  bool one_run = !text.empty();
  if (one_run) {
    const AttrsOwned& first = attrs_at(attrs_list, start);
    std::size_t covered = start;  // bytes before this are covered by spans seen so far
    // gap turns true where part of the word lies under no span and the defaults apply; e.g. word
    // [0, 8) with one span [2, 8) has a gap at [0, 2).
    bool gap = false;
    for (const auto& [range, attrs] : attrs_list.spans()) {
      if (range.end <= start) continue;
      if (range.start >= end) break;
      if (range.start > covered) gap = true;
      covered = std::max(covered, range.end);
      if (!compatible_owned(attrs, first)) {
        one_run = false;
        break;
      }
    }
    const AttrsOwned& defaults = attrs_list.defaults_owned();
    // Uncovered parts use the defaults, which must then match too, unless the first attributes are
    // the defaults object itself.
    if (one_run && (gap || covered < end) && &defaults != &first && !compatible_owned(defaults, first)) one_run = false;
  }
  if (one_run) {
    shape_run(shaping, word.glyphs, font_system, line, attrs_list, start, end, span_rtl);
  } else if (!text.empty()) {
    // Cut at grapheme cluster boundaries where the attributes change.
    ShapingScratch& scratch = font_system.shaping_scratch();
    // Starting from the defaults costs nothing: at the first cluster run_start equals at, so a
    // mismatch there only switches current.
    const AttrsOwned* current = &attrs_list.defaults_owned();
    std::size_t run_start = start;
    BreakIter& graphemes = scratch.graphemes;
    graphemes.reset(text);
    std::size_t cluster = 0;  // relative start of the current cluster
    while (true) {
      const std::size_t at = start + cluster;
      const AttrsOwned& here = attrs_at(attrs_list, at);
      if (!compatible_owned(here, *current)) {
        if (run_start < at) shape_run(shaping, word.glyphs, font_system, line, attrs_list, run_start, at, span_rtl);
        run_start = at;
        current = &here;
      }
      const std::size_t next = graphemes.next();
      // Grapheme offsets are relative to the word; the loop stops at the last cluster, and the run
      // still open is shaped after it.
      if (next == BreakIter::npos || next >= text.size()) break;
      cluster = next;
    }
    if (run_start < end) shape_run(shaping, word.glyphs, font_system, line, attrs_list, run_start, end, span_rtl);
  }
  word.blank = blank;
}

// Rebuilds span from line[start, end) at one bidirectional level: words first, then decorations
// and paddings over the same range.
void build_span(ShapeSpan& span, FontSystem& font_system, std::string_view line, const AttrsList& attrs_list,
                std::size_t start, std::size_t end, bool line_rtl, std::uint8_t level, Shaping shaping) {
  check_range(line, start, end);
  const std::string_view text = line.substr(start, end - start);
  const bool span_rtl = (level & 1) != 0;
  ShapingScratch& scratch = font_system.shaping_scratch();
  read_log_levels(scratch);
  if (scratch.trace_shape) {
    TLOG_TRACE(kShape, "  Span {}: '{}'", span_rtl ? "RTL" : "LTR", text);
  }
  // Old words go to the spare list so that each new word tends to get back
  // the storage it had at the same place.
  std::vector<ShapeWord> spare = std::move(scratch.spare_words);
  spare.clear();
  // In the same direction the words are pushed last first, so popping restores the old order;
  // otherwise they were stored reversed and are pushed as stored.
  if (line_rtl == span_rtl) {
    for (std::size_t i = span.words.size(); i-- > 0;) spare.push_back(std::move(span.words[i]));
  } else {
    for (auto& w : span.words) spare.push_back(std::move(w));
  }
  span.words.clear();

  // First the words (line-break opportunities, each blank at the end of a
  // segment a word of its own), then their shaping, each in one go.
  auto& cuts = scratch.word_cuts;
  cuts.clear();
  // Trailing white space becomes one blank word per character and the rest one word; e.g. "ab  "
  // gives "ab", " " and " ".
  auto add_segment = [&](std::size_t a, std::size_t b) {  // offsets into the line
    std::size_t w = b;
    while (w > a) {
      const std::size_t p = prev_boundary(line, w);
      if (p < a || !is_white_space(decode_utf8(line, p).c)) break;
      w = p;
    }
    if (a < w) cuts.push_back({a, w, false});
    for (std::size_t i = w; i < b;) {
      const std::size_t len = decode_utf8(line, i).len;
      cuts.push_back({i, i + len, true});
      i += len;
    }
  };

  if (!text.empty()) {
    BreakIter& breaks = scratch.line_breaks;
    breaks.reset(text);
    std::size_t seg = 0;
    for (std::size_t b = breaks.next(); b != BreakIter::npos; b = breaks.next()) {
      b = std::min(b, text.size());
      if (b < text.size() && b > 0) {
        // Both sides ASCII: a character before `b` is ASCII exactly when
        // its last byte is.
        const auto pc = static_cast<unsigned char>(text[b - 1]);
        const auto nc = static_cast<unsigned char>(text[b]);
        // A break between two ASCII punctuation marks is skipped when the font draws them
        // otherwise, keeping both in one segment.
        if (is_ascii_punct(pc) && is_ascii_punct(nc)) {
          const char pair[2] = {static_cast<char>(pc), static_cast<char>(nc)};
          if (!punctuation_break_stands(font_system, attrs_list, start + b, pair)) continue;
        }
      }
      add_segment(start + seg, start + b);
      seg = b;
    }
    if (seg < text.size()) add_segment(start + seg, end);
  }

  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const ShapingScratch::WordCut cut = scratch.word_cuts[i];  // building a word may use the scratch
    ShapeWord w = take_word(spare);
    build_word(w, font_system, line, attrs_list, cut.start, cut.end, level, cut.blank, shaping);
    span.words.push_back(std::move(w));
  }

  // E.g. a left-to-right span of words A B inside a right-to-left line is stored as B A, each with
  // its glyphs reversed.
  if (line_rtl) {
    for (auto& w : span.words) std::reverse(w.glyphs.begin(), w.glyphs.end());
  }
  if (line_rtl != span_rtl) std::reverse(span.words.begin(), span.words.end());
  span.level = level;

  // Decorations read the font of the first stored glyph, so they are built after the reversal
  // above.
  build_decorations(span, font_system, attrs_list, start, end);
  build_paddings(span, attrs_list, start, end);
  scratch.spare_words = std::move(spare);
}

void build_shape_line(ShapeLine& line, FontSystem& font_system, std::string_view line_text,
                      const AttrsList& attrs_list, Shaping shaping, std::uint16_t tab_width,
                      ParagraphDirection direction) {
  ShapingScratch& scratch = font_system.shaping_scratch();
  const bool ascii = is_ascii(line_text);
  // Bytes that are not UTF-8 (a file name, say) are shaped as question
  // marks, one per byte, so that every offset stays the same.
  std::string_view text = line_text;
  if (!ascii && !is_valid_utf8(line_text)) {
    scratch.sanitized_text.assign(line_text);
    replace_ill_formed(scratch.sanitized_text);
    text = scratch.sanitized_text;
  }
  read_log_levels(scratch);
  std::vector<ShapeSpan> spare = std::move(scratch.spare_spans);
  spare.clear();
  for (std::size_t i = line.spans.size(); i-- > 0;) spare.push_back(std::move(line.spans[i]));
  line.spans.clear();

  // Bidirectional analysis, skipped for ASCII and for text it would leave
  // at level 0 throughout, unless right-to-left is forced.
  auto& paragraphs = scratch.paragraphs;
  auto& levels = scratch.levels;
  const bool skipped = direction != ParagraphDirection::RightToLeft && (ascii || only_left_to_right(text));
  if (skipped) {
    paragraphs.clear();
    levels.clear();
    if (!text.empty()) paragraphs.push_back({0, text.size(), 0});
  } else {
    std::optional<std::uint8_t> base;
    if (direction == ParagraphDirection::LeftToRight) base = 0;
    if (direction == ParagraphDirection::RightToLeft) base = 1;
    scratch.bidi.analyse(text, base, paragraphs, levels);
  }
  // The line takes its direction from the first paragraph; an empty text is left to right.
  const bool rtl = !paragraphs.empty() && (paragraphs.front().level & 1) != 0;
  if (scratch.trace_shape) {
    TLOG_TRACE(kShape, "Line {}: '{}'", rtl ? "RTL" : "LTR", text);
  }

  auto& line_levels = scratch.line_levels;
  for (const auto& para : paragraphs) {
    // When the analysis was skipped every byte is level 0 and line_levels is not read.
    auto level_at = [&](std::size_t i) -> std::uint8_t { return skipped ? 0 : line_levels[i]; };
    if (!skipped) {
      // Rule L1 of the bidirectional algorithm resets levels such as those of trailing white space
      // to the paragraph level, on a copy so each paragraph starts from the analysed levels.
      line_levels.assign(levels.begin(), levels.end());
      apply_rule_l1(text, para.level, line_levels);
    }
    std::size_t run_start = para.start;
    // Each stretch of equal level becomes one span: levels 0 0 1 1 0 give spans [0, 2), [2, 4) and
    // [4, 5).
    while (run_start < para.end) {
      const std::uint8_t level = level_at(run_start);
      std::size_t run_end = run_start + 1;
      while (run_end < para.end && level_at(run_end) == level) ++run_end;
      ShapeSpan span;
      if (!spare.empty()) {
        span = std::move(spare.back());
        spare.pop_back();
      }
      build_span(span, font_system, text, attrs_list, run_start, run_end, rtl, level, shaping);
      line.spans.push_back(std::move(span));
      run_start = run_end;
    }
  }

  // Tab stops, in em: a tab advances to the next multiple of its own width
  // times the tab width.
  float x = 0.0F;
  for (auto& span : line.spans) {
    for (auto& word : span.words) {
      for (auto& g : word.glyphs) {
        if (g.end == g.start + 1 && g.start < text.size() && text[g.start] == '\t') {
          // E.g. a tab advance of 0.25 and tab_width 4 give w = 1; at x = 2.3 the tab becomes 0.7,
          // and at x = 3 a full 1.
          const float w = g.x_advance * static_cast<float>(tab_width);
          // A tab whose own advance is zero (or not a number) keeps it: there
          // is no stop to go to.
          if (w > 0.0F && std::isfinite(w)) g.x_advance = (std::floor(x / w) + 1.0F) * w - x;
        }
        x += g.x_advance;
      }
    }
  }

  line.rtl = rtl;
  const auto& defaults = attrs_list.defaults_owned();
  line.metrics_opt.reset();
  // Only the defaults' metrics apply to the line; metrics of individual spans are not read here.
  if (defaults.metrics_opt) line.metrics_opt = metrics_from_cache(*defaults.metrics_opt);

  // The ellipsis, in the attributes at the start of the line.
  {
    const AttrsOwned& at0 = attrs_at(attrs_list, 0);
    auto& ell_attrs = scratch.ellipsis_attrs;
    // The ellipsis attributes are rebuilt only when their defaults differ from the attributes at
    // offset 0 or they hold spans.
    if (!ell_attrs || !(ell_attrs->defaults_owned() == at0) || !ell_attrs->spans().empty()) {
      ell_attrs.emplace(as_attrs(at0));
    }
  }
  const std::uint8_t ell_level = rtl ? 1 : 0;
  ShapeSpan ell = line.ellipsis_span ? std::move(*line.ellipsis_span) : ShapeSpan{};
  line.ellipsis_span.reset();
  std::vector<ShapeWord> ell_words = std::move(ell.words);
  ell_words.resize(1);
  ShapeWord& word = ell_words.front();
  {
    // The list lives in the scratch; keep it out while the word is built, as
    // building may use the scratch.
    AttrsList ell_list = std::move(*scratch.ellipsis_attrs);
    build_word(word, font_system, "\u2026", ell_list, 0, 3, ell_level, false, shaping);
    // If no glyph differs from glyph 0, the missing glyph, the ellipsis is shaped again as three
    // full stops.
    const bool any = std::any_of(word.glyphs.begin(), word.glyphs.end(), [](const ShapeGlyph& g) { return g.glyph_id != 0; });
    if (!any) build_word(word, font_system, "...", ell_list, 0, 3, ell_level, false, shaping);
    font_system.shaping_scratch().ellipsis_attrs = std::move(ell_list);
  }
  // Reversed as every word's glyphs are in a right-to-left line.
  if (rtl) std::reverse(word.glyphs.begin(), word.glyphs.end());
  ell.words = std::move(ell_words);
  ell.level = ell_level;
  // The ellipsis carries no decorations or paddings, whatever the reused span held.
  ell.decorations.clear();
  ell.paddings.clear();
  ell.start_paddings.clear();
  ell.end_paddings.clear();
  line.ellipsis_span = std::move(ell);

  // Unused old spans return to the scratch with their storage.
  scratch.spare_spans = std::move(spare);
}

}  // namespace quillery
