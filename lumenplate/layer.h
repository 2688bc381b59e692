#pragma once
// The layer stack: what widgets draw during a frame, filed into clipped
// layers that the renderer draws one after the other in index order.
//
// A layer is a clip region. `push_clip` opens a new layer (always above the
// ones before it), `pop_clip` goes back to the layer that was current; a
// transformation pushed maps everything drawn until its pop. Within a layer
// quads are drawn first and text last. Layers and their lists are kept from
// frame to frame, so a steady frame allocates no layer and no list.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/core/background.h"
#include "toolkit/core/color.h"
#include "toolkit/core/geometry.h"
#include "toolkit/core/image.h"
#include "toolkit/core/quad.h"
#include "toolkit/core/svg.h"
#include "toolkit/core/text.h"
#include "toolkit/core/transformation.h"

namespace quillery {
class Buffer;
}

namespace lumenplate {

struct ParagraphData;  // a laid-out paragraph (text/paragraph.h)
class Paragraph;
struct Internal;       // the text editor's state (text/editor.h)

// ---- Text items ----

// A paragraph, referred to weakly: a paragraph changed or dropped since it
// was filed is simply not drawn. Position and clip are not mapped; the
// renderer maps them with the transformation kept here.
struct ParagraphItem {
  toolkit::Point position;
  toolkit::Size min_bounds;  // the paragraph's measured size when filed
  std::weak_ptr<const ParagraphData> paragraph;
  std::uint8_t horizontal_alignment = 0;
  std::uint8_t vertical_alignment = 0;
  toolkit::Color color;
  toolkit::Rectangle clip_bounds;
  toolkit::Transformation transformation;
};

// The text of a text editor, filed like a paragraph.
struct EditorItem {
  toolkit::Point position;
  toolkit::Color color;
  toolkit::Rectangle clip_bounds;
  toolkit::Transformation transformation;
  std::weak_ptr<const Internal> editor;
  toolkit::Size bounds;  // the editor's bounds
};

// A plain text the renderer lays out through its text cache. Sizes, the text
// rectangle and the clip are already mapped.
struct CachedItem {
  std::uint8_t horizontal_alignment = 0;
  std::uint8_t vertical_alignment = 0;
  std::uint8_t shaping = 0;
  std::uint8_t wrapping = 0;
  std::uint8_t ellipsis = 0;
  float size = 0;         // font size × horizontal scale
  float line_height = 0;  // absolute line height × horizontal scale
  toolkit::Rectangle bounds;
  toolkit::Color color;
  toolkit::Rectangle clip_bounds;
  std::string content;
  toolkit::Font font;
};

// A text buffer drawn as it stands, referred to weakly.
struct RawItem {
  std::weak_ptr<const quillery::Buffer> buffer;
  toolkit::Point position;
  toolkit::Color color;
  toolkit::Rectangle clip_bounds;
};

using TextItem = std::variant<ParagraphItem, EditorItem, CachedItem, RawItem>;

// The part of a text item that can be seen, in window units, or nothing.
std::optional<toolkit::Rectangle> visible_bounds(const TextItem& item);

// The common part of two rectangles (a side that is not a number yields to
// the other), or nothing unless it is wider and higher than 0.
std::optional<toolkit::Rectangle> intersect(const toolkit::Rectangle& a, const toolkit::Rectangle& b);

// ---- Images ----

struct RasterItem {
  toolkit::Image image;
  toolkit::Rectangle bounds;
  toolkit::Rectangle clip_bounds;
};

struct VectorItem {
  toolkit::Svg svg;
  toolkit::Rectangle bounds;       // mapped
  toolkit::Rectangle clip_bounds;  // mapped
};

using ImageItem = std::variant<RasterItem, VectorItem>;

// ---- Software layer ----

// A path the software renderer fills or strokes.
struct SoftwarePrimitive {
  enum class Kind : std::uint8_t { Fill, Stroke };
  Kind kind = Kind::Fill;
  std::vector<toolkit::Point> path;
  toolkit::Color color;
  float stroke_width = 1;
};

// One primitive, an owned group, or a group cached and shared between frames.
using GeometryItem = std::variant<SoftwarePrimitive, std::vector<SoftwarePrimitive>,
                                  std::shared_ptr<const std::vector<SoftwarePrimitive>>>;

struct SoftwareLayer {
  std::vector<std::pair<toolkit::Quad, toolkit::Background>> quads;  // bounds mapped
  std::vector<GeometryItem> primitives;
  std::vector<ImageItem> images;
  std::vector<TextItem> text;
  toolkit::Rectangle bounds = toolkit::Rectangle::infinite();

