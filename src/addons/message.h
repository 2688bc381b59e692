#pragma once
// The export and import, as far as the application loop carries them: their
// messages, states and outcomes. The page fills these in.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/catalog.h"
#include "src/addons/page.h"
#include "src/errors.h"
#include "toolkit/task.h"

namespace tarnwick {

// The export and import.
enum class ImportStep : std::uint8_t { Previewing, Confirming, RestoringSettings };
struct ImportState {
  std::filesystem::path file;
  ImportStep step = ImportStep::Previewing;
};

namespace transfer_msg {
struct Escape {};
}  // namespace transfer_msg
using TransferMessage = std::variant<transfer_msg::Escape>;

namespace transfer_outcome {
struct Exported {
  std::filesystem::path file;
  std::uint64_t addons = 0;
  std::uint64_t files = 0;
};
struct Restored {
  std::vector<core::Entry> entries;  // still to install
  std::uint64_t files = 0;
};
}  // namespace transfer_outcome
using TransferOutcome = std::optional<std::variant<transfer_outcome::Exported, transfer_outcome::Restored>>;

struct TransferResult {
  toolkit::Task<TransferMessage> task;
  TransferOutcome outcome;
};

}  // namespace tarnwick
