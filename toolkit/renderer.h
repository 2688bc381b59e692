#pragma once
// What widgets draw through. The drawing layer backs it with its layer stack;
// tests record the calls. Text, images and SVGs come with the drawing layer.
#include "toolkit/core/background.h"
#include "toolkit/core/color.h"
#include "toolkit/core/geometry.h"
#include "toolkit/core/quad.h"
#include "toolkit/core/transformation.h"

namespace toolkit {

// Drawing settings handed down the widget tree: a container's text colour
// reaches the texts inside it that set none.
struct Defaults {
  Color text_color = Color::black;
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
  virtual void push_transformation(const Transformation& t) = 0;
  virtual void pop_transformation() = 0;

  void fill_quad(const Quad& quad, Color color) { fill_quad(quad, Background(color)); }
};

}  // namespace toolkit
