#pragma once
// Text attributes: what a stretch of text looks like (family, weight, style,
// stretch, colour, features, spacing, size override, decoration, padding,
// glyph-cache flags and a caller's tag), in a borrowed form (`Attrs`) that
// callers build and an owned form (`AttrsOwned`) that lists store, plus the
// per-line list `AttrsList` that maps byte ranges of one line to attributes
// over a set of defaults.
#include <fmt/format.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillery/range_map.h"

namespace quillery {

// A packed colour: alpha in the highest byte, then red, green and blue. The
// engine never interprets it; it only copies it into glyphs and decorations.
struct Color {
  std::uint32_t value = 0;

  static constexpr Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return Color{(std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b};
  }
  static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return rgba(r, g, b, 0xFF); }
  constexpr std::uint8_t r() const { return static_cast<std::uint8_t>(value >> 16); }
  constexpr std::uint8_t g() const { return static_cast<std::uint8_t>(value >> 8); }
  constexpr std::uint8_t b() const { return static_cast<std::uint8_t>(value); }
  constexpr std::uint8_t a() const { return static_cast<std::uint8_t>(value >> 24); }
  friend constexpr bool operator==(Color, Color) = default;
};

// The kind of a requested family: a family name, or one of the five generic
// families, in this order.
enum class FamilyKind : std::uint8_t { Name, Serif, SansSerif, Cursive, Fantasy, Monospace };

// A requested font family. A `Name` borrows its text from the caller.
struct Family {
  FamilyKind kind = FamilyKind::SansSerif;
  std::string_view name;  // only for FamilyKind::Name

  static constexpr Family named(std::string_view n) { return Family{FamilyKind::Name, n}; }
  static constexpr Family serif() { return Family{FamilyKind::Serif, {}}; }
  static constexpr Family sans_serif() { return Family{FamilyKind::SansSerif, {}}; }
  static constexpr Family cursive() { return Family{FamilyKind::Cursive, {}}; }
  static constexpr Family fantasy() { return Family{FamilyKind::Fantasy, {}}; }
  static constexpr Family monospace() { return Family{FamilyKind::Monospace, {}}; }

  // The same generic family, or two names equal byte for byte; a name never
  // equals a generic family.
  friend constexpr bool operator==(const Family& a, const Family& b) {
    return a.kind == b.kind && (a.kind != FamilyKind::Name || a.name == b.name);
  }
};

// A font weight on the CSS scale; 400 is normal.
struct Weight {
  std::uint16_t value = 400;

  static const Weight THIN, EXTRA_LIGHT, LIGHT, NORMAL, MEDIUM, SEMIBOLD, BOLD, EXTRA_BOLD, BLACK;
  friend constexpr auto operator<=>(Weight, Weight) = default;
};
inline constexpr Weight Weight::THIN{100};
inline constexpr Weight Weight::EXTRA_LIGHT{200};
inline constexpr Weight Weight::LIGHT{300};
inline constexpr Weight Weight::NORMAL{400};
inline constexpr Weight Weight::MEDIUM{500};
inline constexpr Weight Weight::SEMIBOLD{600};
inline constexpr Weight Weight::BOLD{700};
inline constexpr Weight Weight::EXTRA_BOLD{800};
inline constexpr Weight Weight::BLACK{900};

enum class Style : std::uint8_t { Normal = 0, Italic = 1, Oblique = 2 };

enum class Stretch : std::uint8_t {
  UltraCondensed = 0,
  ExtraCondensed = 1,
  Condensed = 2,
  SemiCondensed = 3,
  Normal = 4,
  SemiExpanded = 5,
  Expanded = 6,
  ExtraExpanded = 7,
  UltraExpanded = 8,
};

// The stretch as the number 1 (ultra-condensed) to 9 (ultra-expanded) that
// font tables and the face-cache file use; 5 is normal.
constexpr std::uint16_t stretch_number(Stretch s) { return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s) + 1); }
// The stretch of a number 1 to 9; anything else is nothing.
constexpr std::optional<Stretch> stretch_from_number(unsigned n) {
  if (n < 1 || n > 9) return std::nullopt;
  return static_cast<Stretch>(n - 1);
}

// Flags carried into every glyph and from there into its glyph-cache key.
struct CacheKeyFlags {
  std::uint32_t bits = 0;

