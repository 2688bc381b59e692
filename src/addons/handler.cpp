#include "src/addons/handler.h"

namespace tarnwick {

void clear_addon_lookups(AddonsState& addons) { ++addons.lookups_cleared; }

AddonsResult addons_update(AddonsState&, AddonsMessage message, const Catalog&, const WebClientSlot&,
                           const std::optional<std::filesystem::path>&, const core::AddonScan*, bool,
                           Toasts& toasts) {
  if (auto* failed = std::get_if<addons_msg::OpenFailed>(&message)) push_error_toast(toasts, std::move(failed->text));
  return {};
}

TransferResult transfer_update(std::optional<ImportState>& import, TransferMessage message, const Catalog&,
                               const std::optional<std::filesystem::path>&, const core::AddonScan*, bool, Toasts&) {
  if (std::holds_alternative<transfer_msg::Escape>(message) && import &&
      import->step != ImportStep::RestoringSettings) {
    import.reset();
  }
  return {};
}

bool view_transfer_dialog(const std::optional<ImportState>& import, bool) { return import.has_value(); }

}  // namespace tarnwick