  void flush() {}
  // Empties every list, keeping its capacity; the bounds become infinite.
  void reset();
  std::vector<TextItem>& text_sink() { return text; }
  bool empty() const { return quads.empty() && primitives.empty() && images.empty() && text.empty(); }
};

// ---- GPU layer ----

// A quad ready for the GPU: bounds mapped, border, radii and shadow scaled.
struct SolidQuad {
  toolkit::Quad quad;
  toolkit::Color color;
};
struct GradientQuad {
  toolkit::Quad quad;
  toolkit::Gradient gradient;
};

// A run of quads of one kind (0 solid, 1 gradient) in the order filed.
struct QuadRun {
  std::uint8_t kind = 0;
  std::size_t count = 0;
  friend bool operator==(const QuadRun&, const QuadRun&) = default;
};

struct MeshVertex {
  toolkit::Point position;
  toolkit::Color color;
};

// A triangle mesh owning its vertices and indices.
struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  toolkit::Transformation transformation;
  toolkit::Rectangle clip_bounds;
};

struct MeshGroup {
  std::vector<Mesh> meshes;
  toolkit::Transformation transformation;
};
using MeshBatch = std::variant<MeshGroup, std::shared_ptr<const std::vector<Mesh>>>;

// A primitive that knows how to draw itself on the GPU.
class CustomPrimitive {
 public:
  virtual ~CustomPrimitive() = default;
};

struct PrimitiveItem {
  toolkit::Rectangle bounds;
  std::unique_ptr<CustomPrimitive> primitive;
};

struct TextGroup {
  std::vector<TextItem> items;
  toolkit::Transformation transformation;
};
using TextBatch = std::variant<TextGroup, std::shared_ptr<const std::vector<TextItem>>>;

// What a GPU layer holds, in the order the GPU renderer draws it.
enum class LayerKind : std::uint8_t { Quads = 1, Meshes = 2, Primitives = 3, Images = 4, Text = 5 };

struct GpuLayer {
  std::vector<SolidQuad> solid_quads;
  std::vector<GradientQuad> gradient_quads;
  std::vector<QuadRun> quad_order;
  std::vector<MeshBatch> mesh_batches;
  std::vector<PrimitiveItem> primitives;
  std::vector<ImageItem> images;
  std::vector<TextBatch> text_batches;
  std::vector<Mesh> pending_meshes;
  std::vector<TextItem> pending_text;
  toolkit::Rectangle bounds = toolkit::Rectangle::infinite();

  // Maps the bounds, scales border width, radii and shadow by the
  // horizontal scale, and files the quad by the kind of its background.
  void push_quad(toolkit::Quad quad, const toolkit::Background& background, const toolkit::Transformation& t);
  // Pending meshes and text become one batch each.
  void flush();
  void reset();
  std::vector<TextItem>& text_sink() { return pending_text; }
  bool empty() const;
  // The lowest and highest kind this layer holds; an empty layer has no
  // last kind and a first kind above all others.
  int first_kind() const;
  std::optional<int> last_kind() const;
  // Moves every list but the pending ones onto the end of this layer's.
  void take_from(GpuLayer& above);
};

// ---- The stack ----

template <typename Layer>
class LayerStack {
 public:
  // One empty layer with infinite bounds and the identity transformation.
  LayerStack();

  struct Current {
    Layer& layer;
    toolkit::Transformation transformation;
  };
  Current current_layer();
  toolkit::Transformation transformation() const;

