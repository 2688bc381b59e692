#pragma once
// The recognition of hand-installed addons as the application loop carries
// it: the proposals with what the user answered, and the messages of the
// banner, the details dialog and the marker job.
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/adoption.h"
#include "toolkit/task.h"

namespace tarnwick {

using core::RecognizedAddon;

struct RecognitionState {
  std::vector<RecognizedAddon> proposals;  // in display order
  // The folder sets answered "Not now", for the rest of the run.
  std::set<core::DismissalKey> dismissed;
  bool details_open = false;
  bool recognizing = false;  // the marker job runs
  // The AddOns folders the running marker job holds in the folder lock.
  std::vector<std::string> held;
};

// Forgets the proposals and closes the dialog (another client was selected).
void clear_recognition_proposals(RecognitionState& recognition);

namespace recognize_msg {
struct ShowDetails {};
struct CloseDetails {};
struct Recognize {};
struct NotNow {};
// The marker job's answer: the proposals that got at least one marker.
struct Recognized {
  std::expected<std::vector<RecognizedAddon>, std::string> addons;
};
}  // namespace recognize_msg
using RecognizeMessage = std::variant<recognize_msg::ShowDetails, recognize_msg::CloseDetails,
                                      recognize_msg::Recognize, recognize_msg::NotNow, recognize_msg::Recognized>;

struct RecognizeResult {
  toolkit::Task<RecognizeMessage> task;
  std::optional<std::uint64_t> recognized;  // after a successful job: how many addons
};

}  // namespace tarnwick
