/*
 * Builds the Addons page's confirmation panels: before an uninstall, a repair or a deletion of
 * saved settings, and before a catalog install that would overwrite other addons' folders.
 * `view_addon_confirmation` picks one builder by the action's alternative. Each builder stacks a
 * title, an explanation, a scrolling list of the affected paths and a button row into a panel of
 * fixed width. Cancel always sends Dismiss. The red action button sends ConfirmAction or
 * ConfirmReplace, or gets no message while the game runs during a deletion of saved settings, or
 * while a replaced addon is still required by others. Saved files are shown relative to the client
 * folder.
 */
#include "src/addons/confirm_view.h"

#include <fmt/format.h>

#include <algorithm>

#include "src/addons/texts.h"
#include "src/i18n.h"
#include "src/views/helpers.h"
#include "src/views/styles.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

using El = tk::Element<AddonsMessage>;

constexpr float PANEL_WIDTH = 560;
constexpr float LIST_HEIGHT = 240;

// Message arguments take counts as doubles, so 3 saved files reach the `count` placeholder as 3.0.
double count_of(std::size_t n) { return static_cast<double>(n); }

// The lines in a bordered box that scrolls past `LIST_HEIGHT`.
El list_box(const std::vector<std::string>& lines) {
  // The column fills the well's width, so each path sits on its own left-aligned line.
  auto column_of = tk::Column<AddonsMessage>().spacing(2).width(tk::Length::fill());
  for (const auto& line : lines) column_of.add(text(line).size(13));
  return view_list_well(std::move(column_of), LIST_HEIGHT);
}

// Cancel, then the red action button, pushed right.
El button_row(std::string cancel, std::string action, std::optional<AddonsMessage> press) {
  // Cancel always sends Dismiss. An empty `press` gives the action button no message, so it stays
  // disabled. The button's id is fixed, so every panel's action button shares it.
  return row(horizontal_space(),
             button(text(std::move(cancel)))
                 .padding(control_padding())
                 .style(style::text_button)
                 .on_press(AddonsMessage(addons_msg::Dismiss{})),
             button(text(std::move(action)))
                 .id(Id("confirm-action"))
                 .padding(control_padding())
                 .style(style::red_button)
                 .on_press_maybe(std::move(press)))
      .spacing(8);
}

El panel_of(tk::Column<AddonsMessage> body) {
  // Every confirmation panel shares this width and the 24-unit padding, however long its paths
  // are.
  return container(std::move(body)).padding(24).width(PANEL_WIDTH).style(style::panel);
}

// Shows an addon folder under the client's AddOns directory, e.g. "Bagnon" becomes
// "Interface/AddOns/Bagnon".
std::string folder_line(const std::string& folder) { return fmt::format("Interface/AddOns/{}", folder); }

// The checkbox and its line under the list of an uninstall with saved files.
El also_delete(const addon_action::Uninstall& uninstall, bool game_running) {
  // While the game runs, the box shows unchecked even if `delete_saved` is set. This matches
  // `uninstall_panel`, which then leaves the saved files out of the list.
  const bool checked = uninstall.delete_saved && !game_running;
  auto box = checkbox(message_text_with("confirm-also-delete", {{"count", count_of(uninstall.saved_files.size())}}),
                      checked)
                 .id(Id("confirm-also-delete"))
                 .text_size(14)
                 .size(16)
                 .spacing(8)
                 .style(style::checkbox);
  std::optional<std::function<AddonsMessage(bool)>> toggle;
  // Without a toggle the checkbox cannot be changed while the game runs.
  if (!game_running) toggle = [](bool on) -> AddonsMessage { return addons_msg::AlsoDeleteSaved{on}; };
  // A running game swaps the explanation for a warning. Otherwise the line follows the box:
  // checked says the settings reset, unchecked says they stay in WTF.
  auto line = game_running ? text(message_text("game-keeps-settings")).size(13).style(style::warning_text)
                           : text(message_text(checked ? "confirm-deleting-resets" : "confirm-stays-in-wtf"))
                                 .size(13)
                                 .style(style::muted_text);
  return tk::Column<AddonsMessage>().spacing(4).push(std::move(box).on_toggle_maybe(std::move(toggle))).push(std::move(line));
}

El dependents_note(const char* id, const std::vector<std::string>& names, const std::string& title,
                   tk::text::StyleFn look) {
  // Fills the names, their count and the uninstalled addon's title. `look` picks a warning for
  // required dependents and muted text for optional ones.
  return text(message_text_with(id, {{"names", list_names(names)}, {"count", count_of(names.size())}, {"title", title}}))
      .style(std::move(look));
}

