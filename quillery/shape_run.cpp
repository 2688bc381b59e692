#include "quillery/shape_run.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <span>

#include "platform/log.h"
#include "quillery/bidi_para.h"
#include "quillery/fatal.h"
#include "quillery/font/fallback.h"
#include "quillery/font/system.h"
#include "quillery/script.h"
#include "quillery/shaping_scratch.h"

namespace quillery {

namespace {

constexpr const char* kShape = "quillery::shape";
constexpr const char* kFallback = "quillery::font::fallback";

// A face's name for the log: its first family name, else its PostScript
// name, else a note that the ID is stale.
std::string_view face_name(const FontSystem& fs, FaceId id) {
  const FaceInfo* face = fs.db().face(id);
  if (!face) return "invalid font id";
  if (!face->families.empty()) return face->families.front().name;
  return face->post_script_name;
}

// The synthetic slant is needed when the attributes ask for a slanted style
// that the font does not have.
CacheKeyFlags glyph_flags(const AttrsOwned& attrs, const Font& font) {
  CacheKeyFlags flags = attrs.cache_key_flags;
  if (attrs.style != Style::Normal && !font.slanted()) flags |= CacheKeyFlags::FAKE_ITALIC;
  return flags;
}

float letter_spacing(const AttrsOwned& attrs) { return attrs.letter_spacing_opt ? attrs.letter_spacing_opt->em : 0.0F; }

void copy_attrs(ShapeGlyph& g, const AttrsOwned& attrs, const Font& font) {
  g.font_weight = attrs.weight;
  g.color_opt = attrs.color_opt;
  g.metadata = attrs.metadata;
  g.metrics_opt = attrs.metrics_opt;
  g.cache_key_flags = glyph_flags(attrs, font);
}

// The script HarfBuzz would guess for a segment: that of the first
// character whose script is not Common, Inherited or Unknown.
hb_script_t segment_script(hb_buffer_t* buffer) {
  hb_unicode_funcs_t* ufuncs = hb_buffer_get_unicode_funcs(buffer);
  unsigned len = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &len);
  for (unsigned i = 0; i < len; ++i) {
    const hb_script_t s = hb_unicode_script(ufuncs, info[i].codepoint);
    if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) return s;
  }
  return HB_SCRIPT_INVALID;
}

bool same_features(const std::vector<hb_feature_t>& a, const std::vector<hb_feature_t>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].tag != b[i].tag || a[i].value != b[i].value || a[i].start != b[i].start || a[i].end != b[i].end)
      return false;
  }
  return true;
}

