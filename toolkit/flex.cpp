// Rows and columns: children side by side along one axis.
//
// Children that don't fill the axis are laid out first and keep their own
// size; the room left over is shared among the filling children by their
// portions. Across the axis, a container that fills or has a fixed size gives
// every child that size to fill; a shrinking container is as thick as its
// thickest child that doesn't fill across, and the children that do are laid
// out again at that thickness.
#include <algorithm>
#include <cmath>

#include "toolkit/widget.h"

namespace toolkit {

namespace {

struct AxisView {
  Axis axis;
  float main(Size s) const { return axis == Axis::Horizontal ? s.width : s.height; }
  float cross(Size s) const { return axis == Axis::Horizontal ? s.height : s.width; }
  Length main(const Sizing& s) const { return axis == Axis::Horizontal ? s.width : s.height; }
  Length cross(const Sizing& s) const { return axis == Axis::Horizontal ? s.height : s.width; }
  Size pack(float main, float cross) const { return axis == Axis::Horizontal ? Size{main, cross} : Size{cross, main}; }
  Point point(float main, float cross) const {
    return axis == Axis::Horizontal ? Point{main, cross} : Point{cross, main};
  }
};

}  // namespace

Node flex_layout(const FlexSettings& s, const Limits& outer, std::span<const std::unique_ptr<Widget>> children,
                 std::span<Tree> trees) {
  const AxisView ax{s.axis};
  const Limits limits = outer.width(s.width).height(s.height);
  const std::size_t n = children.size();
  const float padding_main = ax.main(s.padding.total());
  const float padding_cross = ax.cross(s.padding.total());
  const float total_spacing = n > 1 ? s.spacing * static_cast<float>(n - 1) : 0.0f;

  const float avail_main = std::max(0.0f, ax.main(limits.max()) - padding_main - total_spacing);
  const float avail_cross = std::max(0.0f, ax.cross(limits.max()) - padding_cross);
  const Length own_cross = ax.cross(Sizing{s.width, s.height});
  const bool cross_known = own_cross.kind != Length::Kind::Shrink;

  std::vector<Node> nodes(n);
  std::vector<bool> deferred(n, false);
  float used_main = 0;
  float cross_used = 0;
  float cross_deferred = 0;

  auto place = [&](std::size_t i, float max_main) {
    const Sizing size = children[i]->size();
    const Limits child_limits({0, 0}, ax.pack(max_main, avail_cross));
    nodes[i] = children[i]->layout(trees[i], child_limits);
    const float c = ax.cross(nodes[i].size());
    if (!cross_known && ax.cross(size).is_fill()) {
      deferred[i] = true;
      cross_deferred = std::max(cross_deferred, c);
    } else {
      cross_used = std::max(cross_used, c);
    }
  };

  // Children that keep their own length along the axis.
  unsigned portions = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto factor = ax.main(children[i]->size()).fill_factor();
    if (factor > 0) {
      portions += factor;
      continue;
    }
    place(i, std::max(0.0f, avail_main - used_main));
    used_main += ax.main(nodes[i].size());
  }

  // Filling children share what is left.
  const float remaining = std::max(0.0f, avail_main - used_main);
  for (std::size_t i = 0; i < n; ++i) {
    const auto factor = ax.main(children[i]->size()).fill_factor();
    if (factor == 0) continue;
    const float share = std::isfinite(remaining) ? remaining * static_cast<float>(factor) / static_cast<float>(portions)
                                                 : remaining;
    place(i, share);
  }

  float cross = cross_known ? avail_cross : cross_used;
  if (!cross_known && cross_used == 0) cross = cross_deferred;
  if (!cross_known) cross = std::max(cross, ax.cross(limits.min()) - padding_cross);

  // Children that fill across a shrinking container take its thickness.
  for (std::size_t i = 0; i < n; ++i) {
    if (!deferred[i]) continue;
    const float m = ax.main(nodes[i].size());
    nodes[i] = children[i]->layout(trees[i], Limits::exact(ax.pack(m, cross)));
  }

  float content_main = 0;
  for (const auto& node : nodes) content_main += ax.main(node.size());
  const Size intrinsic = ax.pack(content_main + total_spacing + padding_main, cross + padding_cross);
  const Size size = limits.resolve(s.width, s.height, intrinsic);
  // Children are aligned across the room the container ends up with.
  const float inner_cross = std::max(cross, ax.cross(size) - padding_cross);

  float cursor = ax.main(Size{s.padding.left, s.padding.top});
  const float cross_start = ax.cross(Size{s.padding.left, s.padding.top});
  for (auto& node : nodes) {
    const Size sz = node.size();
    node.move_to(ax.point(cursor, cross_start + align_offset(s.align, inner_cross, ax.cross(sz))));
    cursor += ax.main(sz) + s.spacing;
  }
  return Node(size, std::move(nodes));
}

}  // namespace toolkit
