#pragma once
// An editable text over the drawing layer's editor: the multi-line text
// editor, and in its single-line form the text input (no wrapping, Enter
// submits, pasted line breaks become spaces). It sends its whole text after
// every edit; without an input message it is read-only (selecting and
// copying still work). A masked input shows a bullet per character.
#include <functional>
#include <optional>
#include <string>

#include "lumenplate/text/editor.h"
#include "lumenplate/text/paragraph.h"
#include "toolkit/core/background.h"
#include "toolkit/core/quad.h"
#include "toolkit/theme.h"
#include "toolkit/widget.h"

namespace toolkit {

namespace text_input {

enum class Status : std::uint8_t { Active, Hovered, Focused, FocusedHovered, Disabled };

struct Style {
  Background background = Color::transparent;
  Border border;
  Color placeholder = Color::black;
  Color value = Color::black;  // the text and the caret
  Color selection = Color::black;
};

using StyleFn = std::function<Style(const Theme&, Status)>;

// The default: the weakest background level with a border that brightens on
// hover and takes the primary colour while focused.
Style default_style(const Theme& theme, Status status);

inline constexpr Padding default_padding{5};

}  // namespace text_input

// The text editor shares the text input's style record and statuses.
namespace text_editor {
using Status = text_input::Status;
using Style = text_input::Style;
using StyleFn = text_input::StyleFn;
inline Style default_style(const Theme& theme, Status status) { return text_input::default_style(theme, status); }
}  // namespace text_editor

class TextEditorWidget final : public Widget {
 public:
  struct State final : widget::Focusable {
    lumenplate::Editor editor;                // the text
    std::optional<lumenplate::Editor> masked;  // its bullets, in masked mode
    lumenplate::PlainParagraph placeholder;
    std::string value;      // the value of the last layout, or the last edit sent
    bool edit_sent = false;  // an edit went out and no view has answered it yet
    std::optional<Instant> focused_at;        // when the focus or the text last changed
    Instant now{};
    bool window_focused = true;
    bool dragging = false;
    Instant last_click{};
    Point last_click_at;
    std::uint8_t click_kind = 0;  // 0 single, 1 double, 2 triple
    float scroll_x = 0;           // a single line's horizontal scroll
    float text_width = 0;         // the room for a single line's text
    std::string preedit;          // what the input method is composing
    mutable std::optional<text_input::Status> drawn;

    bool is_focused() const override { return focused_at.has_value(); }
    void focus() override;
    void unfocus() override;
    const lumenplate::Editor& shown() const { return masked ? *masked : editor; }
  };

  TextEditorWidget(std::string value, bool single_line);

  std::optional<widget::Id> widget_id;
  std::string value;
  std::string placeholder;
  std::optional<Font> font;
  std::optional<float> text_size;
  LineHeight line_height;
  Padding padding = text_input::default_padding;
  Length width = Length::fill();
  Length height;
  std::uint8_t wrapping = wrap_mode::word;  // multi-line only
  std::uint8_t alignment = halign::default_;
  bool single_line = true;
  bool secure = false;
  std::function<AnyMessage(std::string)> on_input;  // empty: read-only
  std::function<AnyMessage()> on_submit;
  text_input::StyleFn style = text_input::default_style;

  Sizing size() const override { return {width, height}; }
  Tag tag() const override { return typeid(State); }
  AnyState initial_state() const override;
  const widget::Id* id() const override { return widget_id ? &*widget_id : nullptr; }
  void diff(Tree& tree) const override;
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  toolkit::Status on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                           const Rectangle& viewport) override;
  mouse::Interaction mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                       const Rectangle& viewport, const Theme& theme) const override;
  void operate(Tree& tree, Layout layout, widget::Operator& op) const override;
  bool hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const override;
  std::optional<bool> enabled() const override { return static_cast<bool>(on_input); }
  std::any current_style(const Tree& tree, Layout layout, mouse::Cursor cursor, const Theme& theme) const override {
    return style(theme, status(tree.state.get<State>(), layout.bounds(), cursor));
  }

  text_input::Status status(const State& state, const Rectangle& bounds, mouse::Cursor cursor) const;
  // Where the text starts: the bounds shrunk by the padding, a single line
  // centred vertically, moved left by the horizontal scroll.
  Point text_origin(const State& state, const Rectangle& bounds) const;

 private:
  toolkit::Status on_key(State& state, const keyboard::KeyPressed& key, Shell& shell) const;
  // Carries out a motion, selection or pointer action on the shown editor,
  // and on the text behind the bullets in masked mode.
  void act(State& state, const EditorAction& action) const;
  // Carries out an edit; sends the new text when it changed.
  void edit(State& state, EditorEdit edit, Shell& shell) const;
  void insert_text(State& state, std::string_view text, Shell& shell) const;
  void follow_caret(State& state) const;
  float line_height_px() const;
};

