/*
 * Plain value types for 2D geometry in float logical pixels: Vector is a displacement, Point a
 * position, Size an extent and Rectangle an origin plus a size. Subtracting two points gives a
 * vector, and points and rectangles move by vectors. Moving a rectangle never changes its size.
 * Size and Rectangle also offer infinite values, for limits that do not bound anything.
 */
#pragma once
// Points, vectors, sizes and rectangles in logical pixels (32-bit floats).
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace toolkit {

struct Vector {
  float x = 0;
  float y = 0;

  friend constexpr Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vector operator*(Vector a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr bool operator==(Vector, Vector) = default;
};

struct Point {
  float x = 0;
  float y = 0;

  friend constexpr Point operator+(Point p, Vector v) { return {p.x + v.x, p.y + v.y}; }
  friend constexpr Point operator-(Point p, Vector v) { return {p.x - v.x, p.y - v.y}; }
  friend constexpr Vector operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr bool operator==(Point, Point) = default;
};

struct Size {
  float width = 0;
  float height = 0;

  // Both extents are positive infinity, so taking min against it returns the other size unchanged.
  static constexpr Size infinite() {
    return {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  }
  // Clamps each axis on its own: {100, 50}.min({80, 70}) gives {80, 50}, a size neither input had.
  constexpr Size min(Size o) const { return {std::min(width, o.width), std::min(height, o.height)}; }
  constexpr Size max(Size o) const { return {std::max(width, o.width), std::max(height, o.height)}; }
  friend constexpr Size operator+(Size a, Size b) { return {a.width + b.width, a.height + b.height}; }
  friend constexpr Size operator-(Size a, Size b) { return {a.width - b.width, a.height - b.height}; }
  friend constexpr Size operator*(Size a, float s) { return {a.width * s, a.height * s}; }
  friend constexpr bool operator==(Size, Size) = default;
};

struct Rectangle {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  static constexpr Rectangle with_size(Size s) { return {0, 0, s.width, s.height}; }
  static constexpr Rectangle at(Point p, Size s) { return {p.x, p.y, s.width, s.height}; }
  static constexpr Rectangle infinite() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {-inf, -inf, inf, inf};
  }

  constexpr Point position() const { return {x, y}; }
  constexpr Size size() const { return {width, height}; }
  // Example: {10, 20, 100, 40} has its centre at {60, 40}.
  constexpr Point center() const { return {x + width / 2, y + height / 2}; }
  constexpr float area() const { return width * height; }

  // Half-open on the far edges, so that side by side rectangles never both hold a point.
  constexpr bool contains(Point p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }

  // The common part, or nothing when the two don't overlap by a positive area.
  std::optional<Rectangle> intersection(const Rectangle& o) const;
  bool intersects(const Rectangle& o) const { return intersection(o).has_value(); }
  // The smallest rectangle holding both.
  Rectangle union_with(const Rectangle& o) const;
  // Grown by `amount` on every side.
  constexpr Rectangle expand(float amount) const {
    // Example: {10, 10, 20, 20}.expand(5) gives {5, 5, 30, 30}. A negative amount shrinks the
    // rectangle, and past half its size leaves a negative width or height.
    return {x - amount, y - amount, width + 2 * amount, height + 2 * amount};
  }
  // Edges rounded outward to whole pixels.
  Rectangle snap_out() const;

  // Only the origin moves, so the width and height stay as they were.
  friend constexpr Rectangle operator+(Rectangle r, Vector v) { return {r.x + v.x, r.y + v.y, r.width, r.height}; }
  friend constexpr Rectangle operator-(Rectangle r, Vector v) { return {r.x - v.x, r.y - v.y, r.width, r.height}; }
  friend constexpr bool operator==(const Rectangle&, const Rectangle&) = default;
};

}  // namespace toolkit