bool same_coords(const std::vector<int>& a, std::span<const int> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace

const AttrsOwned& attrs_at(const AttrsList& list, std::size_t index) {
  if (const AttrsOwned* a = list.spans().get(index)) return *a;
  return list.defaults_owned();
}

std::uint16_t nominal_glyph(const Font& font, char32_t c) {
  // HarfBuzz's character map lookup already retries a symbol map with
  // U+F000 added for characters below U+0100.
  hb_codepoint_t gid = 0;
  if (!hb_font_get_nominal_glyph(font.hb_font(), static_cast<hb_codepoint_t>(c), &gid)) return 0;
  return gid > 0xFFFF ? 0 : static_cast<std::uint16_t>(gid);
}

void shape_with_font(FontSystem& font_system, std::vector<ShapeGlyph>& glyphs, const Font& font,
                     std::string_view line, const AttrsList& attrs_list, std::size_t start, std::size_t end,
                     bool span_rtl, std::vector<std::size_t>& missing) {
  missing.clear();
  ShapingScratch& scratch = font_system.shaping_scratch();
  hb_buffer_t* buffer = std::exchange(scratch.shaping_buffer, nullptr);
  if (!buffer) buffer = hb_buffer_create();

  // Only the run's own text, with no context on either side. Tabs are shaped
  // as blanks (same byte length, so clusters map back unchanged).
  const std::string_view text = line.substr(start, end - start);
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  if (text.find('\t') != std::string_view::npos) {
    unsigned len = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &len);
    for (unsigned i = 0; i < len; ++i)
      if (info[i].codepoint == '\t') info[i].codepoint = ' ';
  }
  const hb_direction_t direction = span_rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
  hb_buffer_set_direction(buffer, direction);
  const hb_script_t script = segment_script(buffer);
  hb_buffer_set_script(buffer, script);
  if ((hb_buffer_get_direction(buffer) == HB_DIRECTION_RTL) != span_rtl) fatal("assertion failed: direction");

  auto& features = scratch.features;
  features.clear();
  for (const auto& f : attrs_at(attrs_list, start).font_features.features) {
    const auto& t = f.tag.bytes;
    features.push_back(hb_feature_t{HB_TAG(t[0], t[1], t[2], t[3]), f.value, 0, UINT_MAX});
  }

  // The shape plan: a small first-in first-out cache.
  const std::span<const int> coords = font.variation_coords();
  hb_shape_plan_t* plan = nullptr;
  for (const auto& e : scratch.shape_plan_cache) {
    if (e.face == font.id() && e.hb_face == font.hb_face() && e.direction == direction && e.script == script && same_coords(e.coords, coords) &&
        same_features(e.features, features)) {
      plan = e.plan;
      break;
    }
  }
  if (!plan) {
    hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
    props.direction = direction;
    props.script = script;
    props.language = HB_LANGUAGE_INVALID;
    plan = hb_shape_plan_create2(font.hb_face(), &props, features.data(), static_cast<unsigned>(features.size()),
                                 coords.data(), static_cast<unsigned>(coords.size()), nullptr);
    if (scratch.shape_plan_cache.size() > 5) {
      hb_shape_plan_destroy(scratch.shape_plan_cache.front().plan);
      scratch.shape_plan_cache.erase(scratch.shape_plan_cache.begin());
    }
    scratch.shape_plan_cache.push_back(ShapePlanEntry{font.id(), font.hb_face(), std::vector<int>(coords.begin(), coords.end()),
                                                      direction, script, features, plan});
  }

  hb_shape_plan_execute(plan, font.hb_font(), buffer, features.data(), static_cast<unsigned>(features.size()));

  unsigned count = 0, pcount = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &pcount);
  if (count != pcount) fatal("assertion failed: glyph and position counts differ");

  const FontMetrics& m = font.metrics();
  const float u = static_cast<float>(m.units_per_em);
  // The fields every glyph of the run shares, with the attributes too when
  // one span, or the defaults, cover the whole run.
  ShapeGlyph shared;
  shared.end = end;
  shared.ascent = m.ascent / u;
  shared.descent = -m.descent / u;
  shared.font_id = font.id();
  const AttrsOwned* run_attrs = nullptr;
  if (attrs_list.spans().empty()) {
    run_attrs = &attrs_list.defaults_owned();
  } else if (const auto span = attrs_list.spans().get_key_value(start); span && span->first.end >= end) {
    run_attrs = span->second;
  }
  float spacing = 0.0F;
  if (run_attrs) {
    copy_attrs(shared, *run_attrs, font);
    spacing = letter_spacing(*run_attrs);
  }
  const std::size_t first = glyphs.size();
  glyphs.reserve(first + count);
  for (unsigned i = 0; i < count; ++i) {
    if (info[i].codepoint >= 65536) fatal("failed to cast glyph ID");
    const std::size_t b = start + info[i].cluster;
    if (info[i].codepoint == 0) missing.push_back(b);
    ShapeGlyph& g = glyphs.emplace_back(shared);
    float glyph_spacing = spacing;
    if (!run_attrs) {
      const AttrsOwned& attrs = attrs_at(attrs_list, b);
      copy_attrs(g, attrs, font);
      glyph_spacing = letter_spacing(attrs);
    }
    g.start = b;
    g.x_advance = static_cast<float>(pos[i].x_advance) / u + glyph_spacing;
    g.y_advance = static_cast<float>(pos[i].y_advance) / u;
    g.x_offset = static_cast<float>(pos[i].x_offset) / u;
    g.y_offset = static_cast<float>(pos[i].y_offset) / u;
    g.glyph_id = static_cast<std::uint16_t>(info[i].codepoint);
  }

  // Cluster ends: each glyph ends where the next cluster (in logical order)
  // starts; glyphs of one cluster share the end.
  const std::size_t n = glyphs.size();
  if (n > first + 1) {
    if (!span_rtl) {
      for (std::size_t k = n - 1; k > first; --k) {
        glyphs[k - 1].end = glyphs[k - 1].start == glyphs[k].start ? glyphs[k].end : glyphs[k].start;
      }
    } else {
      for (std::size_t k = first + 1; k < n; ++k) {
        glyphs[k].end = glyphs[k].start == glyphs[k - 1].start ? glyphs[k - 1].end : glyphs[k - 1].start;
      }
    }
  }

  hb_buffer_clear_contents(buffer);
  scratch.shaping_buffer = buffer;
}