  static const CacheKeyFlags NONE, FAKE_ITALIC, DISABLE_HINTING, PIXEL_FONT;
  constexpr bool contains(CacheKeyFlags f) const { return (bits & f.bits) == f.bits; }
  constexpr bool empty() const { return bits == 0; }
  friend constexpr CacheKeyFlags operator|(CacheKeyFlags a, CacheKeyFlags b) { return {a.bits | b.bits}; }
  friend constexpr CacheKeyFlags operator&(CacheKeyFlags a, CacheKeyFlags b) { return {a.bits & b.bits}; }
  constexpr CacheKeyFlags& operator|=(CacheKeyFlags o) { bits |= o.bits; return *this; }
  friend constexpr bool operator==(CacheKeyFlags, CacheKeyFlags) = default;
};
inline constexpr CacheKeyFlags CacheKeyFlags::NONE{0};
inline constexpr CacheKeyFlags CacheKeyFlags::FAKE_ITALIC{0x1};       // slant synthesised on an upright face
inline constexpr CacheKeyFlags CacheKeyFlags::DISABLE_HINTING{0x2};
inline constexpr CacheKeyFlags CacheKeyFlags::PIXEL_FONT{0x4};

// A font size and line height kept as raw f32 bits, so the pair hashes and
// compares exactly.
struct CacheMetrics {
  std::uint32_t font_size_bits = 0;
  std::uint32_t line_height_bits = 0;

  static CacheMetrics from(float font_size, float line_height) {
    return {std::bit_cast<std::uint32_t>(font_size), std::bit_cast<std::uint32_t>(line_height)};
  }
  float font_size() const { return std::bit_cast<float>(font_size_bits); }
  float line_height() const { return std::bit_cast<float>(line_height_bits); }
  friend constexpr bool operator==(CacheMetrics, CacheMetrics) = default;
};

// Extra horizontal advance given to every glyph, in em.
struct LetterSpacing {
  float em = 0.0F;
};

// An OpenType feature tag such as "liga".
struct FeatureTag {
  std::array<char, 4> bytes{' ', ' ', ' ', ' '};

  static constexpr FeatureTag of(const char (&s)[5]) { return FeatureTag{{s[0], s[1], s[2], s[3]}}; }
  std::string_view text() const { return {bytes.data(), bytes.size()}; }
  friend constexpr bool operator==(const FeatureTag&, const FeatureTag&) = default;
};

struct Feature {
  FeatureTag tag;
  std::uint32_t value = 1;
  friend constexpr bool operator==(const Feature&, const Feature&) = default;
};

// The OpenType features requested for a text, in the caller's order.
struct FontFeatures {
  std::vector<Feature> features;

  void set(FeatureTag tag, std::uint32_t value) { features.push_back({tag, value}); }
  void enable(FeatureTag tag) { set(tag, 1); }
  void disable(FeatureTag tag) { set(tag, 0); }
  friend bool operator==(const FontFeatures&, const FontFeatures&) = default;
};

enum class UnderlineStyle : std::uint8_t { None = 0, Single = 1, Double = 2 };

// Lines drawn with the text.
struct TextDecoration {
  UnderlineStyle underline = UnderlineStyle::None;
  std::optional<Color> underline_color_opt;
  bool strikethrough = false;
  std::optional<Color> strikethrough_color_opt;
  bool overline = false;
  std::optional<Color> overline_color_opt;

  bool has_decoration() const { return underline != UnderlineStyle::None || strikethrough || overline; }
  friend bool operator==(const TextDecoration&, const TextDecoration&) = default;
};

// Extra space in pixels before the first and after the last byte of a
// stretch of text; 0 means none.
struct SpanPadding {
  float start = 0.0F;
  float end = 0.0F;
};

// Borrowed attributes: what callers build and the engine hands around. A
// named family borrows its text, so an `Attrs` must not outlive the string it
// names. The defaults are: no colour, SansSerif, normal stretch, style and
// weight, metadata 0, no flags, no metrics, no letter spacing, no features,
// no decoration and zero padding.
struct Attrs {
  std::optional<Color> color_opt;
  Family family = Family::sans_serif();
  Stretch stretch = Stretch::Normal;
  Style style = Style::Normal;
  Weight weight = Weight::NORMAL;
  std::size_t metadata = 0;  // the caller's tag, copied into every glyph
  CacheKeyFlags cache_key_flags;
  std::optional<CacheMetrics> metrics_opt;  // overrides the buffer's metrics
  std::optional<LetterSpacing> letter_spacing_opt;
  FontFeatures font_features;
  TextDecoration text_decoration;
  SpanPadding padding;

