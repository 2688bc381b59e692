#include "src/app/pick.h"

#include <mutex>

#include "src/errors.h"

namespace tarnwick {

namespace {
std::mutex picker_mutex;
std::shared_ptr<platform::FilePicker>& picker_slot() {
  static std::shared_ptr<platform::FilePicker> picker;
  return picker;
}
}  // namespace

std::shared_ptr<platform::FilePicker> file_picker() {
  std::lock_guard lock(picker_mutex);
  auto& slot = picker_slot();
  if (!slot) slot = platform::system_file_picker();
  return slot;
}

void set_file_picker(std::shared_ptr<platform::FilePicker> picker) {
  std::lock_guard lock(picker_mutex);
  picker_slot() = std::move(picker);
}

PickedPath picked_path(platform::Picked picked) {
  if (!picked) return std::unexpected(picker_error_text(picked.error()));
  return std::move(*picked);
}

}  // namespace tarnwick
