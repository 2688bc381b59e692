#pragma once
// Text: a plain text laid out through the drawing layer's paragraphs, in any
// loaded family, weight and size. Its style is only a colour; without one it
// takes the colour handed down by the enclosing container, else the theme's.
#include <functional>
#include <optional>
#include <string>

#include "toolkit/core/color.h"
#include "toolkit/core/text.h"
#include "toolkit/theme.h"
#include "toolkit/widget.h"
#include "lumenplate/text/paragraph.h"

namespace toolkit {

namespace text {

struct Style {
  // None: the colour handed down by the enclosing container, else the theme's text colour.
  std::optional<Color> color;
};

using StyleFn = std::function<Style(const Theme&)>;

Style default_style(const Theme& theme);
Style primary(const Theme& theme);
// The extended palette's dim grey, for muted lines.
Style secondary(const Theme& theme);
Style success(const Theme& theme);
Style warning(const Theme& theme);
Style danger(const Theme& theme);

}  // namespace text

// The font and size of texts that name none. The runner sets them from its
// settings before the first view; the simulator does the same.
struct TextDefaults {
  Font font;
  float size = 16;
};
void set_text_defaults(TextDefaults defaults);
const TextDefaults& text_defaults();

class TextWidget final : public Widget {
 public:
  struct State {
    lumenplate::PlainParagraph paragraph;
  };

  explicit TextWidget(std::string content) : content_(std::move(content)) {}

  TextWidget size(float px) && { return size_ = px, std::move(*this); }
  TextWidget line_height(LineHeight l) && { return line_height_ = l, std::move(*this); }
  TextWidget font(Font f) && { return font_ = f, std::move(*this); }
  // The same font in bold.
  TextWidget bold() && { return bold_ = true, std::move(*this); }
  TextWidget width(Length l) && { return width_ = l, std::move(*this); }
  TextWidget height(Length l) && { return height_ = l, std::move(*this); }
  // Where the text sits in its box, and how its lines align.
  TextWidget align_x(Alignment a) && { return align_x_ = a, std::move(*this); }
  TextWidget align_y(Alignment a) && { return align_y_ = a, std::move(*this); }
  TextWidget center() && { return align_x_ = align_y_ = Alignment::Center, std::move(*this); }
  // One of `wrap_mode`: none, word (the default), glyph, word or glyph.
  TextWidget wrapping(std::uint8_t mode) && { return wrapping_ = mode, std::move(*this); }
  TextWidget shaping(std::uint8_t mode) && { return shaping_ = mode, std::move(*this); }
  TextWidget color(Color c) && {
    style_ = [c](const Theme&) { return text::Style{c}; };
    return std::move(*this);
  }
  TextWidget style(text::StyleFn s) && { return style_ = std::move(s), std::move(*this); }

  // The description this text is laid out with inside `bounds`.
  toolkit::Text description(Size bounds) const;

  Sizing size() const override { return {width_, height_}; }
  Tag tag() const override { return typeid(State); }
  AnyState initial_state() const override { return AnyState::of(State{}); }
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  std::optional<std::string_view> shown_text() const override { return content_; }
  std::any current_style(const Tree&, Layout, mouse::Cursor, const Theme& theme) const override {
    return style_(theme);
  }

  std::unique_ptr<Widget> into_widget() && { return std::make_unique<TextWidget>(std::move(*this)); }

 private:
  std::string content_;
  std::optional<float> size_;
  LineHeight line_height_;
  std::optional<Font> font_;
  bool bold_ = false;
  Length width_;
  Length height_;
  Alignment align_x_ = Alignment::Start;
  Alignment align_y_ = Alignment::Start;
  std::uint8_t wrapping_ = wrap_mode::word;
  std::uint8_t shaping_ = shaping_mode::automatic;
  text::StyleFn style_ = text::default_style;
};

// The text's horizontal and vertical alignment bytes for box alignments.
std::uint8_t horizontal_alignment_of(Alignment a);
std::uint8_t vertical_alignment_of(Alignment a);

namespace widget {
inline TextWidget text(std::string content) { return TextWidget(std::move(content)); }
}  // namespace widget

}  // namespace toolkit
