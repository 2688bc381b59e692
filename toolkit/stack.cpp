/*
 * Lays out, draws and routes input for a stack of layers. The first layer pushed sets the stack's
 * lengths and is laid out first; the stack's size comes from that layout, and every other layer is
 * laid out within that size. Drawing runs from the bottom layer up, with each layer above the
 * first clipped to the stack's visible bounds. Events and mouse interaction run from the top layer
 * down and stop at the first layer that captures the event or reports an interaction. cursor_for
 * hides the pointer from a layer wherever any layer above it reports a hit.
 */
#include "toolkit/stack.h"

#include "toolkit/theme.h"

namespace toolkit {

void StackWidget::push(std::unique_ptr<Widget> layer) {
  // The first layer gives the stack its size; the others only fill it.
  if (layers.empty()) {
    const Sizing s = layer->size();
    width = width.enclose(s.width);
    height = height.enclose(s.height);
  }
  layers.push_back(std::move(layer));
}

Node StackWidget::layout(Tree& tree, const Limits& outer) const {
  // Lengths taken from the first layer or set by the builder narrow the outer limits before any
  // layer is laid out.
  const Limits limits = outer.width(width).height(height);
  if (layers.empty()) return Node(limits.resolve(width, height, {0, 0}));
  std::vector<Node> nodes;
  nodes.reserve(layers.size());
  // tree.children is indexed like layers, so the state of layer i is always tree.children[i].
  nodes.push_back(layers[0]->layout(tree.children[0], limits));
  // The size comes only from the first layer's result, so later layers can never grow the stack.
  const Size size = limits.resolve(width, height, nodes[0].size());
  for (std::size_t i = 1; i < layers.size(); ++i) {
    // Upper layers get limits from zero up to that size, so a layer wider than the first is held
    // within it.
    nodes.push_back(layers[i]->layout(tree.children[i], Limits({0, 0}, size)));
  }
  return Node(size, std::move(nodes));
}

mouse::Cursor StackWidget::cursor_for(std::size_t i, const Tree& tree, Layout layout, mouse::Cursor cursor,
                                      const Theme& theme) const {
  // With no pointer position there is nothing to cover, so the cursor passes through unchanged.
  if (!cursor.position) return cursor;
  for (std::size_t j = i + 1; j < layers.size(); ++j) {
    // One hit above is enough. With three layers, layer 0 loses the pointer if either layer 1 or
    // layer 2 is hit there.
    if (layers[j]->hits(tree.children[j], layout.child(j), *cursor.position, theme)) return mouse::Cursor::unavailable();
  }
  return cursor;
}

void StackWidget::draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults,
                       Layout layout, mouse::Cursor cursor, const Rectangle& viewport) const {
  // This is empty when the stack lies wholly outside the viewport, and then only the first layer
  // is drawn.
  const auto visible = layout.bounds().intersection(viewport);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const mouse::Cursor c = cursor_for(i, tree, layout, cursor, theme);
    if (i == 0) {
      layers[0]->draw(tree.children[0], renderer, theme, defaults, layout.child(0), c, viewport);
      continue;
    }
    if (!visible) break;
    // Each upper layer gets a layer of its own, so that it covers the text of
    // the layers beneath it as well as their quads.
    renderer.push_clip(*visible);
    layers[i]->draw(tree.children[i], renderer, theme, defaults, layout.child(i), c, viewport);
    renderer.pop_clip();
  }
}

Status StackWidget::on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                             const Rectangle& viewport) {
  // Counts down from the top layer, and k-- > 0 ends after layer 0 without the unsigned index
  // wrapping.
  for (std::size_t k = layers.size(); k-- > 0;) {
    const mouse::Cursor c = cursor_for(k, tree, layout, cursor, shell.theme());
    // The first layer that captures the event wins, and the layers beneath it never see the event.
    if (layers[k]->on_event(tree.children[k], event, layout.child(k), c, shell, viewport) == Status::Captured) {
      return Status::Captured;
    }
  }
  return Status::Ignored;
}

mouse::Interaction StackWidget::mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                                  const Rectangle& viewport, const Theme& theme) const {
  for (std::size_t k = layers.size(); k-- > 0;) {
    const mouse::Cursor c = cursor_for(k, tree, layout, cursor, theme);
    auto it = layers[k]->mouse_interaction(tree.children[k], layout.child(k), c, viewport, theme);
    // The topmost layer with an interaction other than None decides, even if a lower layer has one
    // too.
    if (it != mouse::Interaction::None) return it;
  }
  return mouse::Interaction::None;
}

}  // namespace toolkit