  // All twelve fields equal; optional values equal when both absent or both
  // equal; metrics by their bits; floats as floats except that two NaNs
  // count as equal.
  friend bool operator==(const Attrs& a, const Attrs& b);
};

// Attributes that select the same fonts: equal family, stretch, style and
// weight. Text with compatible attributes can be shaped in one run.
bool compatible(const Attrs& a, const Attrs& b);

// An owned family: a name is kept in an immutable shared string that is
// cheap to copy.
struct FamilyOwned {
  FamilyKind kind = FamilyKind::SansSerif;
  std::shared_ptr<const std::string> name;  // only for FamilyKind::Name

  static FamilyOwned from(const Family& f);
  Family as_family() const { return kind == FamilyKind::Name ? Family{kind, *name} : Family{kind, {}}; }
  friend bool operator==(const FamilyOwned& a, const FamilyOwned& b) { return a.as_family() == b.as_family(); }
};

// The stored form of `Attrs`: the same twelve fields, owning its family name.
struct AttrsOwned {
  std::optional<Color> color_opt;
  FamilyOwned family;
  Stretch stretch = Stretch::Normal;
  Style style = Style::Normal;
  Weight weight = Weight::NORMAL;
  std::size_t metadata = 0;
  CacheKeyFlags cache_key_flags;
  std::optional<CacheMetrics> metrics_opt;
  std::optional<LetterSpacing> letter_spacing_opt;
  FontFeatures font_features;
  TextDecoration text_decoration;
  SpanPadding padding;

  friend bool operator==(const AttrsOwned& a, const AttrsOwned& b);
};

// Duplicates the name and the feature list.
AttrsOwned own_attrs(const Attrs& attrs);
// Borrows the name from `owned` and duplicates the feature list.
Attrs as_attrs(const AttrsOwned& owned);

using ByteRange = Range<std::size_t>;

// The attributes of one line: byte ranges of the line's UTF-8 text mapped to
// attributes, over defaults that cover every byte no range covers. Offsets
// are not checked against the text or its character boundaries.
class AttrsList {
 public:
  explicit AttrsList(const Attrs& defaults);

  // The defaults, borrowing from this list.
  Attrs defaults() const { return as_attrs(defaults_); }
  const AttrsOwned& defaults_owned() const { return defaults_; }
  // The spans in order of their start.
  const RangeMap<std::size_t, AttrsOwned>& spans() const { return spans_; }

  // The attributes in force at byte `index`: those of the span that holds it
  // (a span's end is not part of it), else the defaults. Borrows from this
  // list.
  Attrs get_span(std::size_t index) const;

  // Stores `attrs` over [start, end); an empty range is ignored.
  void add_span(ByteRange range, const Attrs& attrs);

  // New defaults, no spans.
  AttrsList& reset(const Attrs& defaults);

  // Moves everything from byte `index` on into a new list whose offsets start
  // at 0, and returns it; this list keeps what lies before. Both keep the
  // same defaults.
  AttrsList split_off(std::size_t index);

  // The attribute step of joining a line onto this one: `joined` is the list
  // of the line joined on, `receiving_len` this line's text length before the
  // join and `joined_len` the joined text's length. Where `joined`'s defaults
  // differ they are laid over the joined text first; its spans follow.
  void append_joined(const AttrsList& joined, std::size_t receiving_len, std::size_t joined_len);

  friend bool operator==(const AttrsList& a, const AttrsList& b);

 private:
  explicit AttrsList(AttrsOwned defaults) : defaults_(std::move(defaults)) {}
  void insert_owned(ByteRange range, AttrsOwned attrs);

  AttrsOwned defaults_;
  RangeMap<std::size_t, AttrsOwned> spans_;
};

}  // namespace quillery

// Debug forms, used in log lines.
template <>
struct fmt::formatter<quillery::Family> : fmt::formatter<std::string_view> {
  fmt::format_context::iterator format(const quillery::Family& f, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<quillery::CacheKeyFlags> : fmt::formatter<std::string_view> {
  fmt::format_context::iterator format(quillery::CacheKeyFlags f, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<quillery::Attrs> : fmt::formatter<std::string_view> {
  fmt::format_context::iterator format(const quillery::Attrs& a, fmt::format_context& ctx) const;
};