  // Opens a layer for what is drawn next, clipped to exactly `bounds` mapped
  // through the current transformation (never cut by an enclosing clip).
  void push_clip(const toolkit::Rectangle& bounds);
  // Closes the current layer and goes back to the one current before.
  void pop_clip();
  // Drawings until the matching pop are mapped by `t`, then by the
  // transformation in force before.
  void push_transformation(const toolkit::Transformation& t);
  void pop_transformation();
  void flush();
  // The layers in use this frame, flushed.
  std::span<const Layer> active_layers();
  // Joins adjacent layers with equal bounds whose contents keep their draw
  // order; the GPU renderer does this before drawing.
  void merge()
    requires std::same_as<Layer, GpuLayer>;
  // Empties the stack for a new frame; layer 0 gets the viewport as bounds.
  void clear(const toolkit::Rectangle& viewport);

  // Drawing into the current layer.
  void push_text(toolkit::OwnedText text, toolkit::Point position, toolkit::Color color,
                 const toolkit::Rectangle& clip_bounds);
  void push_text_item(TextItem item);
  // Files the paragraph with its measured size and alignment as they are
  // now, referred to weakly; position and clip are mapped when drawn.
  void push_paragraph(const Paragraph& paragraph, toolkit::Point position, toolkit::Color color,
                      const toolkit::Rectangle& clip_bounds);
  void push_svg(toolkit::Svg svg, const toolkit::Rectangle& bounds, const toolkit::Rectangle& clip_bounds);
  void push_image(toolkit::Image image, const toolkit::Rectangle& bounds, const toolkit::Rectangle& clip_bounds);

  std::size_t layer_count() const { return layers_.size(); }
  std::size_t active_count() const { return active_count_; }
  std::size_t current_index() const { return current_; }
  const Layer& layer(std::size_t index) const { return layers_.at(index); }

 private:
  Layer& current();
  const toolkit::Transformation& top() const;

  std::vector<Layer> layers_;
  std::vector<toolkit::Transformation> transformations_;
  std::vector<std::size_t> previous_;
  std::size_t current_ = 0;
  std::size_t active_count_ = 1;
};

extern template class LayerStack<SoftwareLayer>;
extern template class LayerStack<GpuLayer>;

// ---- The renderer's layers ----

// The window's renderer is of one kind for its whole life.
struct SoftwareLayers {
  LayerStack<SoftwareLayer> stack;
};
struct GpuLayers {
  LayerStack<GpuLayer> stack;
  // The snapping scale (two factors) when the renderer has one.
  std::optional<std::array<float, 2>> snapping;
};
using RendererLayers = std::variant<SoftwareLayers, GpuLayers>;

// Runs `f` on the renderer's stack, whichever kind it is.
template <typename F>
decltype(auto) with_stack(RendererLayers& layers, F&& f) {
  return std::visit([&](auto& kind) -> decltype(auto) { return f(kind.stack); }, layers);
}

// Software: the bounds are mapped and the quad filed as it is. GPU: the
// bounds are mapped and border width, radii and shadow scaled as well.
void fill_quad(RendererLayers& layers, toolkit::Quad quad, const toolkit::Background& background);
void fill_quad_color(RendererLayers& layers, const toolkit::Quad& quad, toolkit::Color color);

// Colours a widget's style gives a paragraph; what it leaves unset comes
// from the defaults passed to `draw_paragraph`.
struct ParagraphStyle {
  std::optional<toolkit::Color> color;
  std::optional<toolkit::Color> highlight;
};

// Draws a paragraph inside `bounds` at the origin its alignment gives, and
// its highlight behind it as snapped quads.
void draw_paragraph(RendererLayers& layers, toolkit::Color default_color, const toolkit::Rectangle& bounds,
                    const Paragraph& paragraph, const ParagraphStyle& style, toolkit::Color default_highlight,
                    const toolkit::Rectangle& clip_bounds);

// The renderer's snapping scale as (a, b × horizontal scale), GPU only; the
// product is device pixels per layout unit.
std::optional<std::array<float, 2>> snap_scale(const RendererLayers& layers);

}  // namespace lumenplate
