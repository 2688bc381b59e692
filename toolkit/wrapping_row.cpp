/*
 * Measures each child against the row's inner width and places the children left to right. A child
 * that would pass that width starts a new line. Each finished line's children are then aligned
 * within the line's height, and finally every child is shifted by the padding.
 */
#include "toolkit/wrapping_row.h"

#include <algorithm>

namespace toolkit {

Node WrappingRowWidget::layout(Tree& tree, const Limits& outer) const {
  const Limits limits = outer.width(width).height(height);
  // Clamped at zero, so padding wider than the limit never leaves negative room.
  const float room = std::max(0.0f, limits.max().width - padding.horizontal());
  const Limits child_limits({0, 0}, {room, std::numeric_limits<float>::infinity()});

  std::vector<Node> nodes;
  nodes.reserve(children.size());
  float x = 0, y = 0, line_height = 0, widest = 0;
  std::size_t line_start = 0;
  // Places the children of the finished line within its height.
  const auto close_line = [&](std::size_t end) {
    for (std::size_t k = line_start; k < end; ++k) {
      Node& n = nodes[k];
      n.move_to({n.bounds.x, y + align_offset(align, line_height, n.size().height)});
    }
  };
  for (std::size_t i = 0; i < children.size(); ++i) {
    Node node = children[i]->layout(tree.children[i], child_limits);
    const float w = node.size().width;
    // The i > line_start test keeps at least one child on every line, so a child wider than room
    // sits alone rather than leaving an empty line.
    if (i > line_start && x + w > room) {
      close_line(i);
      y += line_height + line_spacing;
      x = 0;
      line_height = 0;
      line_start = i;
    }
    node.move_to({x, 0});
    x += w;
    // Taken before spacing is added, so trailing spacing never widens the content.
    widest = std::max(widest, x);
    x += spacing;
    line_height = std::max(line_height, node.size().height);
    nodes.push_back(std::move(node));
  }
  // The last line never meets the break test, so it is closed here.
  close_line(nodes.size());
  const Size content{widest, nodes.empty() ? 0 : y + line_height};
  for (Node& n : nodes) n.move_to({n.bounds.x + padding.left, n.bounds.y + padding.top});
  return Node(limits.resolve(width, height, content + padding.total()), std::move(nodes));
}

}  // namespace toolkit
