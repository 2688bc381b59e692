#pragma once
// The recovery screen shown in place of the pages while the settings file
// can't be read: its state, its messages and its handler.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/error.h"
#include "src/config.h"
#include "src/errors.h"
#include "toolkit/task.h"

namespace tarnwick {

struct RecoveryState {
  std::filesystem::path path;  // the settings file that could not be read
  std::string error;
  std::vector<std::filesystem::path> folders;  // client folders made out of the file
  bool retried = false;
};

namespace recovery_msg {
struct ShowFolder {};
struct EditFile {};
struct OpenFailed {
  std::string text;
};
struct ReadAgain {};
struct Quit {};
struct Overwrite {};
}  // namespace recovery_msg
using RecoveryMessage = std::variant<recovery_msg::ShowFolder, recovery_msg::EditFile, recovery_msg::OpenFailed,
                                     recovery_msg::ReadAgain, recovery_msg::Quit, recovery_msg::Overwrite>;

namespace recovery_outcome {
struct Adopt {
  Config config;
};
struct StartAfresh {};
struct Quit {};
}  // namespace recovery_outcome
using RecoveryOutcome =
    std::optional<std::variant<recovery_outcome::Adopt, recovery_outcome::StartAfresh, recovery_outcome::Quit>>;

struct RecoveryResult {
  toolkit::Task<RecoveryMessage> task;
  RecoveryOutcome outcome;
};

// What the recovery screen shows for a settings file that could not be read:
// the error's text and the client folders that can still be made out of the
// file (through its TOML table when it parses, else every quoted string).
// Reads the file itself and never fails.
RecoveryState salvage_client_folders(const std::filesystem::path& path, const core::Error& error);

// The client folders a settings file's text still names; none for text that
// is not UTF-8.
std::vector<std::filesystem::path> salvage_folders_from_text(std::string_view text);

// Appends the candidate when it is an absolute path (`/…`, `C:\…`, `C:/…`,
// UNC and device paths) that no listed folder equals.
void add_salvaged_folder(std::vector<std::filesystem::path>& folders, std::string_view candidate);

// The recovery screen's handler.
RecoveryResult recovery_update(RecoveryState& state, RecoveryMessage message, Toasts& toasts);

}  // namespace tarnwick
