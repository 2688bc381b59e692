#pragma once
// Turning an accepted catalog install into running work: the folders it
// takes away first, its place in the page's installs, and the download and
// install stream.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/addons/scan.h"
#include "src/addons/folder_lock.h"
#include "src/addons/page.h"
#include "src/errors.h"
#include "src/net/github.h"
#include "src/net/http.h"

namespace tarnwick {

// The "addons-folders-busy" text: `name` can't start while `busy` is changed.
std::string folders_busy_text(const std::string& name, const FolderBusy& busy);

// Starts the install of `download` of `entry`. The installed folders of this
// entry (by their markers) go after `remove_first`; the install holds its
// download's folders and those it removes, and is refused with the
// "addons-folders-busy" toast (no task) while another job holds one of them.
// The stream answers InstallProgress items, then one InstallDone.
AddonsTask start_install(AddonsPage& page, AddonFolderLock& folders, const core::Entry& entry,
                         const core::Download& download, std::vector<std::string> remove_first,
                         std::span<const core::Source> sources, const net::HttpClient& client,
                         const std::optional<net::GitHubCredentials>& credentials,
                         const std::filesystem::path& client_folder, const core::AddonScan* scan, Toasts& toasts);

}  // namespace tarnwick
