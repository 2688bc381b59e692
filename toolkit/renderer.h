#pragma once
// What widgets draw through. `LayerRenderer` files everything into the
// drawing layer's layer stack, which the software renderer then draws; tests
// may record the calls instead.
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "toolkit/core/background.h"
#include "toolkit/core/color.h"
#include "toolkit/core/geometry.h"
#include "toolkit/core/image.h"
#include "toolkit/core/padding.h"
#include "toolkit/core/quad.h"
#include "toolkit/core/svg.h"
#include "toolkit/core/text.h"
#include "toolkit/core/transformation.h"

namespace lumenplate {
class Paragraph;
class Editor;
}  // namespace lumenplate

namespace toolkit {

// Drawing settings handed down the widget tree: a container's text colour
// reaches the texts inside it that set none.
struct Defaults {
  Color text_color = Color::black;
};

// The colours an editor's text is drawn in.
struct EditorLook {
  Color text;
  Color placeholder;
  Color selection;
  Color cursor;
};

// A focused editor's caret clock: when the focus last changed (the caret
// restarts its blink), the time now, and whether the window has the focus.
struct EditorCaret {
  std::chrono::steady_clock::time_point updated_at;
  std::chrono::steady_clock::time_point now;
  bool window_focused = true;
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  virtual void fill_quad(const Quad& quad, const Background& background) = 0;
  // Everything drawn until the matching pop_clip is clipped to `bounds`, and
  // drawn above what the enclosing layer holds.
  virtual void push_clip(const Rectangle& bounds) = 0;
  virtual void pop_clip() = 0;

  // Everything drawn until the matching pop is mapped by `t` first, then by
  // the transformations pushed before it (a scroll area moves its content so).
  void push_transformation(const Transformation& t);
  void pop_transformation();
  // What the transformations pushed so far map to, together.
  const Transformation& transformation() const;

  // A laid-out paragraph drawn inside `bounds` by its alignment, with its
  // selection highlight (if any) behind it.
  virtual void fill_paragraph(const lumenplate::Paragraph& paragraph, const Rectangle& bounds, Color color,
                              Color highlight, const Rectangle& clip) {}
  // A plain text the renderer lays out (and keeps laid out while it is drawn).
  virtual void fill_text(OwnedText text, Point position, Color color, const Rectangle& clip) {}
  // A text editor inside `bounds` shrunk by `padding`: its placeholder when
  // it is empty, else its text; while focused, its selection or caret.
  virtual void fill_editor(const lumenplate::Editor& editor, const lumenplate::Paragraph& placeholder,
                           const Rectangle& bounds, const Padding& padding, const Rectangle& viewport,
                           const EditorLook& look, const std::optional<EditorCaret>& caret) {}
  virtual void draw_image(Image image, const Rectangle& bounds, const Rectangle& clip) {}
  virtual void draw_svg(Svg svg, const Rectangle& bounds, const Rectangle& clip) {}

  // Overlays: `draw` runs after the whole view has drawn, above all of it,
  // under the transformation in force now. It gets the window's area in
  // those coordinates, so that what it draws can be kept inside.
  using Overlay = std::function<void(Renderer&, const Rectangle& window)>;
  void defer(Overlay draw);
  // Draws the overlays deferred so far, each in a layer of its own over the
  // window's area (in untransformed coordinates).
  void draw_overlays(const Rectangle& window);
  bool has_overlays() const { return !overlays_.empty(); }

  void fill_quad(const Quad& quad, Color color) { fill_quad(quad, Background(color)); }

 protected:
  virtual void on_push_transformation(const Transformation& t) = 0;
  virtual void on_pop_transformation() = 0;

 private:
  std::vector<Transformation> transformations_;
  std::vector<std::pair<Overlay, Transformation>> overlays_;
};

}  // namespace toolkit
