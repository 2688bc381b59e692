#include "src/views/setup_form.h"

#include "src/i18n.h"
#include "src/views/helpers.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

tk::Element<Message> view_setup_form(const SetupForm& form) {
  auto body = tk::Column<Message>()
                  .spacing(14)
                  .push(view_title(message_text("setup-title"), 22))
                  .push(text(message_text("setup-folder-about")).size(13).style(style::muted_text))
                  .push(text_input("", form.folder).id(tk::widget::Id("setup-path")).style(style::text_input));
  if (form.message) body.add(text(*form.message).style(style::danger_text));
  auto buttons = tk::Row<Message>().spacing(8).push(horizontal_space());
  if (form.may_cancel) {
    buttons.add(button(text(message_text("setup-cancel")))
                    .style(style::text_button)
                    .on_press(Message(msg::Setup{setup_msg::Escape{}})));
  }
  buttons.add(button(text(message_text("setup-add-client"))).style(style::blue_button));
  body.add(std::move(buttons));
  return container(std::move(body)).padding(24).width(560).style(style::panel);
}

}  // namespace tarnwick
