/*
 * Builds and draws a rich text. The constructor joins the spans' contents for shown_text. Layout
 * keeps one paragraph in the widget state and rebuilds it only when the spans or text settings
 * change. Draw paints that paragraph in the style's colour, or the inherited text colour when the
 * style sets none.
 */
#include "toolkit/rich_text.h"

namespace toolkit {

RichTextWidget::RichTextWidget(std::vector<SpanSpec> spans) : spans_(std::move(spans)) {
  for (const auto& s : spans_) joined_ += s.content;
}

toolkit::Text RichTextWidget::description(Size bounds) const {
  toolkit::Text t;
  t.bounds = bounds;
  t.size = size_.value_or(text_defaults().size);
  t.line_height = line_height_;
  t.font = font_.value_or(text_defaults().font);
  t.horizontal_alignment = horizontal_alignment_of(align_x_);
  t.vertical_alignment = vertical_alignment_of(align_y_);
  return t;
}

Node RichTextWidget::layout(Tree& tree, const Limits& outer) const {
  const Limits limits = outer.width(width_).height(height_);
  auto& state = tree.state.get<State>();
  const toolkit::Text text = description(limits.max());
  // With no paragraph yet, or with spans that differ from those it was built from, the paragraph
  // is rebuilt. Otherwise comparing it with the new description decides between rebuilding, only
  // resizing to the new bounds, or keeping it as is.
  const auto refresh = state.paragraph && state.spans == spans_ ? lumenplate::compare_with_text(*state.paragraph, text)
                                                                 : lumenplate::RefreshKind::Rebuild;
  if (refresh == lumenplate::RefreshKind::Rebuild) {
    std::vector<toolkit::Span> spans;
    spans.reserve(spans_.size());
    for (const auto& s : spans_) {
      spans.push_back({s.content, s.size_px, s.line_height_value, s.font_value, s.color_value, s.padding_value});
    }
    state.paragraph = lumenplate::build_rich_paragraph(text, spans);
    state.spans = spans_;
    // A freshly built paragraph is also resized so it wraps to the current bounds.
    lumenplate::resize_paragraph(*state.paragraph, text.bounds);
  } else if (refresh == lumenplate::RefreshKind::Resize) {
    lumenplate::resize_paragraph(*state.paragraph, text.bounds);
  }
  // The paragraph's minimum bounds serve as the content size that the width and height lengths
  // resolve against.
  return Node(limits.resolve(width_, height_, lumenplate::min_bounds(*state.paragraph)));
}

void RichTextWidget::draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults,
                          Layout layout, mouse::Cursor, const Rectangle& viewport) const {
  const auto& state = tree.state.get<State>();
  // Nothing is drawn until a layout has built a paragraph.
  if (!state.paragraph) return;
  const Color color = style_(theme).color.value_or(defaults.text_color);
  renderer.fill_paragraph(*state.paragraph, layout.bounds(), color, Color::transparent, viewport);
}

}  // namespace toolkit
