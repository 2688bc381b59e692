#pragma once
// The handlers of the Addons page and the recognition, as small as the application loop needs them until those pages land.
#include <filesystem>
#include <optional>

#include "core/addons/scan.h"
#include "src/addons/message.h"
#include "src/app/least_forms.h"
#include "src/net/http.h"

namespace tarnwick {

AddonsResult addons_update(AddonsState& addons, AddonsMessage message, const Catalog& catalog,
                           const WebClientSlot& client, const std::optional<std::filesystem::path>& folder,
                           const core::AddonScan* scan, bool game_running, Toasts& toasts);

RecognizeResult recognize_update(RecognitionState& recognition, RecognizeMessage message,
                                 const std::optional<std::filesystem::path>& folder, Toasts& toasts);

}  // namespace tarnwick
