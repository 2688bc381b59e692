/*
 * Builds the import confirmation dialog from the Preview state and returns nothing in any other
 * state, so the caller shows no dialog then. A fixed-height well lists the addons to install,
 * those already present, those missing from the catalog, those installed by hand, and the settings
 * files that would be replaced. Notes on what is restored, what is replaced and whether a running
 * game blocks the import follow the well. Then come the Cancel and Import buttons. Import is
 * disabled under the same condition that makes on_confirm ignore the message.
 */
#include "src/transfer/view.h"

#include "src/i18n.h"
#include "src/views/helpers.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

constexpr float PANEL_WIDTH = 620;
constexpr float LIST_HEIGHT = 320;

// Appends the count in parentheses, so a title with three names reads "Title (3)".
tk::TextWidget heading(const std::string& title, std::size_t count) {
  return view_title(fmt::format("{} ({})", title, count), 14);
}

// Each replaced path is listed once, in the given order, styled as a warning.
tk::Element<TransferMessage> replaced_section(const std::vector<std::filesystem::path>& replacing) {
  auto lines = tk::Column<TransferMessage>().spacing(2);
  for (const auto& relative : replacing) {
    std::string joined;
    // The parts are joined with "/" whatever the platform's separator is, and the first part gets
    // no leading slash, so a\b.ini on Windows shows as "a/b.ini".
    for (const auto& part : relative) joined += (joined.empty() ? "" : "/") + core::path_text(part);
    lines.add(text(std::move(joined)).size(13).style(style::warning_text));
  }
  return tk::Column<TransferMessage>()
      .spacing(4)
      .push(heading(message_text("transfer-replaced"), replacing.size()))
      .push(std::move(lines));
}

// Falls back to the whole path when the path has no file name part, such as a path ending in a
// separator.
std::string file_name_text(const std::filesystem::path& path) {
  const auto name = path.filename();
  return core::path_text(name.empty() ? path : name);
}

std::vector<std::string> entry_names(const std::vector<core::Entry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

}  // namespace

std::vector<std::string> listed_titles(const std::vector<core::Listed>& listed) {
  std::vector<std::string> titles;
  for (const auto& addon : listed) titles.push_back(addon.title);
  return titles;
}

// Joins the names with ", ", so {"A","B"} gives "A, B" under "Title (2)". With no names it shows
// empty_text under a count of 0, and it returns nothing when empty_text is empty as well.
std::optional<tk::Element<TransferMessage>> view_list_section(const std::string& title,
                                                              const std::vector<std::string>& names,
                                                              const std::string& empty_text, tk::text::StyleFn style) {
  std::string body;
  if (!names.empty()) {
    for (const auto& name : names) body += (body.empty() ? "" : ", ") + name;
  } else if (!empty_text.empty()) {
    body = empty_text;
  } else {
    return std::nullopt;
  }
  auto line = text(std::move(body)).size(13);
  // A null style keeps the toolkit's default text style, as the to-install section does.
  if (style) line = std::move(line).style(std::move(style));
  return tk::Element<TransferMessage>(
      tk::Column<TransferMessage>().spacing(4).push(heading(title, names.size())).push(std::move(line)));
}

std::optional<tk::Element<TransferMessage>> view_transfer_dialog(const TransferState& state, bool game_running) {
  const auto* shown = std::get_if<transfer_state::Preview>(&state);
  if (!shown) return std::nullopt;
  const ImportPreview& preview = shown->preview;
  // This is the same test on_confirm applies, so the disabled button and the ignored message
  // always agree.
  const bool blocked = game_running && !preview.saved_files.empty();

  auto sections = tk::Column<TransferMessage>().spacing(12);
  // Sections that view_list_section omitted are skipped, which leaves no empty headings.
  const auto add = [&](std::optional<tk::Element<TransferMessage>> section) {
    if (section) sections.add(std::move(*section));
  };
  // Only this section has fallback text. The other three pass an empty string and disappear when
  // they have no names.
  add(view_list_section(message_text("transfer-to-install"), entry_names(preview.to_install),
                        message_text("transfer-nothing-to-install"), nullptr));
  add(view_list_section(message_text("transfer-already-here"), listed_titles(preview.already_here), "",
                        style::muted_text));
  add(view_list_section(message_text("transfer-unavailable"), listed_titles(preview.unavailable), "",
                        style::warning_text));
  add(view_list_section(message_text("transfer-manual"), listed_titles(preview.manual), "", style::warning_text));
  if (!preview.replacing.empty()) sections.add(replaced_section(preview.replacing));

  auto list = view_list_well(container(std::move(sections)).width(tk::Length::fill()), LIST_HEIGHT);

  auto notes = tk::Column<TransferMessage>().spacing(4);
  if (preview.saved_files.empty()) {
    notes.add(text(message_text("transfer-no-settings")));
  } else {
    // The count is passed as a double, the numeric type the message arguments take.
    notes.add(text(message_text_with("transfer-restores", {{"count", double(preview.saved_files.size())}})));
  }
  if (!preview.replacing.empty()) {
    notes.add(text(message_text_with("transfer-replaces", {{"count", double(preview.replacing.size())}}))
                  .style(style::warning_text));
  }
  if (blocked) notes.add(text(message_text("game-keeps-settings")).style(style::warning_text));

  auto cancel = button(text(message_text("transfer-cancel")))
                    .padding(control_padding())
                    .style(style::text_button)
                    .on_press(TransferMessage(transfer_msg::CancelImport{}));
  auto confirm = button(text(message_text("transfer-import")))
                     .id(tk::widget::Id("transfer-import"))
                     .padding(control_padding())
                     .style(style::blue_button)
                     .on_press_maybe(blocked ? std::nullopt
                                             : std::optional<TransferMessage>(transfer_msg::ConfirmImport{}));
  auto buttons = row(horizontal_space(), std::move(cancel), std::move(confirm)).spacing(8);

  auto body = tk::Column<TransferMessage>()
                  .spacing(14)
                  .push(view_title(message_text_with("transfer-import-question", {{"file", file_name_text(preview.path)}}), 20))
                  .push(std::move(list))
                  .push(std::move(notes))
                  .push(std::move(buttons));
  return tk::Element<TransferMessage>(container(std::move(body)).padding(24).width(PANEL_WIDTH).style(style::panel));
}

}  // namespace tarnwick
