#pragma once
// Two one-line reports of background work: the Clients tab's status line
// about the selected client's check or repair, and the sidebar's
// new-version block with the self-update control.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "src/app/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

// The selected client's check, repair or last check result in one sentence, or none.
std::optional<std::string> clients_status_line(const App& app);

// Whether the running program's own file could be replaced by the update:
// its path is known and both the file and its folder are writable.
using ProgramFileCheck = std::function<bool()>;
bool program_file_replaceable();

// The new-version link with the self-update control below it, while a newer
// release is known; `replaceable` tells whether the program file can be replaced.
std::optional<toolkit::Element<Message>> view_update_block(
    const App& app, const ProgramFileCheck& replaceable = program_file_replaceable);

}  // namespace tarnwick
