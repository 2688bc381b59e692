/*
 * Draws the panel for installing an addon from a local archive or folder, along with the texts
 * that describe the folders found in it. The panel follows the ExternalInstall state: the pick
 * buttons are disabled while reading or installing, the picked path appears in every state but
 * Choosing, and a finished read shows either its error or a checklist of the found folders.
 * Ticking a box sends ToggleFolder with that folder's name. `external_notes` then warns, for
 * ticked folders only, about installed folders they would replace, the game version they were made
 * for, and dependencies that are neither ticked nor present. Install needs a successful read with
 * at least one folder ticked.
 */
#include "src/addons/external_view.h"

#include <algorithm>

#include "core/addons/installed.h"
#include "core/addons/sources.h"
#include "core/client_folder.h"
#include "core/error.h"
#include "core/text.h"
#include "core/version.h"
#include "src/i18n.h"
#include "src/views/helpers.h"
#include "src/views/styles.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

using El = tk::Element<AddonsMessage>;

constexpr float PANEL_WIDTH = 620;
constexpr float LIST_HEIGHT = 200;

// The first installed folder named `name`, ASCII case ignored, in scan order.
const core::InstalledFolder* installed_folder(const core::AddonScan* scan, const std::string& name) {
  // With no scan, no folder counts as installed, so no replace notes or already-installed details
  // appear.
  if (!scan) return nullptr;
  const auto found = std::ranges::find_if(
      scan->folders, [&](const core::InstalledFolder& f) { return core::equal_ignoring_ascii_case(f.name, name); });
  return found == scan->folders.end() ? nullptr : &*found;
}

std::string source_name(std::span<const core::Source> sources, const std::string& id) {
  const core::Source* source = core::find_catalog_source(sources, id);
  // An id missing from the catalog's sources is shown as the id itself.
  return source ? source->name : id;
}

bool is_chosen(std::span<const std::string> chosen, const std::string& name) {
  // Compares names exactly. The installed-folder lookup and the dependency check instead ignore
  // ASCII case.
  return std::ranges::find(chosen, name) != chosen.end();
}

El folder_chooser(const std::vector<core::FoundAddon>& found, std::span<const std::string> chosen,
                  const core::AddonScan* scan, std::span<const core::Source> sources) {
  auto rows = tk::Column<AddonsMessage>().spacing(6).width(tk::Length::fill());
  for (const auto& folder : found) {
    // A copy of the name is captured, so the toggle handler does not refer into `found`.
    const std::string name = folder.name;
    auto box = checkbox(folder.name, is_chosen(chosen, folder.name))
                   .text_size(14)
                   .size(16)
                   .spacing(8)
                   .style(style::checkbox)
                   .on_toggle([name](bool on) -> AddonsMessage { return addons_msg::ToggleFolder{name, on}; });
    rows.add(row(std::move(box),
                 text(external_folder_details(folder, scan, sources))
                     .size(13)
                     .width(tk::Length::fill())
                     .style(style::muted_text))
                 .spacing(8)
                 .align(tk::Alignment::Center));
  }
  auto chooser = tk::Column<AddonsMessage>()
                     .spacing(8)
                     .push(text(message_text("external-choose-folders")))
                     .push(view_list_well(std::move(rows), LIST_HEIGHT, true));
  // Notes are rebuilt from the same `chosen` list at every draw, so they follow each tick.
  const auto notes = external_notes(found, chosen, scan, sources);
  if (!notes.empty()) {
    auto lines = tk::Column<AddonsMessage>().spacing(4);
    for (const auto& note : notes) lines.add(text(note).size(13).style(style::warning_text));
    chooser.add(std::move(lines));
  }
  return chooser;
}

}  // namespace

std::string external_folder_details(const core::FoundAddon& folder, const core::AddonScan* scan,
                                    std::span<const core::Source> sources) {
  std::vector<std::string> details;
  // Title and location are shown only when they differ from the folder name. The parts are joined
  // with " · ", e.g. a title "Foo Bars", version "1.2" and the same location give "Foo Bars ·
  // 1.2".
  if (folder.toc.title && *folder.toc.title != folder.name) details.push_back(*folder.toc.title);
  if (folder.toc.version) details.push_back(*folder.toc.version);
  if (folder.location != folder.name) details.push_back(message_text_with("external-from", {{"name", folder.location}}));
  const core::InstalledFolder* there = installed_folder(scan, folder.name);
  // Only a folder with a marker is named as installed from a source. An unmarked installed folder
  // adds nothing here but still gets a replace note once ticked.
  if (there && there->marker) {
    details.push_back(
        message_text_with("external-already-installed", {{"source", source_name(sources, there->marker->source)}}));
  }
  std::string line;
  for (const auto& detail : details) line += (line.empty() ? "" : " \u00B7 ") + detail;
  return line;
}

