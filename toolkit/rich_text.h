/*
 * Declares the rich text widget and its span builders. Each SpanSpec holds its content plus
 * optional overrides, which layout copies into the spans it gives the paragraph builder. The
 * widget keeps the built paragraph in its tree state together with the specs it came from, so
 * later layouts can reuse or just resize it. The span and rich_text helpers create specs and wrap
 * them into the widget.
 */
#pragma once
// Rich text: spans of text, each with its own colour, font, size and line
// height where it sets one, laid out as one paragraph that wraps as a whole.
#include <optional>
#include <string>
#include <vector>

#include "lumenplate/text/paragraph.h"
#include "toolkit/text.h"

namespace toolkit {

// One piece of a rich text; what it leaves unset comes from the text.
struct SpanSpec {
  std::string content;
  std::optional<float> size_px;
  std::optional<LineHeight> line_height_value;
  std::optional<Font> font_value;
  std::optional<Color> color_value;
  // Unlike the other settings this one is not optional; it is always passed, as a
  // default-constructed Padding when never set.
  Padding padding_value;

  SpanSpec size(float px) && { return size_px = px, std::move(*this); }
  SpanSpec line_height(LineHeight l) && { return line_height_value = l, std::move(*this); }
  SpanSpec font(Font f) && { return font_value = f, std::move(*this); }
  SpanSpec color(Color c) && { return color_value = c, std::move(*this); }
  SpanSpec padding(Padding p) && { return padding_value = p, std::move(*this); }

  // Memberwise equality lets layout tell whether the stored paragraph came from the same spans.
  // Every field counts, content and colour included, so any change forces a rebuild.
  friend bool operator==(const SpanSpec&, const SpanSpec&) = default;
};

class RichTextWidget final : public Widget {
 public:
  struct State {
    std::optional<lumenplate::Paragraph> paragraph;
    std::vector<SpanSpec> spans;  // what the paragraph was built from
  };

  explicit RichTextWidget(std::vector<SpanSpec> spans);

  RichTextWidget size(float px) && { return size_ = px, std::move(*this); }
  RichTextWidget line_height(LineHeight l) && { return line_height_ = l, std::move(*this); }
  RichTextWidget font(Font f) && { return font_ = f, std::move(*this); }
  RichTextWidget width(Length l) && { return width_ = l, std::move(*this); }
  RichTextWidget height(Length l) && { return height_ = l, std::move(*this); }
  RichTextWidget align_x(Alignment a) && { return align_x_ = a, std::move(*this); }
  RichTextWidget align_y(Alignment a) && { return align_y_ = a, std::move(*this); }
  RichTextWidget style(text::StyleFn s) && { return style_ = std::move(s), std::move(*this); }

  Sizing size() const override { return {width_, height_}; }
  Tag tag() const override { return typeid(State); }
  AnyState initial_state() const override { return AnyState::of(State{}); }
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  // joined_ is filled once in the constructor, so the returned view stays valid for as long as the
  // widget lives.
  std::optional<std::string_view> shown_text() const override { return joined_; }
  std::any current_style(const Tree&, Layout, mouse::Cursor, const Theme& theme) const override {
    return style_(theme);
  }

  std::unique_ptr<Widget> into_widget() && { return std::make_unique<RichTextWidget>(std::move(*this)); }

 private:
  // Gathers the text settings for a paragraph within `bounds`, taking size and font from the text
  // defaults where none is set.
  toolkit::Text description(Size bounds) const;

  std::vector<SpanSpec> spans_;
  // The spans' contents joined without separators: spans "ab" and "c" give "abc".
  std::string joined_;
  std::optional<float> size_;
  LineHeight line_height_;
  std::optional<Font> font_;
  Length width_;
  Length height_;
  Alignment align_x_ = Alignment::Start;
  Alignment align_y_ = Alignment::Start;
  text::StyleFn style_ = text::default_style;
};

namespace widget {
inline SpanSpec span(std::string content) { return SpanSpec{std::move(content)}; }
template <class... S>
RichTextWidget rich_text(S... spans) {
  std::vector<SpanSpec> v;
  (v.push_back(SpanSpec(std::move(spans))), ...);
  return RichTextWidget(std::move(v));
}
inline RichTextWidget rich_text(std::vector<SpanSpec> spans) { return RichTextWidget(std::move(spans)); }
}  // namespace widget

}  // namespace toolkit
