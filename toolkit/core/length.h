#pragma once
// How a widget asks for room along one axis, and how it sits in the room it gets.
#include <cstdint>

namespace toolkit {

struct Length {
  enum class Kind : std::uint8_t { Fill, Shrink, Fixed };

  Kind kind = Kind::Shrink;
  std::uint16_t portion = 1;  // for Fill: the share of the free room
  float pixels = 0;           // for Fixed

  constexpr Length() = default;
  // A number is a fixed length in logical pixels.
  constexpr Length(float px) : kind(Kind::Fixed), pixels(px) {}

  static constexpr Length fill() { return fill_portion(1); }
  static constexpr Length fill_portion(std::uint16_t n) {
    Length l;
    l.kind = Kind::Fill;
    l.portion = n;
    return l;
  }
  static constexpr Length shrink() { return Length(); }
  static constexpr Length fixed(float px) { return Length(px); }

  constexpr bool is_fill() const { return kind == Kind::Fill; }
  // The share of free room this length takes: 0 unless it fills.
  constexpr std::uint16_t fill_factor() const { return kind == Kind::Fill ? portion : 0; }
  // A fixed length becomes shrink; fill and shrink stay.
  constexpr Length fluid() const { return kind == Kind::Fixed ? shrink() : *this; }
  // What a container that holds a child of length `child` asks for: a shrinking
  // container fills when its child fills.
  constexpr Length enclose(Length child) const {
    return kind == Kind::Shrink && child.is_fill() ? child : *this;
  }

  friend constexpr bool operator==(const Length&, const Length&) = default;
};

inline constexpr Length Fill = Length::fill();
inline constexpr Length Shrink = Length::shrink();

enum class Alignment : std::uint8_t { Start, Center, End };

// Where a part of size `inner` sits inside `outer`, as an offset from its start.
constexpr float align_offset(Alignment a, float outer, float inner) {
  switch (a) {
    case Alignment::Start: return 0;
    case Alignment::Center: return (outer - inner) / 2;
    case Alignment::End: return outer - inner;
  }
  return 0;
}

}  // namespace toolkit
