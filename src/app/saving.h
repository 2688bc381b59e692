#pragma once
// Saving the settings: saves run one at a time on the blocking pool, the
// latest copy wins, and quitting can wait for the saves under way.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include "core/error.h"
#include "src/config.h"

namespace tarnwick {

class SettingsSaver {
 public:
  // Marks a save as asked for (GUI thread, when its job starts).
  std::uint64_t begin();
  // Writes with the ticket `begin` gave; a save overtaken by a later one writes nothing.
  core::Result<void> write(std::uint64_t ticket, const std::filesystem::path& path, const Config& config);
  // Marks a save as over, written or not.
  void end();
  // Waits until every save begun so far is over, at most `limit`; true when they are.
  bool wait(std::chrono::milliseconds limit);

 private:
  SettingsSaves saves_;
  std::mutex mutex_;
  std::condition_variable over_;
  std::uint64_t begun_ = 0;
  std::uint64_t ended_ = 0;
};

}  // namespace tarnwick
