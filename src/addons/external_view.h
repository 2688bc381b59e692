#pragma once
// The external-install dialog: pick an archive or a folder, tick the addon
// folders found in it, read what the install would replace or lack, install.
#include <span>
#include <string>
#include <vector>

#include "core/addons/find.h"
#include "core/addons/scan.h"
#include "core/catalog.h"
#include "src/addons/page.h"
#include "toolkit/widgets.h"

namespace tarnwick {

// The dialog for its state; `scan` may be none.
toolkit::Element<AddonsMessage> view_external_install(const ExternalInstall& state, const core::AddonScan* scan,
                                                      std::span<const core::Source> sources);

// A found folder's details line: its title, version, where it was found and
// the source it is already installed from, as apply, joined with " · ".
std::string external_folder_details(const core::FoundAddon& folder, const core::AddonScan* scan,
                                    std::span<const core::Source> sources);

// The warnings on the ticked folders, in the order found: what each replaces,
// the game version it was made for, and each required addon left missing.
std::vector<std::string> external_notes(std::span<const core::FoundAddon> found, std::span<const std::string> chosen,
                                        const core::AddonScan* scan, std::span<const core::Source> sources);

}  // namespace tarnwick
