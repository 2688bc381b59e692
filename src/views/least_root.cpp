/*
 * Provides a minimal root view and theme. It shows a recovery screen when the app holds a recovery
 * state, else the setup form when one is open, else a plain sidebar of tabs beside a status
 * column. It uses only the toolkit's stock dark theme and button styles. The `stacked` helper
 * turns a vector of children into a column or a row.
 */
#include "src/views/least_root.h"

#include "core/error.h"
#include "src/i18n.h"
#include "toolkit/widgets.h"

namespace tarnwick {

namespace {

namespace tk = toolkit;
using namespace toolkit::widget;

// `Flex` is a column or row builder whose `push` takes and returns it by value, so each child is
// moved in and the builder reassigned. The vector is taken by value because its elements are moved
// out.
template <class Flex>
Flex stacked(std::vector<tk::Element<Message>> children) {
  Flex flex;
  for (auto& child : children) flex = std::move(flex).push(std::move(child));
  return flex;
}

tk::Element<Message> recovery_screen(const RecoveryState& recovery) {
  std::vector<tk::Element<Message>> lines;
  lines.push_back(text(message_text("recovery-title")).size(24).bold());
  lines.push_back(text(message_text("recovery-about")));
  // The stored error text is shown in the theme palette's danger colour.
  lines.push_back(text(recovery.error).style([](const tk::Theme& t) { return tk::text::Style{t.palette().danger}; }));
  if (recovery.retried) lines.push_back(text(message_text("recovery-retried")));
  // The forget notice depends on the folder count: none, exactly one, or many, with the count
  // passed as a number for the plural message. Each folder path is then listed.
  if (recovery.folders.empty()) {
    lines.push_back(text(message_text("recovery-forgets-nothing")));
  } else if (recovery.folders.size() == 1) {
    lines.push_back(text(message_text("recovery-forgets-one")));
  } else {
    lines.push_back(text(message_text_with("recovery-forgets-many", {{"count", double(recovery.folders.size())}})));
  }
  for (const auto& folder : recovery.folders) lines.push_back(text(core::path_text(folder)).size(14));
  lines.push_back(text(message_text("recovery-unaffected")));
  auto pressed = [](RecoveryMessage m) { return Message(msg::Recovery{std::move(m)}); };
  lines.push_back(row(button(text(message_text("recovery-show-folder")))
                          .on_press(pressed(recovery_msg::ShowFolder{}))
                          .style(tk::button::secondary),
                      button(text(message_text("recovery-edit")))
                          .on_press(pressed(recovery_msg::EditFile{}))
                          .style(tk::button::secondary),
                      button(text(message_text("recovery-read-again")))
                          .on_press(pressed(recovery_msg::ReadAgain{}))
                          .style(tk::button::secondary))
                      .spacing(10));
  // Quit and overwrite sit in their own row below the show, edit and read-again row, and overwrite
  // alone uses the danger style.
  lines.push_back(row(button(text(message_text("recovery-quit")))
                          .on_press(pressed(recovery_msg::Quit{}))
                          .style(tk::button::secondary),
                      button(text(message_text("recovery-overwrite")))
                          .on_press(pressed(recovery_msg::Overwrite{}))
                          .style(tk::button::danger))
                      .spacing(10));
  return container(stacked<tk::Column<Message>>(std::move(lines)).spacing(14).max_width(760)).padding(40).center();
}

tk::Element<Message> setup_form(const SetupForm& form) {
  std::vector<tk::Element<Message>> lines;
  lines.push_back(text(message_text("setup-title")).size(24).bold());
  lines.push_back(text(message_text("setup-mode-folder")).bold());
  lines.push_back(text(message_text("setup-folder-about")));
  // An empty folder shows a dash rather than empty text.
  lines.push_back(text(form.folder.empty() ? std::string("—") : form.folder).size(14));
  if (form.message) lines.push_back(text(*form.message));
  std::vector<tk::Element<Message>> buttons;
  // Cancel, which sends `Escape`, is offered only when the form allows it.
  if (form.may_cancel) {
    buttons.push_back(button(text(message_text("setup-cancel")))
                          .on_press(Message(msg::Setup{setup_msg::Escape{}}))
                          .style(tk::button::secondary));
  }
  buttons.push_back(button(text(message_text("setup-add-client"))));
  lines.push_back(stacked<tk::Row<Message>>(std::move(buttons)).spacing(10));
  return container(stacked<tk::Column<Message>>(std::move(lines)).spacing(14).max_width(640)).padding(40).center();
}

tk::Element<Message> pages(const App& app) {
  // The current tab is drawn with the primary style and the others with the secondary style. Every
  // tab press sends `SelectTab`.
  auto tab = [&](Tab t, const char* id) {
    return button(text(message_text(id)))
        .on_press(Message(msg::SelectTab{t}))
        .style(app.tab == t ? tk::button::primary : tk::button::secondary);
  };
  auto sidebar = column(tab(Tab::Addons, "sidebar-addons"), tab(Tab::Mods, "sidebar-mods"),
                        tab(Tab::Clients, "sidebar-clients"), tab(Tab::Settings, "sidebar-settings"))
                     .spacing(8);
  std::vector<tk::Element<Message>> body;
  body.push_back(text("Tarnwick").size(28).bold());
  // The body lists the title, the selected folder if any, the notice if set, and then every error
  // in the danger colour.
  if (const auto folder = selected_folder(app)) body.push_back(text(core::path_text(*folder)));
  if (app.notice) body.push_back(text(*app.notice));
  for (const auto& toast : app.errors) {
    body.push_back(text(toast).style([](const tk::Theme& t) { return tk::text::Style{t.palette().danger}; }));
  }
  return row(container(std::move(sidebar)).padding(16), container(stacked<tk::Column<Message>>(std::move(body)).spacing(10)).padding(16));
}

}  // namespace

// The app argument is ignored; the theme is always the toolkit's dark one.
tk::Theme least_theme(const App&) { return tk::Theme::dark(); }

tk::Element<Message> least_root_view(const App& app) {
  // Recovery takes priority over setup, and setup over the pages, so an open setup form is hidden
  // while a recovery state exists.
  if (app.recovery) return recovery_screen(*app.recovery);
  if (app.setup) return setup_form(*app.setup);
  return pages(app);
}

}  // namespace tarnwick
