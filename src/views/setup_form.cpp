/*
 * Builds the add-a-client form from a SetupForm. It offers a choice between pointing at an
 * existing game folder and downloading via a torrent, then the fields of the chosen mode, an error
 * line, and the Cancel and submit buttons. While `form.busy` is anything but Idle, the edits,
 * browse buttons and mode buttons lose their messages, and may_submit gates submit separately.
 * Messages are wrapped as Message::Setup.
 */
#include "src/views/setup_form.h"

#include "src/i18n.h"
#include "src/views/helpers.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

Message setup(SetupMessage m) { return msg::Setup{std::move(m)}; }

// A message only while the form is idle: busy, its fields are read-only and its buttons inert.
std::optional<Message> when_idle(const SetupForm& form, SetupMessage m) {
  // Any busy state, Choosing or Checking, yields none.
  if (form.busy != SetupBusy::Idle) return std::nullopt;
  return setup(std::move(m));
}

// `Case` is the message type built from the new text, for example FolderEdited. A null id leaves
// the input without a widget id, as the Into field does.
template <class Case>
tk::Element<Message> field(const SetupForm& form, std::string placeholder, const std::string& value, const char* id) {
  auto input = text_input(std::move(placeholder), value).padding(tk::Padding(10)).width(tk::Length::fill()).style(style::text_input);
  if (id) input = std::move(input).id(Id(id));
  using Edit = std::function<Message(std::string)>;
  std::optional<Edit> edit;
  if (form.busy == SetupBusy::Idle) edit = [](std::string t) { return setup(Case{std::move(t)}); };
  return std::move(input).on_input_maybe(std::move(edit));
}

tk::Element<Message> side_button(const char* label, std::optional<Message> message) {
  return button(text(message_text(label))).padding(tk::Padding(10)).style(style::grey_button).on_press_maybe(std::move(message));
}

tk::Element<Message> mode_button(const SetupForm& form, const char* label, bool torrent) {
  // The chosen mode's button is blue and sends nothing. The other is grey and sends SetMode only
  // while idle, so pressing the current mode does nothing.
  const bool chosen = form.torrent_mode == torrent;
  return button(text(message_text(label)).size(14))
      .padding(control_padding())
      .style(chosen ? tk::button::StyleFn(style::blue_button) : tk::button::StyleFn(style::grey_button))
      .on_press_maybe(chosen ? std::nullopt : when_idle(form, setup_msg::SetMode{torrent}));
}

tk::Element<Message> folder_block(const SetupForm& form) {
  // The folder field has the id "setup-path" and a Browse button that sends BrowseFolder while
  // idle.
  return column(text(message_text("setup-folder-about")).style(style::muted_text).width(tk::Length::fill()),
                row(field<setup_msg::FolderEdited>(form, "/games/World of Warcraft 3.3.5a", form.folder, "setup-path"),
                    side_button("setup-browse", when_idle(form, setup_msg::BrowseFolder{})))
                    .spacing(8)
                    .align(tk::Alignment::Center))
      .spacing(10);
}

tk::Element<Message> torrent_block(const SetupForm& form) {
  // The community link works even while busy, because its OpenLink message is not gated by
  // when_idle.
  auto community = wrapping_row(text(message_text("setup-hd-community")).size(13).style(style::muted_text),
                                button(text(message_text("setup-hd-discord")).size(13))
                                    .padding(0)
                                    .style(style::ghost_button)
                                    .on_press(setup(setup_msg::OpenLink{hd_community_invite()})))
                       .spacing(6)
                       .align(tk::Alignment::Center);
  // Torrent mode asks for the torrent file and, separately, the folder to download into.
  return column(text(message_text("setup-torrent-about")).style(style::muted_text).width(tk::Length::fill()),
                row(field<setup_msg::TorrentEdited>(form, message_text("setup-torrent-placeholder"), form.torrent,
                                                    "setup-torrent"),
                    side_button("setup-choose-file", when_idle(form, setup_msg::BrowseTorrent{})))
                    .spacing(8)
                    .align(tk::Alignment::Center),
                std::move(community), text(message_text("setup-download-into")).size(14),
                row(field<setup_msg::IntoEdited>(form, "/games", form.into, nullptr),
                    side_button("setup-browse", when_idle(form, setup_msg::BrowseInto{})))
                    .spacing(8)
                    .align(tk::Alignment::Center),
                text(message_text("setup-into-about")).size(13).style(style::muted_text).width(tk::Length::fill()))
      .spacing(10);
}

// Busy states show what the form is doing. When idle, the button reads Continue in torrent mode
// and Add client in folder mode.
std::string main_label(const SetupForm& form) {
  switch (form.busy) {
    case SetupBusy::Choosing:
      return message_text("setup-choosing");
    case SetupBusy::Checking:
      return message_text("setup-checking");
    case SetupBusy::Idle:
      break;
  }
  return message_text(form.torrent_mode ? "setup-continue" : "setup-add-client");
}

}  // namespace

tk::Element<Message> view_setup_form(const SetupForm& form) {
  auto body = tk::Column<Message>()
                  .spacing(14)
                  .push(view_title(message_text("setup-title"), 22))
                  .push(row(mode_button(form, "setup-mode-folder", false), mode_button(form, "setup-mode-torrent", true))
                            .spacing(8))
                  .push(form.torrent_mode ? torrent_block(form) : folder_block(form));
  // The error, if any, spans the width in the danger colour below the mode's block.
  if (form.error) body.add(text(*form.error).style(style::danger_text).width(tk::Length::fill()));
  auto buttons = tk::Row<Message>().spacing(10).push(horizontal_space());
  // Cancel appears only when `can_cancel` is set and, unlike the other buttons, is not disabled
  // while busy.
  if (form.can_cancel) {
    buttons.add(button(text(message_text("setup-cancel")))
                    .padding(control_padding())
                    .style(style::text_button)
                    .on_press(setup(setup_msg::Cancel{})));
  }
  // Submit stays visible but inert whenever may_submit rejects the form.
  buttons.add(button(text(main_label(form)))
                  .padding(control_padding())
                  .style(style::blue_button)
                  .on_press_maybe(may_submit(form) ? std::optional<Message>(setup(setup_msg::Submit{})) : std::nullopt));
  body.add(std::move(buttons));
  // The fixed 620 width keeps the form the same size on the first-run screen and in the modal
  // layer.
  return container(std::move(body)).padding(24).width(tk::Length::fixed(620)).style(style::panel);
}

}  // namespace tarnwick