// The text the widget shows now, what is selected of it and whether it has
// the focus: what tests read.
struct EditorReading {
  std::string value;
  std::optional<std::string> selection;
  bool focused = false;
};
EditorReading read_editor(const TextEditorWidget::State& state);

template <class M, bool SingleLine>
class EditableText {
 public:
  using Message = M;

  EditableText(std::string placeholder, std::string value)
      : w_(std::make_unique<TextEditorWidget>(std::move(value), SingleLine)) {
    w_->placeholder = std::move(placeholder);
  }

  // What every edit sends: the whole new text. Without it the text is read-only.
  template <class F>
    requires(std::is_void_v<M> || std::same_as<std::invoke_result_t<F&, std::string>, M>)
  auto on_input(F f) && -> EditableText<std::invoke_result_t<F&, std::string>, SingleLine> {
    using N = std::invoke_result_t<F&, std::string>;
    w_->on_input = [f = std::move(f)](std::string text) mutable { return AnyMessage(N(f(std::move(text)))); };
    return EditableText<N, SingleLine>(std::move(w_));
  }
  template <class F>
    requires(std::is_void_v<M> || std::same_as<std::invoke_result_t<F&, std::string>, M>)
  auto on_input_maybe(std::optional<F> f) && -> EditableText<std::invoke_result_t<F&, std::string>, SingleLine> {
    using N = std::invoke_result_t<F&, std::string>;
    if (f) {
      w_->on_input = [f = std::move(*f)](std::string text) mutable { return AnyMessage(N(f(std::move(text)))); };
    } else {
      w_->on_input = nullptr;
    }
    return EditableText<N, SingleLine>(std::move(w_));
  }
  // What Enter sends (single line only).
  template <class N>
    requires(std::is_void_v<M> || std::same_as<N, M>)
  EditableText<N, SingleLine> on_submit(N message) && {
    w_->on_submit = [message = std::move(message)] { return AnyMessage(message); };
    return EditableText<N, SingleLine>(std::move(w_));
  }

  EditableText id(widget::Id id) && { return w_->widget_id = std::move(id), std::move(*this); }
  EditableText font(Font f) && { return w_->font = f, std::move(*this); }
  EditableText size(float px) && { return w_->text_size = px, std::move(*this); }
  EditableText line_height(LineHeight l) && { return w_->line_height = l, std::move(*this); }
  EditableText padding(Padding p) && { return w_->padding = p, std::move(*this); }
  EditableText width(Length l) && { return w_->width = l, std::move(*this); }
  EditableText height(Length l) && { return w_->height = l, std::move(*this); }
  EditableText align_x(Alignment a) && { return w_->alignment = horizontal_alignment(a), std::move(*this); }
  // Shows a bullet for every character; copying and cutting are off.
  EditableText secure(bool s = true) && { return w_->secure = s, std::move(*this); }
  // One of `wrap_mode` (multi-line only).
  EditableText wrapping(std::uint8_t mode) && { return w_->wrapping = mode, std::move(*this); }
  EditableText style(text_input::StyleFn s) && { return w_->style = std::move(s), std::move(*this); }

  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  template <class, bool>
  friend class EditableText;
  explicit EditableText(std::unique_ptr<TextEditorWidget> w) : w_(std::move(w)) {}
  static std::uint8_t horizontal_alignment(Alignment a) {
    return a == Alignment::Center ? halign::center : a == Alignment::End ? halign::right : halign::default_;
  }
  std::unique_ptr<TextEditorWidget> w_;
};

template <class M = void>
using TextInput = EditableText<M, true>;
template <class M = void>
using TextEditor = EditableText<M, false>;

namespace widget {

// A single-line text input showing `value`, with `placeholder` while empty.
inline TextInput<> text_input(std::string placeholder, std::string value) {
  return TextInput<>(std::move(placeholder), std::move(value));
}

// A multi-line text editor showing `value`; it grows with its text unless
// given a height.
inline TextEditor<> text_editor(std::string value) { return TextEditor<>(std::string(), std::move(value)); }

}  // namespace widget

}  // namespace toolkit
