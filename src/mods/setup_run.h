#pragma once
// Running a release's setup programs in a client, step by step, through the
// wine command: each program's standard output shown as progress, a failure
// told by the program's last line.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clients/identity.h"
#include "core/locale.h"
#include "core/mods/list.h"
#include "src/config.h"
#include "src/mods/job.h"

namespace tarnwick {

// Runs every setup step of the resolved release in list order; the first
// failure ends the run with its text, already in the current language.
// Blocking (a job body on the blocking pool). When `stop` gives true the run
// ends at once and the running program's process group is ended with it.
std::expected<void, std::string> run_mod_setup(const core::ClientIdentity& client, const Launch& launch,
                                               const core::mods::Release& release, const ModJobSender& progress,
                                               const std::function<bool()>& stop = {});

// The arguments with "{locale}" filled with the client's locale code, or the
// text of mods-error-no-language-data when one holds it and there is none.
std::expected<std::vector<std::string>, std::string> expand_step_arguments(const std::vector<std::string>& arguments,
                                                                           std::optional<core::Locale> locale);

// "could not run <run>: <error>".
std::string describe_run_error(std::string_view run, std::string_view error);

// Whether a line is one of wine's debug lines, "0024:fixme:ntdll:…".
bool is_wine_debug_line(std::string_view line);

}  // namespace tarnwick
