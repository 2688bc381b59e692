#pragma once
#include <filesystem>
#include <string>

namespace tarnwick {

// The update folder: <local>/tarnwick/update.
std::filesystem::path update_folder();

// The replace road of the entry: put this executable in place at `target`,
// start it and give the process status (0 put in place, 1 not).
int replace_main(const std::string& target);

}  // namespace tarnwick
