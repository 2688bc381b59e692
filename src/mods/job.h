#pragma once
// What a running mod job is doing, the page's record of it, and the progress
// sender a job body reports through.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace tarnwick {

namespace mod_step {
// Bytes received so far of the current download, and the length announced.
struct Downloading {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
  bool operator==(const Downloading&) const = default;
};
struct LookingAtArchives {
  bool operator==(const LookingAtArchives&) const = default;
};
struct PuttingFiles {
  bool operator==(const PuttingFiles&) const = default;
};
// Setup step `number` of `count` runs; `line` is what it printed last.
struct RunningSetup {
  unsigned number = 0;
  unsigned count = 0;
  std::optional<std::string> line;
  bool operator==(const RunningSetup&) const = default;
};
}  // namespace mod_step

using ModJobStep =
    std::variant<mod_step::Downloading, mod_step::LookingAtArchives, mod_step::PuttingFiles, mod_step::RunningSetup>;

// The progress part of the page's record of the running job.
struct ModJobProgress {
  std::optional<ModJobStep> what;  // none: no step line (a removal)
  unsigned steps = 0;              // announced when the job started
  bool looks_at_archives = false;
  bool operator==(const ModJobProgress&) const = default;
};

// The one mod job under way, or a note the page shows (`detail` the reason
// of a refusal).
struct ModJob {
  std::filesystem::path client;
  std::string mod_id;
  std::string said;
  std::optional<std::string> detail;
  ModJobProgress progress;
  bool operator==(const ModJob&) const = default;
};

// The progress a job announces at its start: downloading, nothing received,
// `setup_steps` + 2 steps, one more when it looks at the release's archives.
ModJobProgress starting_progress(std::size_t setup_steps, bool looks_at_archives);

// The step number of what the job does now (downloading 1, looking at the
// archives 2, putting files 2 + a, setup step n 2 + a + n, with a = 1 when
// the job looks at archives); none without a step.
std::optional<unsigned> step_number(const ModJobProgress& progress);
// The count shown beside it: never below the step number.
unsigned shown_step_count(const ModJobProgress& progress);

// Where a job body sends its progress: each item goes to the page in sending
// order; an item the page can no longer take is dropped and the body goes on.
class ModJobSender {
 public:
  ModJobSender() = default;
  explicit ModJobSender(std::function<void(ModJobStep)> deliver) : deliver_(std::move(deliver)) {}
  void send(ModJobStep step) const {
    if (deliver_) deliver_(std::move(step));
  }

 private:
  std::function<void(ModJobStep)> deliver_;
};

}  // namespace tarnwick
