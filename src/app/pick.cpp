/*
 * Chooses the picker a dialog uses and turns its answer into a path, or into error text.
 */
#include "src/app/pick.h"

#include "src/errors.h"

namespace tarnwick {

std::shared_ptr<platform::FilePicker> picker_or_system(std::shared_ptr<platform::FilePicker> picker) {
  return picker ? std::move(picker) : platform::system_file_picker();
}

PickedPath picked_path(platform::Picked picked) {
  if (!picked) return std::unexpected(picker_error_text(picked.error()));
  return std::move(*picked);
}

}  // namespace tarnwick
