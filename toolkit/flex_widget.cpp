/*
 * Adds children while widening the container's lengths to enclose theirs, and lays out within the
 * parent's limits capped by the widget's maximum sizes.
 */
#include "toolkit/flex.h"

namespace toolkit {

void FlexWidget::push(std::unique_ptr<Widget> child) {
  const Sizing s = child->size();
  settings.width = settings.width.enclose(s.width);
  settings.height = settings.height.enclose(s.height);
  children.push_back(std::move(child));
}

Node FlexWidget::layout(Tree& tree, const Limits& limits) const {
  return flex_layout(settings, limits.max_width(max_width).max_height(max_height), children, tree.children);
}

}  // namespace toolkit
