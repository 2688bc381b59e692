#pragma once
// A mod's state in a client: not installed, installed by the launcher (with
// the release its marker records and what is wrong with it), or by hand.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/mods/list.h"

namespace tarnwick::core::mods {

namespace problem {
// Present but not recorded, so not checked against a release.
struct Unchecked {
  bool operator==(const Unchecked&) const = default;
};
// Installed by hand: the version the client tells, and the mod's DLLs found.
struct Unknown {
  std::optional<std::string> version;
  std::vector<std::string> natives;
  bool operator==(const Unknown&) const = default;
};
// The recorded version is no longer listed.
struct Unlisted {
  std::string version;
  bool operator==(const Unlisted&) const = default;
};
struct Missing {
  std::vector<std::string> paths;
  bool operator==(const Missing&) const = default;
};
struct Changed {
  std::vector<std::string> paths;
  bool operator==(const Changed&) const = default;
};
// The `creates` paths of setup steps that still have to run.
struct NotSetUp {
  std::vector<std::string> paths;
  bool operator==(const NotSetUp&) const = default;
};
// A Config.wtf setting with another value than the mod needs.
struct Setting {
  std::string name;
  std::string held;
  std::string needed;
  bool operator==(const Setting&) const = default;
};
struct Config {
  std::vector<Setting> settings;
  bool operator==(const Config&) const = default;
};
}  // namespace problem

using ModProblem = std::variant<problem::Unchecked, problem::Unknown, problem::Unlisted, problem::Missing,
                                problem::Changed, problem::NotSetUp, problem::Config>;

struct Status {
  std::optional<std::string> release;  // the recorded version
  std::vector<ModProblem> problems;
  bool operator==(const Status&) const = default;
};

// The debug form the mods check logs: Status { release: Some("1"), problems: [Missing(["a"])] }.
std::string debug_text(const Status& status);

// How a check reads and records files.
struct CheckOptions {
  std::function<void(std::uint64_t)> progress = [](std::uint64_t) {};  // bytes of each file read
  bool hash_all = false;    // read every file, whatever its stamp says
  bool note_files = false;  // write the stamps found back into the marker
};

// The mod's state in the client; none when it doesn't resolve there or isn't
// present. A present mod without a record whose files are exactly those of
// one release (and of no alternative's) is adopted: recorded as installed.
// The only error is the adoption's failed record (Io, ConfigWrite).
Result<std::optional<Status>> check_mod(const std::filesystem::path& client, const Mod& mod,
                                        const std::vector<const Mod*>& alternatives, CheckOptions& options);

// The top-level DLLs of the resolved mod's releases that are files in the
// client, by base name as listed, sorted, each once.
std::vector<std::string> find_native_dlls(const std::filesystem::path& client, const Mod& mod);

}  // namespace tarnwick::core::mods
