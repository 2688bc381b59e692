#pragma once
// The check report of a client's patches and mods: ready-to-show lines, one
// per thing to look at, and the count kept per client for the banners.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/mods/list.h"
#include "core/mods/status.h"
#include "core/mpq/facts.h"
#include "src/config.h"

namespace tarnwick {

namespace report {
// How an archive the game doesn't load was set aside.
enum class SetAside : std::uint8_t { BackedUp, SwitchedOff, NeverLooked };

// An archive that needs something only a set-aside archive holds.
struct UnmetNeed {
  std::string needing;
  std::string set_aside;
  SetAside state = SetAside::NeverLooked;
  core::mpq::FileKind kind = core::mpq::FileKind::other;
};

struct Unreadable {
  std::string name;
  std::string error;
};

// What the last look at a client's patches found, as the report reads it.
struct PatchFindings {
  std::vector<std::vector<std::string>> twins;  // names that differ only in case
  std::vector<UnmetNeed> unmet;
  std::vector<Unreadable> unreadable;
};
}  // namespace report

// Each mod's statuses in a client, by the mod's id.
using ModStatuses = std::map<std::string, core::mods::Status>;

// One line per missing or changed files of a mod, in the mods list's order.
std::vector<std::string> mod_problem_lines(const std::filesystem::path& client, const std::vector<core::mods::Mod>& mods,
                                           const ModStatuses& statuses);

// The report: twins, unmet needs grouped, unreadable archives, then the mods'
// lines; none when the patches were never looked at. Keeps the number of
// lines per client in `counts` (removed with no report).
std::optional<std::vector<std::string>> check_report(
    std::map<std::filesystem::path, std::uint64_t, FolderLess>& counts, const std::vector<core::mods::Mod>& mods,
    const std::filesystem::path& client, const report::PatchFindings* patches, std::vector<std::string> mod_lines);

}  // namespace tarnwick
