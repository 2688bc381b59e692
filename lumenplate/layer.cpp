/*
 * Collects what a frame draws into layers, one for each clip, for the software and GPU renderers.
 * LayerStack keeps the layers in the order their clips open, a stack of cumulative
 * transformations, and the indices of the enclosing layers. push_clip starts a layer, pop_clip
 * flushes it and returns to the one before, and clear resets the active layers for the next frame.
 * Text, SVG and raster pushes map their geometry into window space with the current
 * transformation, while paragraphs store the transformation instead. GpuLayer splits quads into
 * solid and gradient lists with a run list to keep their order, holds meshes and text until flush,
 * and merge folds compatible neighbouring GPU layers together.
 */
#include "lumenplate/layer.h"

#include <cmath>
#include <iterator>

#include "lumenplate/fatal.h"
#include "lumenplate/text/paragraph.h"

namespace lumenplate {

// The negated test also rejects NaN sizes, and rectangles that only touch give nothing. (0, 0, 10,
// 10) and (5, 5, 10, 10) give (5, 5, 5, 5).
std::optional<toolkit::Rectangle> intersect(const toolkit::Rectangle& a, const toolkit::Rectangle& b) {
  const float left = std::fmax(a.x, b.x);
  const float top = std::fmax(a.y, b.y);
  const float right = std::fmin(a.x + a.width, b.x + b.width);
  const float bottom = std::fmin(a.y + a.height, b.y + b.height);
  const toolkit::Rectangle r{left, top, right - left, bottom - top};
  if (!(r.width > 0 && r.height > 0)) return std::nullopt;
  return r;
}

// Paragraphs and editors are clipped in their own space and then mapped. Cached items are already
// in window space, and any other item falls back to its clip bounds.
std::optional<toolkit::Rectangle> visible_bounds(const TextItem& item) {
  return std::visit(
      [](const auto& i) -> std::optional<toolkit::Rectangle> {
        using T = std::decay_t<decltype(i)>;
        if constexpr (std::is_same_v<T, ParagraphItem>) {
          const auto seen = intersect(toolkit::Rectangle::at(i.position, i.min_bounds), i.clip_bounds);
          if (!seen) return std::nullopt;
          return i.transformation.map(*seen);
        } else if constexpr (std::is_same_v<T, EditorItem>) {
          const auto seen = intersect(toolkit::Rectangle::at(i.position, i.bounds), i.clip_bounds);
          if (!seen) return std::nullopt;
          return i.transformation.map(*seen);
        } else if constexpr (std::is_same_v<T, CachedItem>) {
          return intersect(i.bounds, i.clip_bounds);
        } else {
          return i.clip_bounds;
        }
      },
      item);
}

// ---- Layers ----

void SoftwareLayer::reset() {
  quads.clear();
  primitives.clear();
  images.clear();
  text.clear();
  // clear then replaces layer 0's infinite bounds with the viewport.
  bounds = toolkit::Rectangle::infinite();
}

// Maps the bounds and scales the border width, radii, shadow offset and blur by the scale factor,
// so stored quads are in window space.
void GpuLayer::push_quad(toolkit::Quad quad, const toolkit::Background& background, const toolkit::Transformation& t) {
  const float s = t.scale_factor();
  quad.bounds = t.map(quad.bounds);
  quad.border.width *= s;
  for (float& r : quad.border.radius.corners) r *= s;
  quad.shadow.offset = quad.shadow.offset * s;
  quad.shadow.blur_radius *= s;

  // Kind 0 means solid and 1 means gradient. quad_order records runs so the two lists can be drawn
  // interleaved in push order: solid, solid, gradient, solid gives runs {0, 2}, {1, 1}, {0, 1}.
  std::uint8_t kind = 0;
  if (const auto* color = std::get_if<toolkit::Color>(&background)) {
    solid_quads.push_back({quad, *color});
  } else {
    gradient_quads.push_back({quad, std::get<toolkit::Gradient>(background)});
    kind = 1;
  }
  if (!quad_order.empty() && quad_order.back().kind == kind) {
    ++quad_order.back().count;
  } else {
    quad_order.push_back({kind, 1});
  }
}

void GpuLayer::flush() {
  // The batch gets a list of its own; the pending lists keep their capacity.
  if (!pending_meshes.empty()) {
    MeshGroup group{{std::make_move_iterator(pending_meshes.begin()), std::make_move_iterator(pending_meshes.end())},
                    toolkit::Transformation::identity()};
    mesh_batches.emplace_back(std::move(group));
    pending_meshes.clear();
  }
  if (!pending_text.empty()) {
    TextGroup group{{std::make_move_iterator(pending_text.begin()), std::make_move_iterator(pending_text.end())},
                    toolkit::Transformation::identity()};
    text_batches.emplace_back(std::move(group));
    pending_text.clear();
  }
}

void GpuLayer::reset() {
  solid_quads.clear();
  gradient_quads.clear();
  quad_order.clear();
  mesh_batches.clear();
  primitives.clear();
  images.clear();
  text_batches.clear();
  pending_meshes.clear();
  pending_text.clear();
  bounds = toolkit::Rectangle::infinite();
}

// Pending meshes and text count, so a layer holding only unflushed items is not empty.
bool GpuLayer::empty() const {
  return solid_quads.empty() && gradient_quads.empty() && mesh_batches.empty() && primitives.empty() &&
         images.empty() && text_batches.empty() && pending_meshes.empty() && pending_text.empty();
}

// Returns the kind of the first nonempty list, tested from Quads to Text, or one past Text's value
// when none holds anything. Pending lists are not looked at.
int GpuLayer::first_kind() const {
  if (!solid_quads.empty() || !gradient_quads.empty()) return static_cast<int>(LayerKind::Quads);
  if (!mesh_batches.empty()) return static_cast<int>(LayerKind::Meshes);
  if (!primitives.empty()) return static_cast<int>(LayerKind::Primitives);
  if (!images.empty()) return static_cast<int>(LayerKind::Images);
  if (!text_batches.empty()) return static_cast<int>(LayerKind::Text);
  return static_cast<int>(LayerKind::Text) + 1;
}

// The mirror of first_kind, tested from Text back to Quads; an empty layer gives nothing.
std::optional<int> GpuLayer::last_kind() const {
  if (!text_batches.empty()) return static_cast<int>(LayerKind::Text);
  if (!images.empty()) return static_cast<int>(LayerKind::Images);
  if (!primitives.empty()) return static_cast<int>(LayerKind::Primitives);
  if (!mesh_batches.empty()) return static_cast<int>(LayerKind::Meshes);
  if (!solid_quads.empty() || !gradient_quads.empty()) return static_cast<int>(LayerKind::Quads);
  return std::nullopt;
}

namespace {

template <typename T>
void append_all(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  from.clear();
}

}  // namespace

// The layer above's items are appended after this layer's own, so they keep drawing later. The
// pending lists are not moved.
void GpuLayer::take_from(GpuLayer& above) {
  append_all(solid_quads, above.solid_quads);
  append_all(gradient_quads, above.gradient_quads);
  append_all(quad_order, above.quad_order);  // runs kept as they are, not joined at the seam
  append_all(mesh_batches, above.mesh_batches);
  append_all(primitives, above.primitives);
  append_all(images, above.images);
  append_all(text_batches, above.text_batches);
}

// ---- The stack ----

template <typename Layer>
LayerStack<Layer>::LayerStack() {
  // The stack starts with layer 0 and the identity transformation, so current() and top() have
  // something to return.
  layers_.emplace_back();
  layers_.back().bounds = toolkit::Rectangle::infinite();
  transformations_.push_back(toolkit::Transformation::identity());
}

template <typename Layer>
Layer& LayerStack<Layer>::current() {
  // current_ must index layers_; anything else is a broken invariant and aborts.
  if (current_ >= layers_.size()) fatal("the current layer is past the last layer");
  return layers_[current_];
}

template <typename Layer>
const toolkit::Transformation& LayerStack<Layer>::top() const {
  if (transformations_.empty()) fatal("the layer stack has no transformation");
  return transformations_.back();
}

template <typename Layer>
typename LayerStack<Layer>::Current LayerStack<Layer>::current_layer() {
  Layer& layer = current();
  return Current{layer, top()};
}

template <typename Layer>
toolkit::Transformation LayerStack<Layer>::transformation() const {
  return top();
}

template <typename Layer>
void LayerStack<Layer>::push_clip(const toolkit::Rectangle& bounds) {
  // Remembers the enclosing layer, and the new layer takes the next active slot, reusing one left
  // from an earlier frame when there is one. After clear, the first push_clip makes layer 1
  // current and active_count_ 2.
  previous_.push_back(current_);
  current_ = active_count_;
  active_count_ += 1;
  // Mapping the clip by the current transformation keeps layer bounds in window space.
  const toolkit::Rectangle mapped = top().map(bounds);
  if (current_ == layers_.size()) {
    layers_.emplace_back();
  }
  layers_[current_].bounds = mapped;
}

template <typename Layer>
void LayerStack<Layer>::pop_clip() {
  // Pending items are flushed into the closing layer before current_ moves back.
  current().flush();
  if (previous_.empty()) fatal("a clip was closed that was never opened");
  // The closed layer stays active. Later clips take new slots after it and never reopen it.
  current_ = previous_.back();
  previous_.pop_back();
}

template <typename Layer>
void LayerStack<Layer>::push_transformation(const toolkit::Transformation& t) {
  // Composing with the top makes every entry cumulative; scale 2 pushed on scale 3 gives scale 6.
  transformations_.push_back(top() * t);
}

template <typename Layer>
void LayerStack<Layer>::pop_transformation() {
  // An empty stack is left as it is.
  if (!transformations_.empty()) transformations_.pop_back();
}

template <typename Layer>
void LayerStack<Layer>::flush() {
  current().flush();
}

template <typename Layer>
std::span<const Layer> LayerStack<Layer>::active_layers() {
  // Flushes the current layer so its pending items appear in the returned span.
  if (active_count_ > layers_.size()) fatal("more layers are active than exist");
  flush();
  return {layers_.data(), active_count_};
}

// Walks down from the top active layer, growing a run while each nonempty layer below ends with a
// kind no later than the run's next layer starts with and has identical bounds. Empty layers are
// passed over. The run is folded into its lowest layer in order, and the layers taken from stay
// active but empty. With layers 0 to 3 all holding only quads under the same bounds, layers 1, 2
// and 3 fold into 0.
template <typename Layer>
void LayerStack<Layer>::merge()
  requires std::same_as<Layer, GpuLayer>
{
  flush();
  if (active_count_ > layers_.size()) fatal("more layers are active than exist");
  if (active_count_ < 2) return;

  std::size_t upper = active_count_ - 1;
  for (;;) {
    std::size_t start = upper;  // the lowest layer of the run so far
    std::size_t u = upper;      // the run's layer that the next one must fit under
    std::optional<std::size_t> stopper;
    // j-- > 0 visits upper − 1 down to 0.
    for (std::size_t j = upper; j-- > 0;) {
      GpuLayer& below = layers_[j];
      if (below.empty()) continue;
      const auto last = below.last_kind();
      // last always has a value here, because empty layers were skipped above.
      if (last && *last <= layers_[u].first_kind() && below.bounds == layers_[u].bounds) {
        start = j;
        u = j;
      } else {
        stopper = j;
        break;
      }
    }
    // Folds from the bottom of the run upward so the contents keep their drawing order. A run of
    // one layer moves nothing.
    for (std::size_t k = start + 1; k <= upper && start < upper; ++k) layers_[start].take_from(layers_[k]);
    // The stopping layer starts no run of its own: the next run begins below it.
    if (!stopper || *stopper <= 1) return;
    // A stopper at 3 starts the next run at layer 2. A stopper at 1 or 0 would leave at most one
    // layer, so the loop ends instead.
    upper = *stopper - 1;
  }
}

template <typename Layer>
void LayerStack<Layer>::clear(const toolkit::Rectangle& viewport) {
  if (layers_.empty()) fatal("the layer stack has no layer");
  if (active_count_ > layers_.size()) fatal("more layers are active than exist");
  // Layers past active_count_ were either reset when an earlier clear found them active or never
  // used, so only the active ones need resetting.
  for (std::size_t i = 0; i < active_count_; ++i) layers_[i].reset();
  // Replaces the infinite bounds that reset() gave layer 0.
  layers_[0].bounds = viewport;
  active_count_ = 1;
  previous_.clear();
  current_ = 0;
}

template <typename Layer>
void LayerStack<Layer>::push_text(toolkit::OwnedText text, toolkit::Point position, toolkit::Color color,
                                  const toolkit::Rectangle& clip_bounds) {
  auto [layer, t] = current_layer();
  const float s = t.scale_factor();
  // The line height is resolved against the unscaled size and then scaled by s like the size
  // itself.
  const float line_height = text.line_height.to_absolute(text.size);
  layer.text_sink().push_back(CachedItem{
      .horizontal_alignment = text.horizontal_alignment,
      .vertical_alignment = text.vertical_alignment,
      .shaping = text.shaping,
      .wrapping = text.wrapping,
      .ellipsis = text.ellipsis,
      .size = text.size * s,
      .line_height = line_height * s,
      .bounds = t.map(toolkit::Rectangle::at(position, text.bounds)),
      .color = color,
      .clip_bounds = t.map(clip_bounds),
      .content = std::move(text.content),
      .font = text.font,
  });
}

template <typename Layer>
void LayerStack<Layer>::push_text_item(TextItem item) {
  // The item is stored unchanged; no transformation is applied here.
  current().text_sink().push_back(std::move(item));
}

template <typename Layer>
void LayerStack<Layer>::push_paragraph(const Paragraph& paragraph, toolkit::Point position, toolkit::Color color,
                                       const toolkit::Rectangle& clip_bounds) {
  auto [layer, t] = current_layer();
  // Unlike push_text, the position and clip stay untransformed and the transformation travels with
  // the item; visible_bounds maps them later.
  layer.text_sink().push_back(ParagraphItem{
      .position = position,
      .min_bounds = paragraph->min_bounds,
      .paragraph = paragraph.downgrade(),
      .horizontal_alignment = paragraph->horizontal_alignment,
      .vertical_alignment = paragraph->vertical_alignment,
      .color = color,
      .clip_bounds = clip_bounds,
      .transformation = t,
  });
}

template <typename Layer>
void LayerStack<Layer>::push_svg(toolkit::Svg svg, const toolkit::Rectangle& bounds,
                                 const toolkit::Rectangle& clip_bounds) {
  auto [layer, t] = current_layer();
  // Bounds and clip are mapped into window space before storing, as push_text does.
  layer.images.emplace_back(VectorItem{std::move(svg), t.map(bounds), t.map(clip_bounds)});
}

template <typename Layer>
void LayerStack<Layer>::push_image(toolkit::Image image, const toolkit::Rectangle& bounds,
                                   const toolkit::Rectangle& clip_bounds) {
  auto [layer, t] = current_layer();
  layer.images.emplace_back(RasterItem{std::move(image), t.map(bounds), t.map(clip_bounds)});
}

template class LayerStack<SoftwareLayer>;
template class LayerStack<GpuLayer>;

// ---- The renderer's layers ----

void fill_quad(RendererLayers& layers, toolkit::Quad quad, const toolkit::Background& background) {
  // Software layers store the quad with only its bounds mapped; GPU layers also scale its border,
  // radii and shadow in push_quad.
  if (auto* software = std::get_if<SoftwareLayers>(&layers)) {
    auto [layer, t] = software->stack.current_layer();
    quad.bounds = t.map(quad.bounds);
    layer.quads.emplace_back(quad, background);
  } else {
    auto& gpu = std::get<GpuLayers>(layers);
    auto [layer, t] = gpu.stack.current_layer();
    layer.push_quad(quad, background, t);
  }
}

void fill_quad_color(RendererLayers& layers, const toolkit::Quad& quad, toolkit::Color color) {
  fill_quad(layers, quad, toolkit::Background(color));
}

void draw_paragraph(RendererLayers& layers, toolkit::Color default_color, const toolkit::Rectangle& bounds,
                    const Paragraph& paragraph, const ParagraphStyle& style, toolkit::Color default_highlight,
                    const toolkit::Rectangle& clip_bounds) {
  const toolkit::Point origin = paragraph_origin(bounds, paragraph->min_bounds, paragraph->horizontal_alignment,
                                                 paragraph->vertical_alignment);
  with_stack(layers, [&](auto& stack) {
    stack.push_paragraph(paragraph, origin, style.color.value_or(default_color), clip_bounds);
  });
  // Filed after the text; a layer's quads are drawn before its text, so the
  // highlight appears behind it.
  if (!paragraph->highlight) return;
  // Highlight rectangles are relative to the paragraph origin. Each becomes a borderless,
  // shadowless quad with square corners and snapping on.
  for (const toolkit::Rectangle& r : paragraph->highlight->rectangles) {
    toolkit::Quad quad;
    quad.bounds = {origin.x + r.x, origin.y + r.y, r.width, r.height};
    quad.border = toolkit::Border{toolkit::Color::transparent, 0, toolkit::Radius(0)};
    quad.shadow = toolkit::Shadow{toolkit::Color::transparent, {0, 0}, 0};
    quad.snap = true;
    fill_quad_color(layers, quad, style.highlight.value_or(default_highlight));
  }
}

// Gives nothing for software layers or when snapping is off. Otherwise the second factor is
// multiplied by the current scale, so {1, 2} under scale 1.5 gives {1, 3}.
std::optional<std::array<float, 2>> snap_scale(const RendererLayers& layers) {
  const auto* gpu = std::get_if<GpuLayers>(&layers);
  if (!gpu || !gpu->snapping) return std::nullopt;
  return std::array<float, 2>{(*gpu->snapping)[0], (*gpu->snapping)[1] * gpu->stack.transformation().scale_factor()};
}

}  // namespace lumenplate
