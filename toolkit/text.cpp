/*
 * Gives text its theme colours, a process-wide default font and size, alignment bytes, and
 * TextWidget's layout and drawing. Layout stores a paragraph in the widget's tree state and draw
 * reads it back, so a tree is laid out before it is drawn.
 */
#include "toolkit/text.h"

namespace toolkit {

namespace text {

Style default_style(const Theme&) { return {}; }
Style primary(const Theme& theme) { return {theme.palette().primary}; }
Style secondary(const Theme& theme) { return {theme.extended().secondary.base.color}; }
Style success(const Theme& theme) { return {theme.palette().success}; }
Style warning(const Theme& theme) { return {theme.palette().warning}; }
Style danger(const Theme& theme) { return {theme.palette().danger}; }

}  // namespace text

namespace {
// A function-local static built on first use; set_text_defaults replaces it by copy, and
// text_defaults returns a reference to it.
TextDefaults& defaults_record() {
  static TextDefaults d;
  return d;
}
}  // namespace

void set_text_defaults(TextDefaults defaults) { defaults_record() = defaults; }
const TextDefaults& text_defaults() { return defaults_record(); }

std::uint8_t horizontal_alignment_of(Alignment a) {
  switch (a) {
    case Alignment::Start: return halign::default_;
    case Alignment::Center: return halign::center;
    case Alignment::End: return halign::right;
  }
  // Reached only for a value outside the three enumerators; it falls back to the Start mapping.
  return halign::default_;
}

std::uint8_t vertical_alignment_of(Alignment a) {
  switch (a) {
    case Alignment::Start: return valign::top;
    case Alignment::Center: return valign::center;
    case Alignment::End: return valign::bottom;
  }
  return valign::top;
}

toolkit::Text TextWidget::description(Size bounds) const {
  toolkit::Text t;
  t.content = content_;
  t.bounds = bounds;
  // An unset size or font is read from the defaults at each call, so defaults changed later apply
  // to the next layout.
  t.size = size_.value_or(text_defaults().size);
  t.line_height = line_height_;
  t.font = font_.value_or(text_defaults().font);
  // Bold changes only the weight of the chosen or default font.
  if (bold_) t.font.weight = weight_bold;
  t.horizontal_alignment = horizontal_alignment_of(align_x_);
  t.vertical_alignment = vertical_alignment_of(align_y_);
  t.shaping = shaping_;
  t.wrapping = wrapping_;
  return t;
}

Node TextWidget::layout(Tree& tree, const Limits& outer) const {
  // The widget's own width and height narrow the outer limits first, so the paragraph is built for
  // the largest size they allow.
  const Limits limits = outer.width(width_).height(height_);
  auto& state = tree.state.get<State>();
  lumenplate::refresh_holder(state.paragraph, description(limits.max()));
  return Node(limits.resolve(width_, height_, lumenplate::min_bounds(state.paragraph.paragraph)));
}

void TextWidget::draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
                mouse::Cursor, const Rectangle& viewport) const {
  const auto& state = tree.state.get<State>();
  // When the style sets no colour, the colour handed down in defaults is used.
  const Color color = style_(theme).color.value_or(defaults.text_color);
  renderer.fill_paragraph(state.paragraph.paragraph, layout.bounds(), color, Color::transparent, viewport);
}

}  // namespace toolkit
