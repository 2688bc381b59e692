/*
 * Implements the renderer over a software layer stack held in the drawing layer's layers variant.
 * A frame opens with begin_frame, which clears the stack and pushes the scale transformation. It
 * closes with end_frame, which draws the overlays and pops that transformation. Widget calls in
 * between go onto the stack or through the drawing layer's helpers.
 */
#include "toolkit/layer_renderer.h"

#include "lumenplate/text/editor.h"
#include "lumenplate/text/paragraph.h"

namespace toolkit {

LayerRenderer::LayerRenderer() : layers_(lumenplate::SoftwareLayers{}) {}

lumenplate::LayerStack<lumenplate::SoftwareLayer>& LayerRenderer::stack() {
  // Throws std::bad_variant_access if the layers hold anything other than software layers.
  return std::get<lumenplate::SoftwareLayers>(layers_).stack;
}

void LayerRenderer::begin_frame(Size physical, float scale) {
  // A zero or negative scale falls back to 1, keeping the divisions below finite.
  scale_ = scale > 0 ? scale : 1;
  // The window is in logical units: 1600×1200 pixels at scale 2 gives 800×600.
  window_ = Rectangle::with_size({physical.width / scale_, physical.height / scale_});
  stack().clear(Rectangle::with_size(physical));
  stack().push_transformation(Transformation::scale(scale_));
  in_frame_ = true;
}

void LayerRenderer::end_frame() {
  // A call without an open frame does nothing, so the scale transformation is never popped twice.
  if (!in_frame_) return;
  draw_overlays(window_);
  stack().pop_transformation();
  in_frame_ = false;
}

std::span<const lumenplate::SoftwareLayer> LayerRenderer::layers() { return stack().active_layers(); }

void LayerRenderer::fill_quad(const Quad& quad, const Background& background) {
  lumenplate::fill_quad(layers_, quad, background);
}

void LayerRenderer::push_clip(const Rectangle& bounds) { stack().push_clip(bounds); }
void LayerRenderer::pop_clip() { stack().pop_clip(); }

void LayerRenderer::on_push_transformation(const Transformation& t) { stack().push_transformation(t); }
void LayerRenderer::on_pop_transformation() { stack().pop_transformation(); }

void LayerRenderer::fill_paragraph(const lumenplate::Paragraph& paragraph, const Rectangle& bounds, Color color,
                                   Color highlight, const Rectangle& clip) {
  lumenplate::draw_paragraph(layers_, color, bounds, paragraph, lumenplate::ParagraphStyle{}, highlight, clip);
}

void LayerRenderer::fill_text(OwnedText text, Point position, Color color, const Rectangle& clip) {
  stack().push_text(std::move(text), position, color, clip);
}

void LayerRenderer::fill_editor(const lumenplate::Editor& editor, const lumenplate::Paragraph& placeholder,
                                const Rectangle& bounds, const Padding& padding, const Rectangle& viewport,
                                const EditorLook& look, const std::optional<EditorCaret>& caret) {
  std::optional<lumenplate::EditorFocus> focus;
  // Only a caret produces a focus; without one, draw_editor gets none.
  if (caret) focus = lumenplate::EditorFocus{caret->updated_at, caret->now, caret->window_focused};
  lumenplate::draw_editor(layers_, editor, placeholder, bounds, padding, viewport,
                          lumenplate::EditorStyle{look.text, look.placeholder, look.selection, look.cursor}, focus);
}

void LayerRenderer::draw_image(Image image, const Rectangle& bounds, const Rectangle& clip) {
  stack().push_image(std::move(image), bounds, clip);
}

void LayerRenderer::draw_svg(Svg svg, const Rectangle& bounds, const Rectangle& clip) {
  stack().push_svg(std::move(svg), bounds, clip);
}

}  // namespace toolkit
