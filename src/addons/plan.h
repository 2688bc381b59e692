#pragma once
// Before a catalog install starts: which entry and download a card's key
// stands for, and which installed addons the download would overwrite.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/addons/scan.h"
#include "src/addons/page.h"
#include "src/errors.h"
#include "src/net/http.h"

namespace tarnwick {

// What an install request resolves to.
struct PickedDownload {
  const core::Entry* entry = nullptr;
  const core::Download* download = nullptr;
  net::HttpClient client;
  std::filesystem::path folder;  // the selected client's
};

// The entry whose download key is `key`, its picked download (the picked
// source's, else the first), the shared HTTP client and the client folder.
// Nothing without a client, an entry, a free key or a download; unavailable
// downloads also add the "addons-unavailable" toast.
std::optional<PickedDownload> pick_download(const AddonsPage& page, const std::string& key,
                                            std::span<const core::Entry> entries, const WebClientSlot& web_client,
                                            const std::optional<std::filesystem::path>& folder, Toasts& toasts);

// The installed addons whose folders the download would overwrite, in the
// order the download's folders meet them; the entry's own folders don't count.
InstallPlan plan_install(const core::Entry& entry, const core::Download& download,
                         std::span<const core::Entry> entries, const core::AddonScan& scan);

// Every replaced addon's folders, in plan order.
std::vector<std::string> replaced_folders(const InstallPlan& plan);

// While an install of the key runs or its rescan hasn't come back.
bool key_is_busy(const AddonsPage& page, const std::string& key);

// Whether the marker was written by one of the entry's downloads.
bool marker_of_entry(const core::Marker& marker, const core::Entry& entry);

}  // namespace tarnwick
