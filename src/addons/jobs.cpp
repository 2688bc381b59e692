/*
 * Runs the Addons page's file work as tasks. Each task takes what the GUI thread supplies, runs
 * the slow part as a blocking job and maps the outcome to an addons message. Reading a pick lists
 * a folder where it is, or first unpacks an archive into a new temporary folder. Installing and
 * the confirmed actions call into core and report back with ExternalDone or ActionDone.
 */
#include "src/addons/jobs.h"

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "core/addons/install.h"
#include "core/archive/unpack.h"
#include "core/regular_file.h"
#include "src/app/jobs.h"
#include "src/i18n.h"

namespace tarnwick {

namespace fs = std::filesystem;

AddonsTask pick_archive_or_folder(std::shared_ptr<platform::FilePicker> picker, PickWhat what) {
  // Titles are looked up here, on the GUI thread, in the current language.
  const bool folder = what == PickWhat::Folder;
  std::string title = message_text(folder ? "addons-pick-folder" : "addons-pick-archive");
  platform::FileFilter filter{message_text("addons-archive-filter"), {"zip", "7z", "rar"}};
  return AddonsTask::blocking(
      [picker = std::move(picker), folder, title = std::move(title), filter = std::move(filter)]() -> AddonsMessage {
        const platform::Picked picked = folder ? picker->folder(title) : picker->open_file(title, filter);
        // A picker error becomes ShowError with its text; the second closure turns a failure of
        // the job itself into ShowError too.
        if (!picked) return addons_msg::ShowError{picker_error_text(picked.error())};
        return addons_msg::Picked{*picked};
      },
      [](toolkit::Outcome<AddonsMessage> answer) -> AddonsMessage {
        if (!answer) return addons_msg::ShowError{std::move(answer.error())};
        return std::move(*answer);
      });
}

core::Result<std::vector<core::FoundAddon>> read_picked_path(const fs::path& client, const fs::path& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder, and any path whose status can't
  // be read, goes the archive way.
  if (fs::symlink_status(path, ec).type() == fs::file_type::directory) {
    // A folder inside the client's AddOns is refused with that check's error.
    if (auto inside = core::is_inside_addons(client, path); !inside) return std::unexpected(inside.error());
    return core::list_found_addons(path);
  }
  const fs::path temporary_root = fs::temp_directory_path(ec);
  if (ec) return std::unexpected(core::io_error_at("$TMPDIR", ec));
  // mkdtemp replaces the trailing XXXXXX in place, so pattern then names the created folder.
  std::string pattern = (temporary_root / ".tmpXXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    // mkdtemp reports its failure only through errno, which is turned into an error code here.
    return std::unexpected(core::io_error_at(temporary_root, std::error_code(errno, std::generic_category())));
  }
  const core::StagingFolder temporary{fs::path(pattern)};  // deleted when the read ends
  // The whole archive is read into memory before it is unpacked.
  auto bytes = core::read_regular_file(path);
  if (!bytes) return std::unexpected(bytes.error());
  if (auto unpacked = core::extract_archive(*bytes, temporary.path()); !unpacked) {
    return std::unexpected(unpacked.error());
  }
  return core::list_found_addons(temporary.path());
}

AddonsTask read_picked_path_task(fs::path client, fs::path path) {
  return run_blocking<AddonsMessage>(
      [client, path] { return read_picked_path(client, path); },
      [path](toolkit::Outcome<std::vector<core::FoundAddon>> found) -> AddonsMessage {
        // Both outcomes carry the picked path, so the answer names the pick it belongs to.
        if (!found) return addons_msg::ExternalRead{external_read::Failed{std::move(found.error())}, path};
        return addons_msg::ExternalRead{external_read::Found{std::move(*found)}, path};
      });
}

AddonsTask install_external_task(fs::path client, fs::path path, std::vector<std::string> chosen) {
  return run_blocking<AddonsMessage>(
      [client = std::move(client), path, chosen = std::move(chosen)] { return core::install_picked(client, path, chosen); },
      [path](toolkit::Outcome<std::vector<std::string>> installed) -> AddonsMessage {
        // The outcome, either the installed names or the error, is passed on as it is.
        return addons_msg::ExternalDone{std::move(installed), path};
      });
}

core::Result<void> run_addon_action(const AddonAction& action, const fs::path& client) {
  return std::visit(
      [&](const auto& a) -> core::Result<void> {
        using T = std::decay_t<decltype(a)>;
        // Uninstall and Repair are matched here; every other alternative is handled as deleting
        // saved files.
        if constexpr (std::is_same_v<T, addon_action::Uninstall>) {
          return core::uninstall_addon(client, a.folders, a.saved_files, a.delete_saved);
        } else if constexpr (std::is_same_v<T, addon_action::Repair>) {
          return core::repair_addon_folder(client, a.folder);
        } else {
          return core::delete_saved_files(client, a.saved_files);
        }
      },
      action);
}

AddonsTask run_addon_action_task(AddonAction action, fs::path client, std::string failure_title) {
  return run_blocking<AddonsMessage>(
      [action = std::move(action), client = std::move(client)] { return run_addon_action(action, client); },
      [title = std::move(failure_title)](toolkit::Outcome<void> done) -> AddonsMessage {
        if (done) return addons_msg::ActionDone{};
        // Example: title "Uninstall failed" and error "x" give "Uninstall failed: x".
        return addons_msg::ActionDone{fmt::format("{}: {}", title, done.error())};
      });
}

}  // namespace tarnwick
