#pragma once
// A check box with its label: a click on the box or the label sends the
// toggled state; without a toggle message it is disabled.
#include <functional>
#include <optional>
#include <string>

#include "lumenplate/text/paragraph.h"
#include "toolkit/core/background.h"
#include "toolkit/core/quad.h"
#include "toolkit/theme.h"
#include "toolkit/widget.h"

namespace toolkit {

namespace checkbox {

enum class Status : std::uint8_t { Active, Hovered, Disabled };

struct Style {
  Background background = Color::transparent;  // the box
  Color icon_color = Color::black;             // the check mark
  Border border;
  std::optional<Color> text_color;  // the label; none: the colour handed down
};

// The style for a status, checked or not.
using StyleFn = std::function<Style(const Theme&, Status, bool checked)>;

// The default: a primary box when checked, a weak one when not.
Style primary(const Theme& theme, Status status, bool checked);

}  // namespace checkbox

class CheckboxWidget final : public Widget {
 public:
  struct State {
    lumenplate::PlainParagraph label;
    lumenplate::PlainParagraph mark;
    bool pressed = false;
    mutable std::optional<checkbox::Status> drawn;
  };

  CheckboxWidget(std::string label, bool checked) : label(std::move(label)), checked(checked) {}

  std::string label;
  bool checked = false;
  std::function<AnyMessage(bool)> on_toggle;  // empty: disabled
  std::optional<widget::Id> widget_id;
  std::optional<float> text_size;
  std::optional<Font> font;
  float box_size = 16;
  float spacing = 8;
  Length width;
  checkbox::StyleFn style = checkbox::primary;

  Sizing size() const override { return {width, Length::shrink()}; }
  Tag tag() const override { return typeid(State); }
  AnyState initial_state() const override { return AnyState::of(State{}); }
  const widget::Id* id() const override { return widget_id ? &*widget_id : nullptr; }
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  toolkit::Status on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                           const Rectangle& viewport) override;
  mouse::Interaction mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                       const Rectangle& viewport, const Theme& theme) const override;
  bool hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const override;
  std::optional<std::string_view> shown_text() const override { return label; }
  std::optional<bool> enabled() const override { return static_cast<bool>(on_toggle); }
  std::any current_style(const Tree&, Layout layout, mouse::Cursor cursor, const Theme& theme) const override {
    return style(theme, status(layout.bounds(), cursor), checked);
  }

  checkbox::Status status(const Rectangle& bounds, mouse::Cursor cursor) const;
};

template <class M = void>
class Checkbox {
 public:
  using Message = M;

  Checkbox(std::string label, bool checked) : w_(std::make_unique<CheckboxWidget>(std::move(label), checked)) {}

  // What a toggle sends, given the new state.
  template <class F>
    requires(std::is_void_v<M> || std::same_as<std::invoke_result_t<F&, bool>, M>)
  auto on_toggle(F f) && -> Checkbox<std::invoke_result_t<F&, bool>> {
    using N = std::invoke_result_t<F&, bool>;
    w_->on_toggle = [f = std::move(f)](bool checked) mutable { return AnyMessage(N(f(checked))); };
    return Checkbox<N>(std::move(w_));
  }
  // The same, or disabled when there is no function.
  template <class F>
    requires(std::is_void_v<M> || std::same_as<std::invoke_result_t<F&, bool>, M>)
  auto on_toggle_maybe(std::optional<F> f) && -> Checkbox<std::invoke_result_t<F&, bool>> {
    using N = std::invoke_result_t<F&, bool>;
    if (f) {
      w_->on_toggle = [f = std::move(*f)](bool checked) mutable { return AnyMessage(N(f(checked))); };
    } else {
      w_->on_toggle = nullptr;
    }
    return Checkbox<N>(std::move(w_));
  }

  Checkbox id(widget::Id id) && { return w_->widget_id = std::move(id), std::move(*this); }
  Checkbox text_size(float px) && { return w_->text_size = px, std::move(*this); }
  Checkbox font(Font f) && { return w_->font = f, std::move(*this); }
  // The box's side.
  Checkbox size(float px) && { return w_->box_size = px, std::move(*this); }
  // The room between the box and the label.
  Checkbox spacing(float px) && { return w_->spacing = px, std::move(*this); }
  Checkbox width(Length l) && { return w_->width = l, std::move(*this); }
  Checkbox style(checkbox::StyleFn s) && { return w_->style = std::move(s), std::move(*this); }

  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  template <class>
  friend class Checkbox;
  explicit Checkbox(std::unique_ptr<CheckboxWidget> w) : w_(std::move(w)) {}
  std::unique_ptr<CheckboxWidget> w_;
};

namespace widget {

inline Checkbox<> checkbox(std::string label, bool checked) { return Checkbox<>(std::move(label), checked); }

}  // namespace widget

}  // namespace toolkit
