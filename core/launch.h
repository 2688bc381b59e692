#pragma once
// The launch environment of a client: the `env` words of its launch
// settings, the DLL overrides its mods need, and the program that starts it.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/clients/marker.h"
#include "core/error.h"

namespace tarnwick::core {

// The words of a command line as a POSIX shell splits them: blanks separate,
// single quotes keep everything, double quotes keep all but `\"`, `\\`, `\$`
// and `` \` ``, a backslash outside quotes keeps the next character. Nothing
// is expanded. The error names what is unfinished.
std::expected<std::vector<std::string>, std::string> split_shell_words(std::string_view text);

// The `env` text as NAME=value entries, in order. Names are letters, digits
// and "_". Error::Launch (setting "environment variables") otherwise.
Result<std::vector<std::string>> parse_env_words(std::string_view env);

// The WINEDLLOVERRIDES value that makes wine load the DLLs the client's mods
// put beside Wow.exe ("d3d9,dinput8=n,b"); none when there are none.
std::optional<std::string> mod_dll_overrides(const ClientMarker& marker);

// The program a command's first word names could not be used.
struct ProgramMissing {
  std::string program;
};
struct ProgramNotRunnable {
  std::string program;
  std::string error;
};
using LaunchProblem = std::variant<Error, ProgramMissing, ProgramNotRunnable>;

// Finds a program as the start of a command would: a name with a "/" is taken
// relative to `folder`, other names are searched in `path_list` (":"-separated;
// an empty entry is `folder`).
std::expected<std::filesystem::path, LaunchProblem> find_program(const std::string& program,
                                                                 std::string_view path_list,
                                                                 const std::filesystem::path& folder);

// The launch-environment step before a program starts for the client in
// `folder`: the `env` words, then WINEDLLOVERRIDES for the mods' DLLs (joined
// before any the words or this process's environment hold, so that the user's
// own entries win), then the lookup of `program` with the PATH the program
// will get. Gives the NAME=value entries to set.
std::expected<std::vector<std::string>, LaunchProblem> parse_launch_env(const std::filesystem::path& folder,
                                                                       std::string_view env,
                                                                       const std::string& program);

}  // namespace tarnwick::core
