/*
 * Builds the selected client's status text for the Clients page and the sidebar's update block. A
 * repair in progress for the selected folder takes over the status line; otherwise the latest file
 * check and patch report for that folder are joined. The update block links to the new version.
 * When the release has an executable and the program file can be replaced, it adds a download or
 * restart control driven by the self-update state.
 */
#include "src/views/status.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "src/app/quit.h"
#include "src/app/update.h"
#include "src/download/view.h"
#include "src/i18n.h"
#include "src/views/helpers.h"

namespace tarnwick {

namespace fs = std::filesystem;
using namespace toolkit::widget;

namespace {

// The repair line of a record repairing `folder`, or none.
std::optional<std::string> repair_line(const App& app, const fs::path& folder) {
  const auto& record = app.download.download;
  // The download record counts only when it exists, names a client, and that client's folder
  // compares equal to `folder`.
  if (!record || !record->client || compare_folders(*record->client, folder) != 0) return std::nullopt;
  // Only file downloads produce a repair line; any other purpose gives none.
  if (!std::holds_alternative<purpose::Files>(record->purpose)) return std::nullopt;
  const auto percent = [&] { return percent_text(record->progress.done, record->progress.total); };
  const auto& phase = record->phase;
  if (std::holds_alternative<phase::Finding>(phase)) return message_text("download-finding-torrent");
  // Comparing and mod checks share the "checking" line, and the connecting through putting phases
  // share "repairing". Both show the record's done/total percent, and any other phase gives none.
  if (std::holds_alternative<phase::Comparing>(phase) || std::holds_alternative<phase::CheckingMods>(phase)) {
    return message_text_with("download-checking", {{"percent", percent()}});
  }
  if (std::holds_alternative<phase::Connecting>(phase) || std::holds_alternative<phase::Readying>(phase) ||
      std::holds_alternative<phase::Downloading>(phase) || std::holds_alternative<phase::Putting>(phase)) {
    return message_text_with("download-repairing", {{"percent", percent()}});
  }
  return std::nullopt;
}

std::optional<std::string> check_line(const ClientCheck& check) {
  return std::visit(
      []<class C>(const C& c) {
        const std::string spared = spared_files_text(c.spared);
        if constexpr (std::is_same_v<C, client_check::Intact>) {
          return message_text_with("download-intact", {{"spared", spared}});
        } else if constexpr (std::is_same_v<C, client_check::Damaged>) {
          return message_text_with("download-damaged",
                                   {{"files", static_cast<double>(c.repair)}, {"spared", spared}});
        } else {
          // Any alternative other than Intact and Damaged takes the "repaired" sentence.
          return message_text_with("download-repaired", {{"spared", spared}});
        }
      },
      check);
}

std::string patches_line(std::uint64_t things) {
  // Zero things means the patches look fine. Any other count, for example 2, goes into the message
  // as things = 2.
  if (things == 0) return message_text("download-patches-fine");
  return message_text_with("download-patches-look", {{"things", static_cast<double>(things)}});
}

const std::optional<fs::path>& program_path() {
  // Resolved once per process from the /proc/self/exe link. An error or an empty result leaves it
  // none, and it is not tried again.
  static const std::optional<fs::path> path = []() -> std::optional<fs::path> {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p;
  }();
  return path;
}

toolkit::Element<Message> update_control(const App& app) {
  const auto& download = app.self_update.download;
  if (const auto* downloading = std::get_if<update_download::Downloading>(&download)) {
    // A size of 0 is raised to 1 so the division can't be by zero. The product is taken in 128
    // bits so received*100 can't overflow, and the result is capped at 100. For example, 50 of 200
    // gives 25, and 300 received of 200 still shows 100.
    const std::uint64_t total = std::max<std::uint64_t>(downloading->size, 1);
    const auto percent = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(static_cast<unsigned __int128>(downloading->received) * 100 / total), 100);
    return text(message_text_with("update-downloading", {{"percent", static_cast<double>(percent)}}))
        .size(13)
        .style(style::muted_text);
  }
  if (std::holds_alternative<update_download::Ready>(download)) {
    auto restart = button(text(message_text("update-restart")).size(13)).style(style::blue_button);
    // When describe_update_block gives a reason, the restart button stays visible but sends
    // nothing, and the reason appears as its tooltip.
    if (auto block = describe_update_block(app)) {
      return view_with_tooltip(std::move(restart).on_press_maybe(std::optional<Message>()), std::move(*block));
    }
    return std::move(restart).on_press(Message(msg::Update{update_msg::Restart{}}));
  }
  return button(text(message_text("update-download")).size(13))
      .style(style::grey_button)
      .on_press(Message(msg::Update{update_msg::StartDownload{}}));
}

}  // namespace

std::optional<std::string> clients_status_line(const App& app) {
  const auto folder = selected_folder(app);
  if (!folder) return std::nullopt;
  if (auto line = repair_line(app, *folder)) return line;
  std::optional<std::string> files;
  if (auto it = app.download.client_checks.find(*folder); it != app.download.client_checks.end()) {
    files = check_line(it->second);
  }
  std::optional<std::string> patches;
  if (auto it = app.download.client_reports.find(*folder); it != app.download.client_reports.end()) {
    patches = patches_line(it->second);
  }
  // With both lines present they are joined by one space; with one present, that one is returned;
  // with neither, none.
  if (files && patches) return *files + " " + *patches;
  return files ? files : patches;
}

bool program_file_replaceable() {
  const auto& path = program_path();
  if (!path) return false;
  // Both the executable and its folder must be writable, since replacing a file by rename needs
  // write access to the folder. Without a resolved path the answer is false.
  return ::access(path->c_str(), W_OK) == 0 && ::access(path->parent_path().c_str(), W_OK) == 0;
}

std::optional<toolkit::Element<Message>> view_update_block(const App& app, const ProgramFileCheck& replaceable) {
  const auto& newer = app.self_update.newer;
  if (!newer) return std::nullopt;
  auto link = button(text(message_text_with("sidebar-new-version", {{"version", newer->version}})).size(13))
                  .padding(toolkit::Padding(2, 6))
                  .style(style::text_button)
                  .on_press(Message(msg::Update{update_msg::OpenPage{}}));
  auto block = column(view_with_tooltip(std::move(link), message_text("sidebar-newer"))).spacing(6);
  // The download or restart control needs a release executable, a non-empty check and the check
  // passing. Otherwise only the link to the new version is shown.
  if (newer->executable && replaceable && replaceable()) block.add(update_control(app));
  return toolkit::Element<Message>(std::move(block));
}

}  // namespace tarnwick
