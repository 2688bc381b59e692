#pragma once
// The transfer handler: the export and the import of a client's addons with
// their saved settings, from the toolbar's buttons through the file dialogs,
// the export, preview and restore jobs, to the outcome the loop applies.
#include <filesystem>
#include <memory>
#include <optional>

#include "core/addons/scan.h"
#include "platform/file_picker.h"
#include "src/errors.h"
#include "src/transfer/message.h"

namespace tarnwick {

// What the handler sees of the application for one message.
struct TransferContext {
  const core::Catalog& catalog;
  std::optional<std::filesystem::path> client;  // the selected client's folder, once it has been read
  const core::AddonScan* scan = nullptr;       // its addon scan, when one is at hand
  bool game_running = false;                   // a game started from the selected client runs
  std::shared_ptr<platform::FilePicker> picker;
};

TransferResult transfer_update(TransferState& state, TransferMessage message, const TransferContext& context,
                               Toasts& toasts);

// The save dialog for the export and the open dialog for the import.
toolkit::Task<TransferMessage> pick_export_target(std::shared_ptr<platform::FilePicker> picker);
toolkit::Task<TransferMessage> pick_import_file(std::shared_ptr<platform::FilePicker> picker);

inline bool is_transfer_idle(const TransferState& state) { return std::holds_alternative<transfer_state::Idle>(state); }
inline bool is_import_dialog_shown(const TransferState& state) {
  return std::holds_alternative<transfer_state::Preview>(state);
}
inline bool is_restoring(const TransferState& state) { return std::holds_alternative<transfer_state::Restoring>(state); }

}  // namespace tarnwick
