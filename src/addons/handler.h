#pragma once
// The handlers of the export and import, as small as the
// application loop needs them until those pages land.
#include <filesystem>
#include <optional>

#include "core/addons/scan.h"
#include "src/addons/message.h"
#include "src/app/least_forms.h"
#include "src/net/http.h"

namespace tarnwick {

TransferResult transfer_update(std::optional<ImportState>& import, TransferMessage message, const Catalog& catalog,
                               const std::optional<std::filesystem::path>& folder, const core::AddonScan* scan,
                               bool game_running, Toasts& toasts);

// Whether the import dialog is shown for this import state.
bool view_transfer_dialog(const std::optional<ImportState>& import, bool game_running);

}  // namespace tarnwick
