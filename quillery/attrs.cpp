/*
 * Implements attribute equality, the conversions between borrowed Attrs and owned AttrsOwned, the
 * span editing of AttrsList, and the debug formatting used in log lines. AttrsList stores every
 * attribute set as AttrsOwned, both in defaults_ and in the spans_ range map. It converts back to
 * borrowing Attrs on each read, so what get_span and defaults return stays valid only while the
 * list lives. split_off and append_joined are the two halves of cutting and joining lines. The
 * first moves spans past a byte offset into a new list rebased to 0; the second shifts a list's
 * spans by the receiving line's length.
 */
#include "quillery/attrs.h"

#include <cmath>
#include <vector>

namespace quillery {
namespace {

// Floats compare as floats, except that two NaNs count as equal.
bool float_eq(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Two absent spacings are equal, and one absent with one present are not. Otherwise the em values
// compare through float_eq, so two NaN spacings match.
bool spacing_eq(const std::optional<LetterSpacing>& a, const std::optional<LetterSpacing>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || float_eq(a->em, b->em);
}

// Both edges compare through float_eq, so a NaN edge still equals itself.
bool padding_eq(const SpanPadding& a, const SpanPadding& b) {
  return float_eq(a.start, b.start) && float_eq(a.end, b.end);
}

// Serves both Attrs and AttrsOwned, whose twelve fields share names. The family comparison
// resolves to Family's or FamilyOwned's operator, and the latter goes through as_family, so names
// compare by text, not by pointer. A field added to either struct is ignored by equality until it
// is added here.
template <typename A>
bool fields_eq(const A& a, const A& b) {
  return a.color_opt == b.color_opt && a.family == b.family && a.stretch == b.stretch && a.style == b.style &&
         a.weight == b.weight && a.metadata == b.metadata && a.cache_key_flags == b.cache_key_flags &&
         a.metrics_opt == b.metrics_opt && spacing_eq(a.letter_spacing_opt, b.letter_spacing_opt) &&
         a.font_features == b.font_features && a.text_decoration == b.text_decoration &&
         padding_eq(a.padding, b.padding);
}

}  // namespace

bool operator==(const Attrs& a, const Attrs& b) { return fields_eq(a, b); }
bool operator==(const AttrsOwned& a, const AttrsOwned& b) { return fields_eq(a, b); }

// Only the four font-selection fields count, so colour, metadata, features, metrics, decoration
// and padding may differ. Named families compare by text, so two buffers holding the same name are
// compatible.
bool compatible(const Attrs& a, const Attrs& b) {
  return a.family == b.family && a.stretch == b.stretch && a.style == b.style && a.weight == b.weight;
}

// Only a Name copies its text into a new shared string. Generic kinds leave name null, which
// as_family never reads unless kind is Name.
FamilyOwned FamilyOwned::from(const Family& f) {
  FamilyOwned out;
  out.kind = f.kind;
  if (f.kind == FamilyKind::Name) out.name = std::make_shared<const std::string>(f.name);
  return out;
}

// Positional aggregate initialisation: the argument order must follow the declaration order of
// AttrsOwned's fields.
AttrsOwned own_attrs(const Attrs& a) {
  return AttrsOwned{a.color_opt,         FamilyOwned::from(a.family), a.stretch,     a.style,
                    a.weight,            a.metadata,                  a.cache_key_flags, a.metrics_opt,
                    a.letter_spacing_opt, a.font_features,            a.text_decoration, a.padding};
}

// The returned family's name views the string held by o.family, so the result must not outlive o.
// The argument order must follow the declaration order of Attrs.
Attrs as_attrs(const AttrsOwned& o) {
  return Attrs{o.color_opt,          o.family.as_family(), o.stretch,         o.style,
               o.weight,             o.metadata,           o.cache_key_flags, o.metrics_opt,
               o.letter_spacing_opt, o.font_features,      o.text_decoration, o.padding};
}

AttrsList::AttrsList(const Attrs& defaults) : defaults_(own_attrs(defaults)) {}

// spans_.get yields the stored span holding index, or null, in which case the defaults answer.
// Either way the result borrows from this list.
Attrs AttrsList::get_span(std::size_t index) const {
  if (const AttrsOwned* a = spans_.get(index)) return as_attrs(*a);
  return as_attrs(defaults_);
}

// A range whose start is at or past its end is dropped, for example {5,5} or {7,3). Otherwise the
// attributes are converted to owned form before storage.
void AttrsList::add_span(ByteRange range, const Attrs& attrs) {
  if (range.start >= range.end) return;
  spans_.insert(range.start, range.end, own_attrs(attrs));
}

void AttrsList::insert_owned(ByteRange range, AttrsOwned attrs) {
  if (range.start >= range.end) return;
  spans_.insert(range.start, range.end, std::move(attrs));
}

AttrsList& AttrsList::reset(const Attrs& defaults) {
  defaults_ = own_attrs(defaults);
  spans_.clear();
  return *this;
}

// Spans ending at or before index stay untouched. Example with index 5: a span [6,9) moves to the
// tail as [1,4). A span [3,8) straddles, so the tail receives [0,3) and this list keeps [3,5).
AttrsList AttrsList::split_off(std::size_t index) {
  AttrsList tail(defaults_);
  struct Collected {
    ByteRange range;
    bool straddles;
  };
  // Ranges are collected first so that spans_ is not modified while it is being iterated.
  std::vector<Collected> collected;
  for (const auto& [range, attrs] : spans_) {
    if (range.end > index) collected.push_back({range, range.start < index});
  }
  for (const auto& c : collected) {
    // Each span is looked up again by its start, copied, and removed before reinsertion.
    auto found = spans_.find_start(c.range.start);
    if (!found) fatal("attrs span not found");
    AttrsOwned attrs = *found->second;
    const ByteRange r = found->first;
    spans_.remove(r.start, r.end);
    if (c.straddles) {
      // Both halves need the attributes, so the tail gets a copy and this list takes the moved
      // value.
      tail.insert_owned({0, r.end - index}, attrs);
      insert_owned({r.start, index}, std::move(attrs));
    } else {
      tail.insert_owned({r.start - index, r.end - index}, std::move(attrs));
    }
  }
  return tail;
}

void AttrsList::append_joined(const AttrsList& joined, std::size_t receiving_len, std::size_t joined_len) {
  // Different defaults are laid over the whole joined text as a span, so that text keeps its own
  // look on this line. This step is skipped when joined_len is 0.
  if (!(joined.defaults_ == defaults_) && joined_len > 0) {
    insert_owned({receiving_len, receiving_len + joined_len}, joined.defaults_);
  }
  // Each joined span is shifted by receiving_len: with receiving_len 4, a span [0,2) becomes
  // [4,6). These spans are inserted after the defaults span.
  for (const auto& [range, attrs] : joined.spans_) {
    insert_owned({receiving_len + range.start, receiving_len + range.end}, attrs);
  }
}

bool operator==(const AttrsList& a, const AttrsList& b) {
  // Defaults and span counts are checked first, so the paired walk below can advance ia without an
  // end check of its own.
  if (!(a.defaults_ == b.defaults_) || a.spans_.size() != b.spans_.size()) return false;
  auto ia = a.spans_.begin();
  for (auto ib = b.spans_.begin(); ib != b.spans_.end(); ++ia, ++ib) {
    const auto& [ra, va] = *ia;
    const auto& [rb, vb] = *ib;
    if (!(ra == rb) || !(va == vb)) return false;
  }
  return true;
}

}  // namespace quillery

namespace {

// A value outside the enumerators, such as one made by a cast, falls through the switch to "?".
std::string_view kind_name(quillery::FamilyKind k) {
  switch (k) {
    case quillery::FamilyKind::Name: return "Name";
    case quillery::FamilyKind::Serif: return "Serif";
    case quillery::FamilyKind::SansSerif: return "SansSerif";
    case quillery::FamilyKind::Cursive: return "Cursive";
    case quillery::FamilyKind::Fantasy: return "Fantasy";
    case quillery::FamilyKind::Monospace: return "Monospace";
  }
  return "?";
}

std::string_view style_name(quillery::Style s) {
  switch (s) {
    case quillery::Style::Normal: return "Normal";
    case quillery::Style::Italic: return "Italic";
    case quillery::Style::Oblique: return "Oblique";
  }
  return "?";
}

// Indexes by the enum's numeric value, so the table must follow the enum order. Values past the
// table print "?".
std::string_view stretch_name(quillery::Stretch s) {
  static constexpr std::string_view names[] = {"UltraCondensed", "ExtraCondensed", "Condensed",
                                               "SemiCondensed",  "Normal",         "SemiExpanded",
                                               "Expanded",       "ExtraExpanded",  "UltraExpanded"};
  const auto i = static_cast<std::size_t>(s);
  return i < std::size(names) ? names[i] : "?";
}

template <typename T, typename F>
std::string opt_text(const std::optional<T>& v, F&& show) {
  // Present values render as Some(...) through show, and absent ones as None.
  return v ? fmt::format("Some({})", show(*v)) : std::string("None");
}

}  // namespace

fmt::format_context::iterator fmt::formatter<quillery::Family>::format(const quillery::Family& f,
                                                                      fmt::format_context& ctx) const {
  if (f.kind == quillery::FamilyKind::Name) return fmt::format_to(ctx.out(), "Name(\"{}\")", f.name);
  return fmt::format_to(ctx.out(), "{}", kind_name(f.kind));
}

fmt::format_context::iterator fmt::formatter<quillery::CacheKeyFlags>::format(quillery::CacheKeyFlags f,
                                                                             fmt::format_context& ctx) const {
  using quillery::CacheKeyFlags;
  std::string out;
  auto add = [&](std::string_view s) {
    if (!out.empty()) out += " | ";
    out += s;
  };
  // Known flags are named in bit order and then cleared from rest, and any remaining bits print as
  // one hex number. So bits 0x9 give "FAKE_ITALIC | 0x8", and 0 gives "(empty)".
  std::uint32_t rest = f.bits;
  if (f.contains(CacheKeyFlags::FAKE_ITALIC)) add("FAKE_ITALIC");
  if (f.contains(CacheKeyFlags::DISABLE_HINTING)) add("DISABLE_HINTING");
  if (f.contains(CacheKeyFlags::PIXEL_FONT)) add("PIXEL_FONT");
  rest &= ~(CacheKeyFlags::FAKE_ITALIC | CacheKeyFlags::DISABLE_HINTING | CacheKeyFlags::PIXEL_FONT).bits;
  if (rest != 0) add(fmt::format("0x{:x}", rest));
  if (out.empty()) out = "(empty)";
  return fmt::format_to(ctx.out(), "{}", out);
}

fmt::format_context::iterator fmt::formatter<quillery::Attrs>::format(const quillery::Attrs& a,
                                                                     fmt::format_context& ctx) const {
  std::string features;
  // Features join as tag=value in list order, for example "liga=1, kern=0". Repeated tags from
  // several set calls all appear.
  for (const auto& f : a.font_features.features) {
    if (!features.empty()) features += ", ";
    features += fmt::format("{}={}", f.tag.text(), f.value);
  }
  const auto& d = a.text_decoration;
  // Colours print as eight hex digits of the packed value, alpha first.
  auto color = [](quillery::Color c) { return fmt::format("#{:08x}", c.value); };
  // Doubled braces print literally. underline is cast to int, so it prints as its number.
  return fmt::format_to(
      ctx.out(),
      "Attrs {{ color_opt: {}, family: {}, stretch: {}, style: {}, weight: {}, metadata: {}, cache_key_flags: {}, "
      "metrics_opt: {}, letter_spacing_opt: {}, font_features: [{}], text_decoration: {{ underline: {}, "
      "strikethrough: {}, overline: {} }}, padding: {{ start: {}, end: {} }} }}",
      opt_text(a.color_opt, color), a.family, stretch_name(a.stretch), style_name(a.style), a.weight.value,
      a.metadata, a.cache_key_flags,
      opt_text(a.metrics_opt,
               [](quillery::CacheMetrics m) { return fmt::format("{} / {}", m.font_size(), m.line_height()); }),
      opt_text(a.letter_spacing_opt, [](quillery::LetterSpacing l) { return fmt::format("{}", l.em); }), features,
      static_cast<int>(d.underline), d.strikethrough, d.overline, a.padding.start, a.padding.end);
}
