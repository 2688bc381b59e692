#pragma once
// How a text asks to be laid out and drawn: its font, size, line height,
// bounds, alignment, shaping, wrapping and ellipsis.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/core/color.h"
#include "toolkit/core/font.h"
#include "toolkit/core/geometry.h"
#include "toolkit/core/padding.h"

namespace toolkit {

// A font: a family, a weight index 0..8 (weight 100 × (index + 1)), a
// stretch index 0..8 (4 normal) and a style (0 normal, 1 italic, 2 oblique).
struct Font {
  Family family = Family::sans_serif();
  std::uint8_t weight = 3;
  std::uint8_t stretch = 4;
  std::uint8_t style = 0;

  static constexpr Font with_family(Family f) { return Font{f}; }
  static Font with_name(std::string_view name) { return Font{Family::named(name)}; }
  static constexpr Font monospace() { return Font{Family::monospace()}; }

  friend constexpr bool operator==(const Font&, const Font&) = default;
};

inline constexpr std::uint8_t weight_normal = 3;
inline constexpr std::uint8_t weight_bold = 6;

// A line height: a factor of the font size, or pixels.
struct LineHeight {
  enum class Kind : std::uint8_t { Relative, Absolute };
  Kind kind = Kind::Relative;
  float value = 1.3f;

  static constexpr LineHeight relative(float factor) { return {Kind::Relative, factor}; }
  static constexpr LineHeight absolute(float pixels) { return {Kind::Absolute, pixels}; }
  constexpr float to_absolute(float font_size) const { return kind == Kind::Absolute ? value : value * font_size; }

  friend constexpr bool operator==(const LineHeight&, const LineHeight&) = default;
};

// Horizontal alignment: 0 default, 1 left, 2 center, 3 right, 4 justified.
namespace halign {
inline constexpr std::uint8_t default_ = 0, left = 1, center = 2, right = 3, justified = 4;
}
// Vertical alignment: 0 top, 1 center, 2 bottom.
namespace valign {
inline constexpr std::uint8_t top = 0, center = 1, bottom = 2;
}
// Shaping: 0 automatic (advanced as soon as the text leaves ASCII), 1 basic, 2 advanced.
namespace shaping_mode {
inline constexpr std::uint8_t automatic = 0, basic = 1, advanced = 2;
}
// Wrapping: 0 none, 1 word, 2 glyph, 3 word or glyph.
namespace wrap_mode {
inline constexpr std::uint8_t none = 0, word = 1, glyph = 2, word_or_glyph = 3;
}

// A text description. `Content` is a borrowed `std::string_view` for
// layout and an owned `std::string` for what is handed to the renderer.
template <typename Content>
struct BasicText {
  Content content{};
  Size bounds;  // the box the text is laid out in
  float size = 16;
  LineHeight line_height;
  Font font;
  std::uint8_t horizontal_alignment = halign::default_;
  std::uint8_t vertical_alignment = valign::top;
  std::uint8_t shaping = shaping_mode::automatic;
  std::uint8_t wrapping = wrap_mode::word;
  std::uint8_t ellipsis = 0;  // 0 none, else the engine's ellipsis mode
  bool hint = false;          // carried for the renderers; layout ignores it
  float hint_scale = 1;
};

using Text = BasicText<std::string_view>;

// A styled piece of a rich text; what it leaves unset comes from the text.
struct Span {
  std::string_view text;
  std::optional<float> size;
  std::optional<LineHeight> line_height;
  std::optional<Font> font;
  std::optional<Color> color;
  Padding padding;  // the left and right amounts pad the span's start and end
};

using OwnedText = BasicText<std::string>;

}  // namespace toolkit
