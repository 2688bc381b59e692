#pragma once
// The Addons page's file work off the GUI thread: the file dialogs of the
// external install, reading a picked archive or folder, installing from it,
// and the confirmed addon actions (uninstall, repair, clean).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/addons/find.h"
#include "core/error.h"
#include "platform/file_picker.h"
#include "src/addons/page.h"

namespace tarnwick {

// What the pickers are: an archive (zip, 7z, rar) or a folder.
enum class PickWhat : std::uint8_t { Archive, Folder };

// The dialog, titled "addons-pick-archive" with the "addons-archive-filter"
// filter or "addons-pick-folder"; answers Picked, or ShowError when no
// dialog could be shown.
AddonsTask pick_archive_or_folder(std::shared_ptr<platform::FilePicker> picker, PickWhat what);

// The addon folders of a picked folder (refused inside the client's AddOns)
// or of an archive, unpacked into a temporary folder that is gone afterwards.
core::Result<std::vector<core::FoundAddon>> read_picked_path(const std::filesystem::path& client,
                                                             const std::filesystem::path& path);
// The read as a job: ExternalRead with the path it read.
AddonsTask read_picked_path_task(std::filesystem::path client, std::filesystem::path path);

// Installs the chosen folders of the picked archive or folder, without a
// marker: ExternalDone with the installed names, or the error text.
AddonsTask install_external_task(std::filesystem::path client, std::filesystem::path path,
                                 std::vector<std::string> chosen);

// Carries out a confirmed action on the client's files.
core::Result<void> run_addon_action(const AddonAction& action, const std::filesystem::path& client);
// The action as a job: ActionDone, with "<failure title>: <error>" on failure.
AddonsTask run_addon_action_task(AddonAction action, std::filesystem::path client, std::string failure_title);

}  // namespace tarnwick
