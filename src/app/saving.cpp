/*
 * Counts the saves begun and ended under one mutex, so that quitting can wait on the condition
 * variable for them; the writing itself is passed to the held SettingsSaves.
 */
#include "src/app/saving.h"

namespace tarnwick {

std::uint64_t SettingsSaver::begin() {
  std::lock_guard lock(mutex_);
  ++begun_;
  return saves_.ticket();
}

core::Result<void> SettingsSaver::write(std::uint64_t ticket, const std::filesystem::path& path,
                                        const Config& config) {
  return saves_.write(ticket, path, config);
}

void SettingsSaver::end() {
  {
    std::lock_guard lock(mutex_);
    ++ended_;
  }
  over_.notify_all();
}

bool SettingsSaver::wait(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The count is taken once, so saves begun after the wait starts don't make it longer.
  const auto target = begun_;
  return over_.wait_for(lock, limit, [&] { return ended_ >= target; });
}

}  // namespace tarnwick
