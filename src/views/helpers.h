#pragma once
// The window's recurring small pieces: a button's padding, a title, a
// tooltip bubble, a square icon button, a text link, a dialog's scrolling
// list and a frame with a metal knob in each corner.
#include <optional>
#include <string>

#include "src/app/message.h"
#include "src/views/icons.h"
#include "src/views/styles.h"
#include "src/views/theme.h"
#include "toolkit/widgets.h"

namespace tarnwick {

// The padding of a text button: 5 above and below, 10 at the sides.
inline toolkit::Padding control_padding() { return toolkit::Padding(5, 10); }

// A title: "Cinzel" bold at `size`, in gold.
toolkit::TextWidget view_title(std::string text, float size = 20);

// The tooltip bubble of a text: size `text_size`, padding `padding`, at most 360 wide.
toolkit::Element<void> tooltip_text(std::string tip, float text_size);

// A control with a tooltip: the tip at size 13 in a bubble, below the
// control with no gap, at once, kept inside the window.
template <class E>
toolkit::Tooltip<toolkit::message_of_t<E>> view_with_tooltip(E control, std::string tip) {
  return toolkit::widget::tooltip(std::move(control), tooltip_text(std::move(tip), 13), toolkit::tooltip::Position::Bottom)
      .padding(toolkit::Padding(6, 10))
      .max_width(360)
      .style(style::tooltip_bubble);
}

// The side of an icon inside an icon button of `side`: half the side under
// 36, else 24.
float icon_side_for(float side);

// A square button holding only an icon, tinted with the style's text colour
// (its disabled colour without a message), with a small tooltip.
template <class M>
toolkit::Tooltip<M> view_icon_button(std::string id, Icon icon, float side, toolkit::button::StyleFn style_fn,
                                     std::string tip, std::optional<M> message) {
  const float icon_side = icon_side_for(side);
  const auto status = message ? toolkit::button::Status::Active : toolkit::button::Status::Disabled;
  auto picture = toolkit::widget::svg(icon_handle(icon))
                     .width(toolkit::Length::fixed(icon_side))
                     .height(toolkit::Length::fixed(icon_side))
                     .style(style::button_text_tint(style_fn, status));
  auto button = toolkit::widget::button(toolkit::widget::container(std::move(picture)).center(toolkit::Length::fill()))
                    .id(toolkit::widget::Id(std::move(id)))
                    .width(toolkit::Length::fixed(side))
                    .height(toolkit::Length::fixed(side))
                    .padding(0)
                    .style(std::move(style_fn))
                    .on_press_maybe(std::move(message));
  return toolkit::widget::tooltip(std::move(button), tooltip_text(std::move(tip), 12),
                                  toolkit::tooltip::Position::Bottom)
      .padding(toolkit::Padding(4, 8))
      .max_width(360)
      .style(style::tooltip_bubble);
}

// A link: the label at size 13 as a plain text button without padding; a
// press asks to open the address in the browser.
toolkit::Element<Message> view_link_button(std::string label, std::string address);

// A dialog's list: the content in an inset box (padding 10), scrolling past
// `height`; the box shrinks to shorter content unless `fixed`.
template <class E>
toolkit::Container<toolkit::message_of_t<E>> view_list_well(E content, float height, bool fixed = false) {
  using namespace toolkit::widget;
  return container(scrollable(std::move(content))
                       .width(toolkit::Length::fill())
                       .height(fixed ? toolkit::Length::fixed(height) : toolkit::Length::shrink())
                       .max_height(height)
                       .scrollbar_width(10)
                       .scroller_width(10)
                       .scrollbar_margin(0)
                       .style(style::scrollable))
      .padding(10)
      .width(toolkit::Length::fill())
      .style(style::well);
}

// A frame of 8 pixels around the content with a metal knob in each corner.
template <class E>
toolkit::Stack<toolkit::message_of_t<E>> view_knob_frame(E content) {
  using namespace toolkit::widget;
  const auto knob = [](toolkit::Alignment x, toolkit::Alignment y) {
    return container(svg(icon_handle(Icon::Knob)).width(16).height(16))
        .width(toolkit::Length::fill())
        .height(toolkit::Length::fill())
        .align_x(x)
        .align_y(y);
  };
  using A = toolkit::Alignment;
  return stack(container(std::move(content)).padding(8), knob(A::Start, A::Start), knob(A::End, A::Start),
               knob(A::End, A::End), knob(A::Start, A::End));
}

}  // namespace tarnwick
