#pragma once
// What the first stage of a mod install hands the page: what the release's
// archives would do to the client's patches, and the downloads the second
// stage takes over.
#include <optional>
#include <string>
#include <vector>

#include "src/mods/release_downloads.h"

namespace tarnwick {

// What the release would break: a short summary and its details.
struct ReleaseBreaks {
  std::string summary;
  std::string detail;
  bool operator==(const ReleaseBreaks&) const = default;
};

// What looking at a release's archives against the client's patches found:
// the texts of what it would override or replace, and what it would break.
struct ReleaseReport {
  std::vector<std::string> lines;
  std::optional<ReleaseBreaks> breaks;
  bool operator==(const ReleaseReport&) const = default;
};

struct PreparedRelease {
  std::optional<ReleaseReport> conflicts;  // none when no archive yields facts
  // Download address to content: the kept copies read back, and the fresh
  // downloads whose kept copy could not be confirmed on disk.
  ReleaseFiles downloads;
};

}  // namespace tarnwick
