#include "src/addons/handler.h"

namespace tarnwick {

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
