/*
 * Out-of-line bodies of the small view helpers declared in the header.
 */
#include "src/views/helpers.h"

namespace tarnwick {

using namespace toolkit::widget;

toolkit::TextWidget view_title(std::string text, float size) {
  return toolkit::widget::text(std::move(text)).font(title_font()).size(size).style(style::gold_text);
}

toolkit::Element<void> tooltip_text(std::string tip, float text_size) {
  return toolkit::widget::text(std::move(tip)).size(text_size);
}

// The size jumps at 36: side 30 gives a 15-pixel icon, 35 gives 17.5, and 36 or more gives 24.
float icon_side_for(float side) { return side < 36 ? side / 2 : 24; }

// A press goes through the Settings messages as `OpenLink`, carrying the address.
toolkit::Element<Message> view_link_button(std::string label, std::string address) {
  return button(toolkit::widget::text(std::move(label)).size(13))
      .padding(0)
      .style(style::text_button)
      .on_press(Message(msg::Settings{settings_msg::OpenLink{std::move(address)}}));
}

}  // namespace tarnwick
