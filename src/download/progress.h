#pragma once
// The progress of one torrent in the engine, shared under a lock between the
// engine's reporter and the window, and the copy the window takes of it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tarnwick {

// What the window keeps of the progress: the engine's figures as last
// copied, or the same fields filled by the check and put steps.
struct ProgressCopy {
  std::optional<std::string> error;  // an error the engine met for the torrent
  std::uint64_t done = 0;            // bytes done (while checking: bytes checked)
  std::uint64_t total = 0;
  std::uint64_t down = 0;  // bytes per second
  std::uint64_t up = 0;
  std::uint32_t connected = 0;
  std::uint32_t connecting = 0;
  bool checking = false;  // the engine still checks what is there already
  bool finished = false;  // the engine has every selected piece
  bool operator==(const ProgressCopy&) const = default;
};

// The shared record: written by the engine's reporter and the file selection,
// read by the window on its tick. Every field is guarded by `mutex`.
struct DownloadProgress {
  mutable std::mutex mutex;
  ProgressCopy figures;
  // Raised by every file selection; readers don't copy it.
  std::uint64_t generation = 0;
};

using SharedProgress = std::shared_ptr<DownloadProgress>;

// A copy of the nine figures, taken under the record's lock.
ProgressCopy snapshot_download_progress(const DownloadProgress& progress);

}  // namespace tarnwick
