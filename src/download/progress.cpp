#include "src/download/progress.h"

namespace tarnwick {

ProgressCopy snapshot_download_progress(const DownloadProgress& progress) {
  // A writer that threw while holding the lock has already released it: a
  // std::mutex can't be left poisoned, so the copy is always taken.
  std::lock_guard lock(progress.mutex);
  return progress.figures;
}

}  // namespace tarnwick