El uninstall_panel(const addon_action::Uninstall& u, const std::filesystem::path& client, bool game_running) {
  // Uses the same test as the checkbox, so the listed paths and the explanation always agree with
  // what the box shows.
  const bool with_files = u.delete_saved && !game_running;
  std::vector<std::string> lines;
  for (const auto& folder : u.folders) lines.push_back(folder_line(folder));
  if (with_files) {
    for (const auto& file : u.saved_files) lines.push_back(relative_path_text(client, file));
  }
  auto body = tk::Column<AddonsMessage>()
                  .spacing(14)
                  .push(view_title(message_text_with("confirm-uninstall-title", {{"title", u.title}}), 20))
                  .push(text(message_text(with_files ? "confirm-uninstall-all" : "confirm-uninstall-folders"))
                            .style(style::muted_text))
                  .push(list_box(lines));
  // Holds the checkbox and the dependents notes. It is added to the body only when at least one of
  // them is present.
  auto extras = tk::Column<AddonsMessage>().spacing(6);
  bool any = false;
  if (!u.saved_files.empty()) {
    extras.add(also_delete(u, game_running));
    any = true;
  }
  // Dependents only produce a warning here. Unlike the replace question, the Uninstall button
  // stays enabled.
  if (!u.required_by.empty()) {
    extras.add(dependents_note("confirm-requires", u.required_by, u.title, style::warning_text));
    any = true;
  }
  if (!u.optionally_used_by.empty()) {
    extras.add(dependents_note("confirm-optionally-uses", u.optionally_used_by, u.title, style::muted_text));
    any = true;
  }
  if (any) body.add(std::move(extras));
  body.add(button_row(message_text("confirm-cancel"), message_text("confirm-action-uninstall"),
                      AddonsMessage(addons_msg::ConfirmAction{})));
  return panel_of(std::move(body));
}

El repair_panel(const addon_action::Repair& r) {
  // A repair concerns one folder, so the list holds a single line and the action is never
  // disabled.
  return panel_of(tk::Column<AddonsMessage>()
                      .spacing(14)
                      .push(view_title(message_text_with("confirm-repair-title", {{"folder", r.folder}}), 20))
                      .push(text(message_text("confirm-repair-explanation")).style(style::muted_text))
                      .push(list_box({folder_line(r.folder)}))
                      .push(button_row(message_text("confirm-cancel"), message_text("confirm-action-repair"),
                                       AddonsMessage(addons_msg::ConfirmAction{}))));
}

El clean_panel(const addon_action::Clean& c, const std::filesystem::path& client, bool game_running) {
  std::vector<std::string> lines;
  for (const auto& file : c.saved_files) lines.push_back(relative_path_text(client, file));
  auto body = tk::Column<AddonsMessage>()
                  .spacing(14)
                  .push(view_title(message_text_with("confirm-clean-title", {{"title", c.title}}), 20))
                  .push(text(message_text("confirm-clean-explanation")).style(style::muted_text))
                  .push(list_box(lines));
  // A running game shows a warning and leaves Delete without a message, so the files cannot be
  // removed while the game holds them.
  if (game_running) body.add(text(message_text("game-keeps-settings")).style(style::warning_text));
  std::optional<AddonsMessage> press;
  if (!game_running) press = addons_msg::ConfirmAction{};
  body.add(button_row(message_text("confirm-cancel"), message_text("confirm-action-delete"), std::move(press)));
  return panel_of(std::move(body));
}

}  // namespace

tk::Element<AddonsMessage> view_addon_confirmation(const AddonAction& action, const std::filesystem::path& client,
                                                   bool game_running) {
  // Each alternative goes to its own builder. The final branch is reached only by Clean, since
  // `clean_panel` accepts nothing else.
  return std::visit(
      [&](const auto& a) -> El {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, addon_action::Uninstall>) {
          return uninstall_panel(a, client, game_running);
        } else if constexpr (std::is_same_v<T, addon_action::Repair>) {
          return repair_panel(a);
        } else {
          return clean_panel(a, client, game_running);
        }
      },
      action);
}

tk::Element<AddonsMessage> view_install_conflict(const PendingReplace& pending) {
  std::vector<std::string> names;
  // Names follow plan order and feed both the quoted list in the texts and the action button's
  // label.
  for (const auto& replaced : pending.plan) names.push_back(replaced.name);
  const std::string quoted = list_quoted_names(names);

  auto question = tk::Column<AddonsMessage>().spacing(6).push(
      text(message_text_with("confirm-conflict-question", {{"addons", quoted}, {"name", pending.name}})));
  std::vector<std::string> lines;
  bool blocked = false;
  // Any replaced addon with dependents sets `blocked`, which disables Replace for the whole plan.
  // For example, A with folders X and Y, required by B, gives one warning, the lines
  // "Interface/AddOns/X — A" and "Interface/AddOns/Y — A", and no Replace message.
  for (const auto& replaced : pending.plan) {
    if (!replaced.required_by.empty()) {
      blocked = true;
      question.add(text(message_text_with("confirm-conflict-requires",
                                          {{"name", replaced.name},
                                           {"count", count_of(replaced.required_by.size())},
                                           {"names", list_quoted_names(replaced.required_by)}}))
                       .style(style::warning_text));
    }
    for (const auto& folder : replaced.folders) {
      // An em dash separates each folder from the addon that owns it, since one addon can own
      // several folders.
      lines.push_back(fmt::format("Interface/AddOns/{} \u2014 {}", folder, replaced.name));
    }
  }
  std::optional<AddonsMessage> press;
  if (!blocked) press = addons_msg::ConfirmReplace{};
  return panel_of(tk::Column<AddonsMessage>()
                      .spacing(14)
                      .push(view_title(message_text_with("confirm-conflict-title", {{"name", pending.name}}), 20))
                      .push(text(message_text_with("confirm-conflict-explanation",
                                                   {{"name", pending.name},
                                                    {"count", count_of(pending.plan.size())},
                                                    {"addons", quoted}}))
                                .style(style::muted_text))
                      .push(std::move(question))
                      .push(list_box(lines))
                      .push(button_row(message_text("confirm-cancel"),
                                       message_text_with("confirm-conflict-action", {{"names", list_names(names)}}),
                                       std::move(press))));
}

}  // namespace tarnwick
