/*
 * Sizes and places raster and SVG pictures in their boxes. Both widgets share one layout, which
 * resolves the box from the limits and shrinks shrinking sides to the fitted picture. They also
 * share one placement, which centres the picture scaled by its fit. Drawing skips pictures of
 * unknown size or outside the viewport.
 */
#include "toolkit/image.h"

#include <algorithm>

#include "toolkit/media.h"

namespace toolkit {

Size fit_size(ContentFit fit, Size natural, Size bounds) {
  // A zero, negative or NaN natural side gives an empty size, so the divisions below never divide
  // by zero.
  if (!(natural.width > 0) || !(natural.height > 0)) return {0, 0};
  const float sx = bounds.width / natural.width;
  const float sy = bounds.height / natural.height;
  switch (fit) {
    // For example, a 200×100 picture in a 100×100 box has sx 0.5 and sy 1, so Contain gives 100×50
    // and Cover gives 200×100.
    case ContentFit::Contain: return natural * std::min(sx, sy);
    case ContentFit::Cover: return natural * std::max(sx, sy);
    case ContentFit::Fill: return bounds;
    case ContentFit::None: return natural;
    case ContentFit::ScaleDown: return natural * std::min({sx, sy, 1.0f});
  }
  return natural;
}

namespace {

// A picture's box: a shrinking side takes what the picture needs once it is
// fitted into the room there is.
Node picture_layout(const Limits& outer, Length width, Length height, Size natural, ContentFit fit) {
  const Limits limits = outer.width(width).height(height);
  const Size room = limits.resolve(width, height, natural);
  // Fill and Cover are measured as Contain, so a shrinking side takes the picture's proportional
  // size instead of the whole room.
  const Size fitted = fit_size(fit == ContentFit::Fill || fit == ContentFit::Cover ? ContentFit::Contain : fit,
                               natural, room);
  Size size = room;
  if (width.kind == Length::Kind::Shrink) size.width = std::min(fitted.width, room.width);
  if (height.kind == Length::Kind::Shrink) size.height = std::min(fitted.height, room.height);
  return Node(size);
}

Rectangle placed(ContentFit fit, Size natural, const Rectangle& bounds) {
  const Size s = fit_size(fit, natural, bounds.size());
  // Centred; a Cover result larger than the box gets negative offsets and is cut by the clip.
  return {bounds.x + (bounds.width - s.width) / 2, bounds.y + (bounds.height - s.height) / 2, s.width, s.height};
}

}  // namespace

Node ImageWidget::layout(Tree&, const Limits& limits) const {
  return picture_layout(limits, width_, height_, image_size(image_.handle).value_or(Size{}), fit_);
}

void ImageWidget::draw(const Tree&, Renderer& renderer, const Theme&, const Defaults&, Layout layout, mouse::Cursor,
                       const Rectangle& viewport) const {
  const auto natural = image_size(image_.handle);
  if (!natural) return;
  const Rectangle bounds = layout.bounds();
  const auto clip = bounds.intersection(viewport);
  if (!clip) return;
  renderer.draw_image(image_, placed(fit_, *natural, bounds), *clip);
}

Node SvgWidget::layout(Tree&, const Limits& limits) const {
  return picture_layout(limits, width_, height_, svg_size(svg_.handle).value_or(Size{}), fit_);
}

void SvgWidget::draw(const Tree&, Renderer& renderer, const Theme& theme, const Defaults&, Layout layout,
                     mouse::Cursor cursor, const Rectangle& viewport) const {
  const auto natural = svg_size(svg_.handle);
  if (!natural) return;
  const Rectangle bounds = layout.bounds();
  const auto clip = bounds.intersection(viewport);
  if (!clip) return;
  Svg svg = svg_;
  // The tint is chosen on each draw from whether the cursor is over the box.
  svg.color = style_(theme, cursor.is_over(bounds) ? svg::Status::Hovered : svg::Status::Idle).color;
  renderer.draw_svg(std::move(svg), placed(fit_, *natural, bounds), *clip);
}

}  // namespace toolkit
