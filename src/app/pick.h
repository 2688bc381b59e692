#pragma once
// The file and folder dialogs as tasks: the picker runs on the blocking pool
// and the answer comes back as one message.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_picker.h"
#include "toolkit/task.h"

namespace tarnwick {

// What a dialog gave: a path, none when it was closed, or why no dialog could be shown.
using PickedPath = std::expected<std::optional<std::filesystem::path>, std::string>;

// The picker a dialog uses: the one given (the application's, which tests
// replace), else the desktop's.
std::shared_ptr<platform::FilePicker> picker_or_system(std::shared_ptr<platform::FilePicker> picker);

template <class M, class Wrap>
toolkit::Task<M> pick_folder_task(std::shared_ptr<platform::FilePicker> picker, std::string title, Wrap wrap);
template <class M, class Wrap>
toolkit::Task<M> pick_file_task(std::shared_ptr<platform::FilePicker> picker, std::string title,
                                platform::FileFilter filter, Wrap wrap);

// The picker's answer as shown text.
PickedPath picked_path(platform::Picked picked);

template <class M, class Wrap>
toolkit::Task<M> pick_folder_task(std::shared_ptr<platform::FilePicker> picker, std::string title, Wrap wrap) {
  return toolkit::Task<M>::blocking(
      [picker = picker_or_system(std::move(picker)), title = std::move(title)]() -> PickedPath {
        return picked_path(picker->folder(title));
      },
      std::move(wrap));
}

template <class M, class Wrap>
toolkit::Task<M> pick_file_task(std::shared_ptr<platform::FilePicker> picker, std::string title,
                                platform::FileFilter filter, Wrap wrap) {
  return toolkit::Task<M>::blocking(
      [picker = picker_or_system(std::move(picker)), title = std::move(title), filter = std::move(filter)]() -> PickedPath {
        return picked_path(picker->open_file(title, filter));
      },
      std::move(wrap));
}

}  // namespace tarnwick
