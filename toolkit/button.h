/*
 * Declares the button statuses and styles, the ButtonWidget that holds the content and its
 * settings, and the Button builder that fills that widget through setters called on rvalues.
 * Button's message type stays void until on_press or on_press_maybe fixes it. Both of those move
 * the same widget into a Button<N>. widget::button builds a Button whose message type comes from
 * the content.
 */
#pragma once
// A button around any content. A press (button down and up over it) sends its
// message; a button without a message is disabled.
#include <functional>
#include <optional>

#include "toolkit/core/background.h"
#include "toolkit/core/quad.h"
#include "toolkit/theme.h"
#include "toolkit/widget.h"

namespace toolkit {

namespace button {

enum class Status : std::uint8_t { Active, Hovered, Pressed, Disabled };

// With no background set and black text by default, the text style only has to set the text
// colour.
struct Style {
  std::optional<Background> background;
  Color text_color = Color::black;
  Border border;
  Shadow shadow;
  bool snap = false;
};

using StyleFn = std::function<Style(const Theme&, Status)>;

// The default: the primary colour.
Style primary(const Theme& theme, Status status);
Style secondary(const Theme& theme, Status status);
Style success(const Theme& theme, Status status);
Style danger(const Theme& theme, Status status);
// Text only, without a background.
Style text(const Theme& theme, Status status);

inline constexpr Padding default_padding{5, 10};

}  // namespace button

class ButtonWidget final : public Widget {
 public:
  // Kept in the widget tree, so it lasts across rebuilds of the widget.
  struct State {
    bool pressed = false;
    // Mutable because draw is const. It stays empty until the first draw, so no redraw is asked
    // before then.
    mutable std::optional<button::Status> drawn;  // the status of the last draw
  };

  explicit ButtonWidget(std::unique_ptr<Widget> content);

  std::unique_ptr<Widget> content;
  std::function<AnyMessage()> on_press;  // empty: disabled
  std::optional<widget::Id> widget_id;
  Length width;
  Length height;
  Padding padding = button::default_padding;
  bool clip = false;
  // Called on every draw and by current_style with the status of that moment.
  button::StyleFn style = button::primary;

  Sizing size() const override { return {width, height}; }
  // Names the state type that the tree keeps for this widget.
  Tag tag() const override { return typeid(State); }
  AnyState initial_state() const override { return AnyState::of(State{}); }
  // Null when no id was given.
  const widget::Id* id() const override { return widget_id ? &*widget_id : nullptr; }
  std::size_t child_count() const override { return 1; }
  const Widget& child(std::size_t) const override { return *content; }
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  Status on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                  const Rectangle& viewport) override;
  mouse::Interaction mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                       const Rectangle& viewport, const Theme& theme) const override;
  bool hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const override;
  // A button counts as enabled exactly when it has a message to send.
  std::optional<bool> enabled() const override { return static_cast<bool>(on_press); }
  // Gives the same style draw would pick for this state and pointer.
  std::any current_style(const Tree& tree, Layout layout, mouse::Cursor cursor, const Theme& theme) const override {
    return style(theme, status(tree.state.get<State>(), layout.bounds(), cursor));
  }

  // The status the button shows with this state and pointer.
  button::Status status(const State& state, const Rectangle& bounds, mouse::Cursor cursor) const;
};

template <class M = void>
class Button {
 public:
  using Message = M;

  // The content first becomes an Element<M>, then the boxed widget the button wraps.
  template <class E>
    requires IntoElement<E, M>
  Button(Wrap, E content) : w_(std::make_unique<ButtonWidget>(Element<M>(std::move(content)).into_widget())) {}

  // The message a press sends; the button then takes that message type.
  template <class N>
    requires(std::is_void_v<M> || std::same_as<N, M>)
  Button<N> on_press(N message) && {
    // The lambda is not mutable, so each press builds the AnyMessage from a copy of the stored
    // message.
    w_->on_press = [message = std::move(message)] { return AnyMessage(message); };
    // The widget moves into the new builder and leaves this one empty, so only the result may be
    // used.
    return Button<N>(std::move(w_));
  }
  // The same, or disabled when there is no message.
  template <class N>
    requires(std::is_void_v<M> || std::same_as<N, M>)
  Button<N> on_press_maybe(std::optional<N> message) && {
    if (message) {
      w_->on_press = [message = std::move(*message)] { return AnyMessage(message); };
    } else {
      // Clears any message set earlier, which disables the button.
      w_->on_press = nullptr;
    }
    return Button<N>(std::move(w_));
  }

  Button id(widget::Id id) && { return w_->widget_id = std::move(id), std::move(*this); }
  Button width(Length l) && { return w_->width = l, std::move(*this); }
  Button height(Length l) && { return w_->height = l, std::move(*this); }
  Button padding(Padding p) && { return w_->padding = p, std::move(*this); }
  Button clip(bool c) && { return w_->clip = c, std::move(*this); }
  Button style(button::StyleFn s) && { return w_->style = std::move(s), std::move(*this); }

  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  // Lets each Button<N> reach the private constructor of another Button, which on_press needs.
  template <class>
  friend class Button;
  explicit Button(std::unique_ptr<ButtonWidget> w) : w_(std::move(w)) {}
  std::unique_ptr<ButtonWidget> w_;
};

namespace widget {

// The message type comes from the content, and it is void when the content sends none.
template <class E>
Button<message_of_t<E>> button(E content) {
  return Button<message_of_t<E>>(wrap, std::move(content));
}

}  // namespace widget

}  // namespace toolkit
