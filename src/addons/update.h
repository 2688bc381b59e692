#pragma once
// The Addons page's handler: the catalog install queue with its replace
// confirmation, the one addon action at a time, the external-install dialog,
// the filters and the card scrolling.
#include <filesystem>
#include <memory>
#include <optional>

#include "core/addons/scan.h"
#include "platform/file_picker.h"
#include "src/addons/folder_lock.h"
#include "src/addons/page.h"
#include "src/errors.h"
#include "src/net/github.h"
#include "src/net/http.h"

namespace tarnwick {

// Applies one message to the page. `folders` are the AddOns folders that
// running jobs hold; `client` is the selected client's folder once it has
// been read, `scan` its addon scan; `picker` shows the file dialogs.
AddonsResult addons_update(AddonsPage& page, AddonFolderLock& folders, AddonsMessage message, const Catalog& catalog,
                           const WebClientSlot& web_client, const std::optional<net::GitHubCredentials>& credentials,
                           const std::optional<std::filesystem::path>& client, const core::AddonScan* scan,
                           bool game_running, Toasts& toasts, const std::shared_ptr<platform::FilePicker>& picker);

}  // namespace tarnwick
