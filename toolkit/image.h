#pragma once
// Pictures: raster images (decoded through the drawing layer) and SVG
// drawings (rendered by librsvg at the size they are drawn, and tintable),
// fitted into their box.
#include <cstdint>
#include <functional>

#include "toolkit/core/image.h"
#include "toolkit/core/svg.h"
#include "toolkit/svg.h"
#include "toolkit/widget.h"

namespace toolkit {

// How a picture fills its box.
enum class ContentFit : std::uint8_t {
  Contain,    // as large as fits, in proportion
  Cover,      // fills the box in proportion, cut at its edges
  Fill,       // stretched to the box
  None,       // its own size
  ScaleDown,  // its own size, or smaller to fit
};

// The size of a picture of `natural` size drawn into `bounds` by `fit`.
Size fit_size(ContentFit fit, Size natural, Size bounds);

class ImageWidget final : public Widget {
 public:
  explicit ImageWidget(ImageHandle handle) { image_.handle = std::move(handle); }

  ImageWidget width(Length l) && { return width_ = l, std::move(*this); }
  ImageWidget height(Length l) && { return height_ = l, std::move(*this); }
  ImageWidget content_fit(ContentFit f) && { return fit_ = f, std::move(*this); }
  ImageWidget filter_method(FilterMethod m) && { return image_.filter_method = m, std::move(*this); }
  // Clockwise, in radians, about the centre.
  ImageWidget rotation(float radians) && { return image_.rotation = radians, std::move(*this); }
  ImageWidget opacity(float o) && { return image_.opacity = o, std::move(*this); }

  Sizing size() const override { return {width_, height_}; }
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;

  std::unique_ptr<Widget> into_widget() && { return std::make_unique<ImageWidget>(std::move(*this)); }

 private:
  Image image_;
  Length width_;
  Length height_;
  ContentFit fit_ = ContentFit::Contain;
};

class SvgWidget final : public Widget {
 public:
  explicit SvgWidget(SvgHandle handle) { svg_.handle = std::move(handle); }

  SvgWidget width(Length l) && { return width_ = l, std::move(*this); }
  SvgWidget height(Length l) && { return height_ = l, std::move(*this); }
  SvgWidget content_fit(ContentFit f) && { return fit_ = f, std::move(*this); }
  SvgWidget rotation(float radians) && { return svg_.rotation = radians, std::move(*this); }
  SvgWidget opacity(float o) && { return svg_.opacity = o, std::move(*this); }
  // The tint by status: a single-colour icon takes the style's colour.
  SvgWidget style(svg::StyleFn s) && { return style_ = std::move(s), std::move(*this); }

  Sizing size() const override { return {width_, height_}; }
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  std::any current_style(const Tree&, Layout layout, mouse::Cursor cursor, const Theme& theme) const override {
    return style_(theme, cursor.is_over(layout.bounds()) ? svg::Status::Hovered : svg::Status::Idle);
  }

  std::unique_ptr<Widget> into_widget() && { return std::make_unique<SvgWidget>(std::move(*this)); }

 private:
  Svg svg_;
  Length width_;
  Length height_;
  ContentFit fit_ = ContentFit::Contain;
  svg::StyleFn style_ = svg::default_style;
};

namespace widget {
inline ImageWidget image(ImageHandle handle) { return ImageWidget(std::move(handle)); }
inline SvgWidget svg(SvgHandle handle) { return SvgWidget(std::move(handle)); }
}  // namespace widget

}  // namespace toolkit
