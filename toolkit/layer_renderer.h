#pragma once
// The renderer widgets draw through in the window and the simulator: it
// files what they draw into the drawing layer's layer stack, frame by frame.
#include <span>

#include "lumenplate/layer.h"
#include "toolkit/renderer.h"

namespace toolkit {

class LayerRenderer final : public Renderer {
 public:
  LayerRenderer();

  // Starts a frame over a viewport of `physical` device pixels; what widgets
  // draw in logical units is scaled by `scale`.
  void begin_frame(Size physical, float scale);
  // Draws the overlays and closes the frame.
  void end_frame();

  // The layers of the frame, flushed.
  std::span<const lumenplate::SoftwareLayer> layers();
  lumenplate::RendererLayers& renderer_layers() { return layers_; }
  float scale() const { return scale_; }
  // The window in logical units.
  Rectangle window() const { return window_; }

  void fill_quad(const Quad& quad, const Background& background) override;
  void push_clip(const Rectangle& bounds) override;
  void pop_clip() override;
  void fill_paragraph(const lumenplate::Paragraph& paragraph, const Rectangle& bounds, Color color, Color highlight,
                      const Rectangle& clip) override;
  void fill_text(OwnedText text, Point position, Color color, const Rectangle& clip) override;
  void fill_editor(const lumenplate::Editor& editor, const lumenplate::Paragraph& placeholder, const Rectangle& bounds,
                   const Padding& padding, const Rectangle& viewport, const EditorLook& look,
                   const std::optional<EditorCaret>& caret) override;
  void draw_image(Image image, const Rectangle& bounds, const Rectangle& clip) override;
  void draw_svg(Svg svg, const Rectangle& bounds, const Rectangle& clip) override;
  using Renderer::fill_quad;

 protected:
  void on_push_transformation(const Transformation& t) override;
  void on_pop_transformation() override;

 private:
  lumenplate::LayerStack<lumenplate::SoftwareLayer>& stack();

  lumenplate::RendererLayers layers_;
  float scale_ = 1;
  Rectangle window_;
  bool in_frame_ = false;
};

}  // namespace toolkit