namespace {

using WalkState = ShapingScratch::WalkProgress;
using WalkMemo = ShapingScratch::WalkMemo;

WalkState state_of(const FallbackIter& walk) { return {walk.ended(), walk.common_index(), walk.other_index()}; }

void log_fallback_outcome(const WalkState& walk, const FontSystem& fs, const std::vector<FaceMatch>& matches,
                          std::span<const Script> scripts, std::string_view text) {
  const std::string names = fmt::format("{}", fmt::join(scripts, ", "));
  if (walk.ended) {
    TLOG_DEBUG(kFallback, "Failed to find any fallback for [{}] locale '{}': '{}'", names, fs.locale(), text);
  } else if (walk.other_index != 0) {
    const std::size_t i = walk.other_index - 1;
    const std::string_view used = i < matches.size() ? face_name(fs, matches[i].face_id) : "invalid font id";
    TLOG_DEBUG(kFallback, "Failed to find preset fallback for [{}] locale '{}', used '{}': '{}'", names, fs.locale(),
               used, text);
  } else if (!scripts.empty() && walk.common_index != 0) {
    const auto common = fs.fallback_lists().common();
    const std::size_t i = walk.common_index - 1;
    const std::string_view used = i < common.size() ? common[i] : std::string_view{};
    TLOG_DEBUG(kFallback, "Failed to find script fallback for [{}] locale '{}', used '{}': '{}'", names,
               fs.locale(), used, text);
  }
}

// Puts the glyphs a fallback font found for missing clusters in place of
// the first font's glyph 0.
void merge_fallback(std::vector<ShapeGlyph>& glyphs, std::size_t first, std::vector<ShapeGlyph>& fallback,
                    std::vector<std::size_t>& missing, const std::vector<std::size_t>& fallback_missing) {
  auto contains = [](const std::vector<std::size_t>& v, std::size_t x) {
    return std::find(v.begin(), v.end(), x) != v.end();
  };
  std::size_t i = 0;
  while (i < fallback.size()) {
    const std::size_t gs = fallback[i].start, ge = fallback[i].end;
    if (!contains(missing, gs) || contains(fallback_missing, gs)) {
      ++i;
      continue;
    }
    std::erase_if(missing, [&](std::size_t p) { return gs <= p && p < ge; });
    auto inside = [&](const ShapeGlyph& g) { return g.start >= gs && g.end <= ge; };
    auto at = std::find_if(glyphs.begin() + static_cast<std::ptrdiff_t>(first), glyphs.end(), inside);
    auto stop = at;
    while (stop != glyphs.end() && inside(*stop)) ++stop;
    at = glyphs.erase(at, stop);
    std::size_t j = i;
    while (j < fallback.size() && inside(fallback[j])) ++j;
    glyphs.insert(at, fallback.begin() + static_cast<std::ptrdiff_t>(i), fallback.begin() + static_cast<std::ptrdiff_t>(j));
    i = j;
  }
}

void warn_no_font(std::string_view text) {
  TLOG_WARN(kShape, "No font is available to shape '{}': the text is left without glyphs", text);
}

bool same_request(const WalkMemo& m, const AttrsOwned& a) {
  return m.family == a.family && m.weight == a.weight && m.style == a.style && m.stretch == a.stretch;
}

// The memo of the walk for the attributes' family, weight, style and
// stretch (the ranking's key) and a script list: the last run's when it has
// the same ones, else another that has, else a new one over the ranking (in
// the storage of the least recently used when the list is full).
WalkMemo& walk_memo(FontSystem& fs, ShapingScratch& scratch, const AttrsOwned& attrs, std::span<const Script> scripts) {
  auto& memos = scratch.walks;
  const std::uint64_t now = ++scratch.walk_clock;
  auto is_for = [&](const WalkMemo& m) { return same_request(m, attrs) && std::ranges::equal(m.scripts, scripts); };
  std::size_t at = scratch.last_walk;
  if (at >= memos.size() || !is_for(memos[at])) {
    at = 0;
    while (at < memos.size() && !is_for(memos[at])) ++at;
  }
  if (at == memos.size()) {
    if (memos.size() < ShapingScratch::kWalkMemos) {
      memos.emplace_back();
    } else {
      at = static_cast<std::size_t>(
          std::min_element(memos.begin(), memos.end(),
                           [](const WalkMemo& x, const WalkMemo& y) { return x.last_use < y.last_use; }) -
          memos.begin());
    }
    WalkMemo& m = memos[at];
    m.matches = fs.get_font_matches(as_attrs(attrs));
    m.family = attrs.family;
    m.weight = attrs.weight;
    m.style = attrs.style;
    m.stretch = attrs.stretch;
    m.scripts.assign(scripts.begin(), scripts.end());
    m.fonts.clear();
    m.progress.clear();
    m.ended = false;
    m.end_progress = {};
  }
  scratch.last_walk = at;
  memos[at].last_use = now;
  return memos[at];
}

// One run's view of its walk: font number k comes from the memo, and the
// walk is taken further only when the memo doesn't reach that far yet (a
// fresh walk yields the fonts already kept again, then the next ones).
struct RunWalk {
  FontSystem& fs;
  WalkMemo& memo;
  const AttrsOwned& attrs;
  std::span<const Script> scripts;
  std::string_view text;