std::vector<std::string> external_notes(std::span<const core::FoundAddon> found, std::span<const std::string> chosen,
                                        const core::AddonScan* scan, std::span<const core::Source> sources) {
  std::vector<std::string> notes;
  for (const auto& folder : found) {
    if (!is_chosen(chosen, folder.name)) continue;
    if (const core::InstalledFolder* there = installed_folder(scan, folder.name)) {
      notes.push_back(there->marker ? message_text_with("external-replaces-listed",
                                                        {{"name", there->name},
                                                         {"source", source_name(sources, there->marker->source)}})
                                    : message_text_with("external-replaces", {{"name", there->name}}));
    }
    if (folder.toc.interface) {
      // A made-for note appears only when the declared interface names a known game version.
      if (auto version = core::name_game_version(*folder.toc.interface)) {
        notes.push_back(message_text_with("external-made-for", {{"name", folder.name}, {"version", *version}}));
      }
    }
    // Without a scan, presence cannot be judged, so dependency notes are skipped.
    if (!scan) continue;
    for (const auto& dependency : folder.toc.dependencies) {
      const bool ticked = std::ranges::any_of(
          chosen, [&](const std::string& name) { return core::equal_ignoring_ascii_case(name, dependency); });
      // A dependency counts as met when it is ticked in this install, ignoring ASCII case, or when
      // the scan holds it in any form other than Absent.
      if (ticked || core::is_addon_present(*scan, dependency) != core::mpq::AddonHeld::Absent) continue;
      notes.push_back(message_text_with("external-requires", {{"name", folder.name}, {"dependency", dependency}}));
    }
  }
  return notes;
}

tk::Element<AddonsMessage> view_external_install(const ExternalInstall& state, const core::AddonScan* scan,
                                                 std::span<const core::Source> sources) {
  namespace ext = external_install;
  // Reading and Installing both disable the pick buttons. Only Installing also disables Cancel.
  const bool busy = std::holds_alternative<ext::Reading>(state) || std::holds_alternative<ext::Installing>(state);
  const auto* read = std::get_if<ext::Read>(&state);
  // `found` is null unless the read finished and found folders, so a failed read never enables
  // Install.
  const auto* found = read ? std::get_if<external_read::Found>(&read->result) : nullptr;

  const auto choose = [&](const char* id, AddonsMessage message) {
    return button(text(message_text(id)))
        .padding(control_padding())
        .style(style::grey_button)
        .on_press_maybe(busy ? std::nullopt : std::optional<AddonsMessage>(std::move(message)));
  };
  auto body = tk::Column<AddonsMessage>()
                  .spacing(14)
                  .push(view_title(message_text("external-title"), 20))
                  .push(text(message_text("external-about")).style(style::muted_text))
                  .push(row(choose("external-choose-file", addons_msg::PickArchive{}),
                            choose("external-choose-folder", addons_msg::PickFolder{}))
                            .spacing(8));

  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        // Every state after Choosing carries the picked path, which is shown first.
        if constexpr (!std::is_same_v<T, ext::Choosing>) {
          body.add(text(core::path_text(s.path)).size(13).style(style::muted_text));
        }
        if constexpr (std::is_same_v<T, ext::Reading>) {
          body.add(text(message_text("external-reading")).style(style::muted_text));
        } else if constexpr (std::is_same_v<T, ext::Installing>) {
          body.add(text(message_text("external-installing")).style(style::muted_text));
        } else if constexpr (std::is_same_v<T, ext::Read>) {
          if (const auto* failed = std::get_if<external_read::Failed>(&s.result)) {
            // The error text gets an upper-case first letter so it reads as a sentence.
            body.add(text(core::upper_first_unicode(failed->error)).style(style::danger_text));
          } else {
            body.add(folder_chooser(std::get<external_read::Found>(s.result).folders, s.chosen, scan, sources));
          }
        }
      },
      state);

  std::optional<AddonsMessage> install;
  // Install needs found folders and at least one of them ticked.
  if (found && !read->chosen.empty()) install = addons_msg::InstallExternal{};
  std::optional<AddonsMessage> cancel;
  // Cancel stays available while reading, but not during the install itself.
  if (!std::holds_alternative<ext::Installing>(state)) cancel = addons_msg::Dismiss{};
  body.add(row(horizontal_space(),
               button(text(message_text("external-cancel")))
                   .padding(control_padding())
                   .style(style::text_button)
                   .on_press_maybe(std::move(cancel)),
               button(text(message_text("external-install")))
                   .id(Id("external-install"))
                   .padding(control_padding())
                   .style(style::blue_button)
                   .on_press_maybe(std::move(install)))
               .spacing(8));
  return container(std::move(body)).padding(24).width(PANEL_WIDTH).style(style::panel);
}

}  // namespace tarnwick
