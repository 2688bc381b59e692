#pragma once
// Opening a folder, a file or a web address in another program, on the
// blocking pool. The task yields nothing when the target was opened, and
// one text, `window-not-opened` with the target and the reason, when not.
#include <filesystem>
#include <optional>
#include <string>

#include "toolkit/task.h"

namespace tarnwick {

// Opens `target` with the desktop's opener (xdg-open): a folder in the file
// manager, a file in its application, an address in the browser. `program`
// names a program to open it with; the desktop's choice serves for it too.
toolkit::Task<std::string> open_path_task(std::filesystem::path target, std::optional<std::string> program = {});

toolkit::Task<std::string> open_in_browser(const std::string& address);
toolkit::Task<std::string> open_with_program(std::filesystem::path path, std::optional<std::string> program = {});

// Opens a target that page data carries (catalog and mods-list links): only
// an http or https address or a local path, never a file:// address or a
// .desktop file, which would run code. Anything else fails at once.
toolkit::Task<std::string> open_target_task(const std::string& target);

// Whether `target` is an address that open_target_task opens: http or https.
bool is_web_address(const std::string& target);

}  // namespace tarnwick
