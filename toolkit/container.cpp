/*
 * Implements the container's layout, drawing, hit test and operator pass, plus three preset
 * styles. layout() hands its one child the limits minus padding, loosened, then sizes itself
 * around child plus padding and offsets the child by padding and alignment. draw() paints the
 * style's background through draw_background, passes the style's text colour down through Defaults
 * and optionally clips the content to the visible part of the box.
 */
#include "toolkit/container.h"

namespace toolkit {

namespace container {

// A default-built Style has no background, so hits falls through to the content.
Style transparent(const Theme&) { return {}; }

Style rounded_box(const Theme& theme) {
  Style s;
  s.background = Background(theme.extended().background.weak.color);
  s.border.radius = Radius(2);
  return s;
}

Style bordered_box(const Theme& theme) {
  Style s;
  s.background = Background(theme.extended().background.weakest.color);
  s.border = Border{theme.extended().background.strong.color, 1, Radius(5)};
  return s;
}

}  // namespace container

ContainerWidget::ContainerWidget(std::unique_ptr<Widget> c) : content(std::move(c)) {
  // A container around filling content fills as well, unless told otherwise.
  const Sizing inner = content->size();
  width = inner.width.fluid();
  height = inner.height.fluid();
}

Node ContainerWidget::layout(Tree& tree, const Limits& outer) const {
  const Limits limits = outer.width(width).height(height).max_width(max_width).max_height(max_height);
  // Loosening lets the child come out smaller than the padded room, which is what gives the
  // alignment offsets space to act.
  const Limits content_limits = limits.shrink(padding.total()).loose();
  Node child = content->layout(tree.children[0], content_limits);
  const Size size = limits.resolve(width, height, child.size() + padding.total());
  // The inner area is clamped at zero when the padding is larger than the resolved size.
  const Size inner{std::max(0.0f, size.width - padding.horizontal()), std::max(0.0f, size.height - padding.vertical())};
  // The child's position is its padding edge plus its alignment offset inside the inner area.
  child.move_to({padding.left + align_offset(align_x, inner.width, child.size().width),
                 padding.top + align_offset(align_y, inner.height, child.size().height)});
  return Node(size, {std::move(child)});
}

void draw_background(Renderer& renderer, const container::Style& style, const Rectangle& bounds) {
  const bool has_border = style.border.width > 0 && style.border.color.a > 0;
  const bool has_shadow = style.shadow.color.a > 0;
  // Draws nothing when there is no background, the border is zero-width or fully transparent, and
  // the shadow is fully transparent.
  if (!style.background && !has_border && !has_shadow) return;
  Quad quad{bounds, style.border, style.shadow, style.snap};
  // A border or shadow without a background is drawn over a transparent fill.
  renderer.fill_quad(quad, style.background.value_or(Background(Color::transparent)));
}

void ContainerWidget::draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults,
                           Layout layout, mouse::Cursor cursor, const Rectangle& viewport) const {
  const Rectangle bounds = layout.bounds();
  const container::Style s = style(theme);
  draw_background(renderer, s, bounds);

  Defaults inner = defaults;
  // The style's text colour overrides the inherited one only for this container's content.
  if (s.text_color) inner.text_color = *s.text_color;
  const Layout content_layout = layout.child(0);
  if (clip) {
    auto visible = bounds.intersection(viewport);
    // When the box lies wholly outside the viewport, the content is skipped. Otherwise the content
    // receives the visible part as its viewport.
    if (!visible) return;
    renderer.push_clip(*visible);
    content->draw(tree.children[0], renderer, theme, inner, content_layout, cursor, *visible);
    renderer.pop_clip();
  } else {
    content->draw(tree.children[0], renderer, theme, inner, content_layout, cursor, viewport);
  }
}

void ContainerWidget::operate(Tree& tree, Layout layout, widget::Operator& op) const {
  // Reports this container and its bounds to the operator before the base pass walks into the
  // child.
  op.container(id(), layout.bounds());
  Widget::operate(tree, layout, op);
}

bool ContainerWidget::hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const {
  // A container that paints a background covers its whole box.
  if (layout.bounds().contains(point) && style(theme).background) return true;
  // A point outside a background, or any point when there is no background, counts only if the
  // content itself is hit.
  return content->hits(tree.children[0], layout.child(0), point, theme);
}

}  // namespace toolkit