  // nullptr once the walk has ended before font k.
  const Font* font(std::size_t k) { return k < memo.fonts.size() ? memo.fonts[k].get() : walk_to(k); }

  const Font* walk_to(std::size_t k) {
    if (memo.ended) return nullptr;
    const Attrs a = as_attrs(attrs);
    FallbackIter walk = prepare_fallback(fs, memo.matches, a.family, scripts, text, a.weight, a);
    for (std::size_t i = 0; i < memo.fonts.size(); ++i) walk.next();
    while (memo.fonts.size() <= k) {
      SharedFont next = walk.next();
      if (!next) {
        memo.ended = true;
        memo.end_progress = state_of(walk);
        return nullptr;
      }
      memo.fonts.push_back(std::move(next));
      memo.progress.push_back(state_of(walk));
    }
    return memo.fonts[k].get();
  }
};

// Scripts whose text the shaper never gathers into syllables.
bool shaped_per_character(Script s) {
  static constexpr Script kScripts[] = {
      Script::Han,    Script::Hiragana, Script::Katakana, script_from_icu(USCRIPT_BOPOMOFO), script_from_icu(USCRIPT_YI),
      Script::Arabic, Script::Hebrew,   Script::Cyrillic, Script::Greek, script_from_icu(USCRIPT_ARMENIAN),
      script_from_icu(USCRIPT_GEORGIAN), script_from_icu(USCRIPT_ETHIOPIC)};
  return std::find(std::begin(kScripts), std::end(kScripts), s) != std::end(kScripts);
}

// Whether a font lacking `c` can only give it as one glyph 0 of its own: a
// letter, digit or punctuation mark (no dash) of such a script or of none,
// that neither joins the character before it into one cluster, nor is
// invisible, nor is mirrored in right-to-left text.
bool plain_character(char32_t c, Script s) {
  if (s != Script::Common && !shaped_per_character(s)) return false;
  const auto cp = static_cast<UChar32>(c);
  switch (u_charType(cp)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_CONNECTOR_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
      break;
    default:
      return false;
  }
  return !u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND) && !u_hasBinaryProperty(cp, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) &&
         !u_isMirrored(cp);
}

// The script of `c` and whether it is plain, through the scratch's table.
const ShapingScratch::CharClass& char_class(ShapingScratch& scratch, char32_t c) {
  ShapingScratch::CharClass& e = scratch.char_classes[c & 0xFF];
  if (e.c != c) {
    e.c = c;
    e.script = script_of(c);
    e.plain = plain_character(c, e.script);
    e.lacking_font = nullptr;
  }
  return e;
}

