#pragma once
// Layout: the room a parent offers (limits), the laid-out boxes (nodes) and
// their absolute positions while drawing and handling events (layouts).
#include <span>
#include <vector>

#include "toolkit/core/geometry.h"
#include "toolkit/core/length.h"
#include "toolkit/core/padding.h"

namespace toolkit {

// The smallest and largest size a widget may take.
class Limits {
 public:
  constexpr Limits(Size min, Size max) : min_(min), max_(max) {}
  static constexpr Limits none() { return Limits({0, 0}, Size::infinite()); }
  static constexpr Limits exact(Size s) { return Limits(s, s); }

  constexpr Size min() const { return min_; }
  constexpr Size max() const { return max_; }

  // A fixed length pins the axis; fill and shrink leave it as it is.
  Limits width(Length length) const;
  Limits height(Length length) const;
  Limits min_width(float w) const;
  Limits max_width(float w) const;
  Limits min_height(float h) const;
  Limits max_height(float h) const;
  // Takes `s` off both bounds (never below 0), for padding.
  Limits shrink(Size s) const;
  // The same bounds with no minimum.
  Limits loose() const { return Limits({0, 0}, max_); }

  // The size a widget of these lengths takes, given the size of its content:
  // fill takes the maximum (the content's size when the maximum is unbounded),
  // shrink the content's size, fixed its pixels, each kept within the limits.
  Size resolve(Length width, Length height, Size intrinsic) const;

 private:
  Size min_;
  Size max_;
};

// A laid-out widget: its bounds, with the position relative to its parent,
// and the nodes of its children.
struct Node {
  Rectangle bounds;
  std::vector<Node> children;

  Node() = default;
  explicit Node(Size size) : bounds(Rectangle::with_size(size)) {}
  Node(Size size, std::vector<Node> kids) : bounds(Rectangle::with_size(size)), children(std::move(kids)) {}

  Size size() const { return bounds.size(); }
  Node& move_to(Point p) {
    bounds.x = p.x;
    bounds.y = p.y;
    return *this;
  }
};

// A node with its absolute position.
class Layout {
 public:
  explicit Layout(const Node& node, Vector offset = {}) : node_(&node), offset_(offset) {}

  Rectangle bounds() const { return node_->bounds + offset_; }
  std::size_t child_count() const { return node_->children.size(); }
  Layout child(std::size_t i) const {
    return Layout(node_->children[i], offset_ + Vector{node_->bounds.x, node_->bounds.y});
  }
  const Node& node() const { return *node_; }

 private:
  const Node* node_;
  Vector offset_;
};

}  // namespace toolkit
