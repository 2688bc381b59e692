#pragma once
// The export and import of a client's addons with their saved settings: the
// transfer handler's messages, its one state and the outcomes it returns.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/catalog.h"
#include "core/transfer/export.h"
#include "core/transfer/preview.h"
#include "toolkit/task.h"

namespace tarnwick {

using core::ImportPreview;

namespace transfer_msg {
// The window's Export… button.
struct Export {};
// The save dialog answered: the chosen path, none when cancelled, or why it could not be shown.
struct ExportTo {
  std::optional<std::filesystem::path> path;
  std::optional<std::string> failed;
};
struct Exported {
  std::filesystem::path path;
  std::expected<core::ExportCounts, std::string> result;
};
// The window's Import… button.
struct Import {};
struct ImportFrom {
  std::optional<std::filesystem::path> path;
  std::optional<std::string> failed;
};
struct Previewed {
  std::expected<ImportPreview, std::string> result;
};
struct ConfirmImport {};
struct CancelImport {};
struct Restored {
  std::expected<std::uint64_t, std::string> result;
};
}  // namespace transfer_msg
using TransferMessage =
    std::variant<transfer_msg::Export, transfer_msg::ExportTo, transfer_msg::Exported, transfer_msg::Import,
                 transfer_msg::ImportFrom, transfer_msg::Previewed, transfer_msg::ConfirmImport,
                 transfer_msg::CancelImport, transfer_msg::Restored>;

namespace transfer_state {
struct Idle {};
// A file dialog is open, or the export or the preview job runs.
struct Busy {};
// The import dialog shows the preview and waits for the user.
struct Preview {
  ImportPreview preview;
};
// The restore job runs; the catalog entries to install once it succeeds.
struct Restoring {
  std::vector<core::Entry> to_install;
};
}  // namespace transfer_state
using TransferState =
    std::variant<transfer_state::Idle, transfer_state::Busy, transfer_state::Preview, transfer_state::Restoring>;

namespace transfer_outcome {
struct Exported {
  std::filesystem::path file;
  std::uint64_t addons = 0;
  std::uint64_t files = 0;
};
struct Restored {
  std::vector<core::Entry> entries;  // to install, in order
  std::uint64_t files = 0;
};
}  // namespace transfer_outcome
using TransferOutcome = std::optional<std::variant<transfer_outcome::Exported, transfer_outcome::Restored>>;

struct TransferResult {
  toolkit::Task<TransferMessage> task;
  TransferOutcome outcome;
};

}  // namespace tarnwick