// Whether `font` has no glyph for any character of `text` nor for any
// character of their canonical decompositions.
bool font_lacks_all(ShapingScratch& scratch, const Font& font, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, len] = decode_utf8(text, i);
    i += len;
    ShapingScratch::CharClass& e = scratch.char_classes[c & 0xFF];
    if (e.c == c && e.lacking_font == &font) continue;
    if (nominal_glyph(font, c) != 0) return false;
    const auto cp = static_cast<UChar32>(c);
    if (u_getIntPropertyValue(cp, UCHAR_DECOMPOSITION_TYPE) == U_DT_CANONICAL) {
      UErrorCode err = U_ZERO_ERROR;
      const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(err);
      icu::UnicodeString parts;
      if (U_FAILURE(err) || !nfd->getDecomposition(cp, parts)) return false;
      for (std::int32_t k = 0; k < parts.length();) {
        const UChar32 part = parts.char32At(k);
        k += U16_LENGTH(part);
        if (nominal_glyph(font, static_cast<char32_t>(part)) != 0) return false;
      }
    }
    if (e.c == c) e.lacking_font = &font;
  }
  return true;
}

void shape_run_advanced(std::vector<ShapeGlyph>& glyphs, FontSystem& fs, std::string_view line,
                        const AttrsList& attrs_list, std::size_t start, std::size_t end, bool span_rtl) {
  ShapingScratch& scratch = fs.shaping_scratch();
  std::vector<Script> scripts = std::move(scratch.run_scripts);
  scripts.clear();
  const std::string_view text = line.substr(start, end - start);
  bool ascii = true;
  for (unsigned char ch : text)
    if (ch >= 0x80) {
      ascii = false;
      break;
    }
  // Whether every character is plain (see `plain_character`), and the font
  // every one of them is already known to be lacking from, if any.
  bool plain = !ascii;
  const void* known_lacking = nullptr;
  if (!ascii) {
    bool first_char = true;
    for (std::size_t i = 0; i < text.size();) {
      const auto [c, len] = decode_utf8(text, i);
      i += len;
      const ShapingScratch::CharClass& cc = char_class(scratch, c);
      plain = plain && cc.plain;
      if (first_char) known_lacking = cc.lacking_font;
      else if (known_lacking != cc.lacking_font) known_lacking = nullptr;
      first_char = false;
      const Script s = cc.script;
      if (s == Script::Common || s == Script::Inherited || s == Script::Unknown || s == Script::Latin) continue;
      if (std::find(scripts.begin(), scripts.end(), s) == scripts.end()) scripts.push_back(s);
    }
  }
  if (scratch.trace_shape) {
    TLOG_TRACE(kShape, "      Run [{}]: '{}'", fmt::join(scripts, ", "), text);
  }

  const AttrsOwned& attrs = attrs_at(attrs_list, start);
  RunWalk walk{fs, walk_memo(fs, scratch, attrs, scripts), attrs, scripts, text};
  const Font* font = walk.font(0);
  if (!font) {
    warn_no_font(text);
    scratch.run_scripts = std::move(scripts);
    return;
  }
  const std::size_t first = glyphs.size();
  std::vector<std::size_t>& missing = scratch.missing;
  // The index of the last font the run took; none past the end of the walk.
  std::optional<std::size_t> last = 0;

  // A run of plain characters of some script that the first font lacks
  // altogether would come out of it as glyph 0 for every character, all
  // replaced by the second font's clusters when that font has them all:
  // shaping with the second font alone gives the same glyphs. Anything less
  // takes the whole walk below.
  bool shaped = false;
  if (plain && !scripts.empty()) {
    const Font* second = walk.font(1);
    if (second && (known_lacking == font || font_lacks_all(scratch, *font, text))) {
      shape_with_font(fs, glyphs, *second, line, attrs_list, start, end, span_rtl, missing);
      if (missing.empty()) {
        if (scratch.trace_shape) {
          TLOG_TRACE(kShape, "Evaluating fallback with font '{}'", face_name(fs, second->id()));
        }
        shaped = true;
        last = 1;
      } else {
        glyphs.resize(first);
      }
    }
  }

  if (!shaped) {
    shape_with_font(fs, glyphs, *font, line, attrs_list, start, end, span_rtl, missing);
    if (!missing.empty()) {
      std::vector<ShapeGlyph> fallback = std::move(scratch.fallback_glyphs);
      std::vector<std::size_t> fallback_missing = std::move(scratch.fallback_missing);
      for (std::size_t k = 1; !missing.empty(); ++k) {
        const Font* next = walk.font(k);
        if (!next) {
          last.reset();
          break;
        }
        last = k;
        if (scratch.trace_shape) {
          TLOG_TRACE(kShape, "Evaluating fallback with font '{}'", face_name(fs, next->id()));
        }
        fallback.clear();
        shape_with_font(fs, fallback, *next, line, attrs_list, start, end, span_rtl, fallback_missing);
        merge_fallback(glyphs, first, fallback, missing, fallback_missing);
      }
      fallback.clear();
      fallback_missing.clear();
      scratch.fallback_glyphs = std::move(fallback);
      scratch.fallback_missing = std::move(fallback_missing);
    }
  }
  if (scratch.debug_fallback) {
    const WalkState state = last ? walk.memo.progress[*last] : walk.memo.end_progress;
    log_fallback_outcome(state, fs, *walk.memo.matches, scripts, text);
  }
  scratch.run_scripts = std::move(scripts);
}

void shape_run_basic(std::vector<ShapeGlyph>& glyphs, FontSystem& fs, std::string_view line,
                     const AttrsList& attrs_list, std::size_t start, std::size_t end) {
  const std::string_view text = line.substr(start, end - start);
  const Attrs attrs = attrs_list.get_span(start);
  SharedFont font;
  {
    FallbackIter walk = prepare_fallback(fs, fs.get_font_matches(attrs), attrs.family, {}, {}, attrs.weight, attrs);
    font = walk.next();
  }
  if (!font) {
    warn_no_font(text);
    return;
  }
  const FontMetrics& m = font->metrics();
  const float scale = m.units_per_em == 0 ? 1.0F : 1.0F / static_cast<float>(m.units_per_em);
  const float ascent = m.ascent * scale;
  const float descent = -m.descent * scale;
  const std::size_t first = glyphs.size();
  bool any_missing = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, len] = decode_utf8(text, i);
    const std::size_t b = start + i;
    i += len;
    const AttrsOwned& a = attrs_at(attrs_list, b);
    ShapeGlyph g;
    g.glyph_id = nominal_glyph(*font, c);
    g.x_advance = static_cast<float>(hb_font_get_glyph_h_advance(font->hb_font(), g.glyph_id)) * scale +
                  letter_spacing(a);
    g.start = b;
    g.end = b + len;
    g.ascent = ascent;
    g.descent = descent;
    g.font_id = font->id();
    copy_attrs(g, a, *font);
    any_missing = any_missing || g.glyph_id == 0;
    glyphs.push_back(g);
  }
  if (!any_missing || attrs.family.kind != FamilyKind::Name) return;

  // One stand-by font for characters the named family lacks.
  Attrs standby_attrs;
  const FaceInfo* face = fs.db().face(font->id());
  standby_attrs.family = face && face->monospaced ? Family::monospace() : Family::sans_serif();
  standby_attrs.weight = attrs.weight;
  standby_attrs.style = attrs.style;
  standby_attrs.stretch = attrs.stretch;
  SharedFont standby;
  {
    FallbackIter walk = prepare_fallback(fs, fs.get_font_matches(standby_attrs), standby_attrs.family, {}, {},
                                         standby_attrs.weight, standby_attrs);
    standby = walk.next();
  }
  if (!standby) return;
  const FontMetrics& sm = standby->metrics();
  const float sscale = sm.units_per_em == 0 ? 1.0F : 1.0F / static_cast<float>(sm.units_per_em);
  for (std::size_t k = first; k < glyphs.size(); ++k) {
    ShapeGlyph& g = glyphs[k];
    if (g.glyph_id != 0) continue;
    const auto [c, len] = decode_utf8(line, g.start);
    const std::uint16_t gid = nominal_glyph(*standby, c);
    if (gid == 0) continue;
    const AttrsOwned& a = attrs_at(attrs_list, g.start);
    g.glyph_id = gid;
    g.font_id = standby->id();
    g.ascent = sm.ascent * sscale;
    g.descent = -sm.descent * sscale;
    g.x_advance = static_cast<float>(hb_font_get_glyph_h_advance(standby->hb_font(), gid)) * sscale + letter_spacing(a);
    g.cache_key_flags = glyph_flags(a, *standby);
  }
}

}  // namespace

void shape_run(Shaping shaping, std::vector<ShapeGlyph>& glyphs, FontSystem& font_system, std::string_view line,
               const AttrsList& attrs_list, std::size_t start, std::size_t end, bool span_rtl) {
  if (shaping == Shaping::Advanced) {
    shape_run_advanced(glyphs, font_system, line, attrs_list, start, end, span_rtl);
  } else {
    shape_run_basic(glyphs, font_system, line, attrs_list, start, end);
  }
}

}  // namespace quillery
