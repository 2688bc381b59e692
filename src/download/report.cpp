/*
 * Turns a client's patch findings and mod statuses into ready-to-show lines. mod_problem_lines
 * makes one line per missing or changed problem of each mod, and mod_line caps the file names
 * shown. check_report builds the lines in a fixed order: case twins, unmet needs grouped by
 * archive pair, unreadable archives, then the mod lines passed in. It then stores the line count
 * for the client in the caller's map, or erases that entry when there are no findings.
 */
#include "src/download/report.h"

#include <set>
#include <tuple>

#include "core/mods/client_path.h"
#include "core/mods/files.h"
#include "core/text.h"
#include "src/i18n.h"
#include "src/patches/texts.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// Lowers only A–Z; every other byte, UTF-8 sequences included, passes through unchanged.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string mod_line(const core::mods::Mod& mod, const std::vector<std::string>& names, const char* problem) {
  // At most three names are shown, and four or more add a "more" entry. For example, five names
  // show three plus a count of 2, while "count" still carries all five.
  std::vector<std::string> shown(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, names.size())));
  if (names.size() >= 4) shown.push_back(message_text_with("patches-more", {{"count", double(names.size() - 3)}}));
  return message_text_with("patches-mod-problem", {{"name", mod.name},
                                                   {"files", join_patch_names(shown)},
                                                   {"count", double(names.size())},
                                                   {"problem", std::string(problem)}});
}

}  // namespace

std::vector<std::string> mod_problem_lines(const fs::path& client, const std::vector<core::mods::Mod>& mods,
                                           const ModStatuses& statuses) {
  std::vector<std::string> lines;
  for (const auto& mod : mods) {
    const auto it = statuses.find(mod.id);
    // A mod with no status entry for this client gives no lines.
    if (it == statuses.end()) continue;
    for (const auto& problem : it->second.problems) {
      // Only Missing and Changed problems give a line; any other kind of problem is skipped.
      if (const auto* missing = std::get_if<core::mods::problem::Missing>(&problem)) {
        lines.push_back(mod_line(mod, missing->paths, "missing"));
      } else if (const auto* changed = std::get_if<core::mods::problem::Changed>(&problem)) {
        std::vector<std::string> names;
        // Changed paths are turned into client-relative text, while missing paths are shown as
        // stored.
        for (const auto& p : changed->paths) names.push_back(core::mods::client_relative_path(client, p));
        lines.push_back(mod_line(mod, names, "changed"));
      }
    }
  }
  return lines;
}

std::optional<std::vector<std::string>> check_report(std::map<fs::path, std::uint64_t, FolderLess>& counts,
                                                      const std::vector<core::mods::Mod>& mods, const fs::path& client,
                                                      const report::PatchFindings* patches,
                                                      std::vector<std::string> mod_lines) {
  // Without findings, the client's stored count is dropped so no stale number remains, and no
  // report is returned.
  if (!patches) {
    counts.erase(client);
    return std::nullopt;
  }
  std::vector<std::string> lines;
  for (const auto& group : patches->twins) {
    lines.push_back(message_text_with("patches-twins", {{"names", join_patch_names(group)}}));
  }
  struct Group {
    std::set<core::mpq::FileKind> kinds;
    report::SetAside state;
  };
  // Needs are grouped per (needing, set-aside) pair, so the map also orders these lines by those
  // names. try_emplace keeps the state of a pair's first need; later needs only add their file
  // kind, which the set deduplicates.
  std::map<std::pair<std::string, std::string>, Group> groups;
  for (const auto& need : patches->unmet) {
    auto [it, fresh] = groups.try_emplace({need.needing, need.set_aside}, Group{{}, need.state});
    it->second.kinds.insert(need.kind);
  }
  // Mod-file owners are collected only when some need is unmet.
  const auto owners = groups.empty() ? std::map<std::string, std::string>() : core::mods::collect_mod_files(mods, client);
  for (const auto& [key, group] : groups) {
    const auto& [needing, set_aside] = key;
    std::vector<std::string> words;
    for (const auto kind : group.kinds) words.push_back(patch_kind_text(kind));
    const std::string kinds = join_patch_names(words);
    std::string who;
    const core::mods::Mod* owner = nullptr;
    // The needing archive is looked up in lower case. The first mod in list order whose id matches
    // the owner is named; otherwise the archive itself is named.
    if (const auto o = owners.find(ascii_lower(needing)); o != owners.end()) {
      for (const auto& mod : mods) {
        if (mod.id == o->second) owner = &mod;
        if (owner) break;
      }
    }
    if (owner) {
      who = message_text_with("patches-unmet-owner", {{"kinds", kinds}, {"name", owner->name}});
    } else {
      who = message_text_with("patches-unmet-custom", {{"archive", needing}, {"kinds", kinds}});
    }
    std::string state;
    std::string needed;
    // For a backed-up or switched-off archive, "instead" carries its current name and the needed
    // name has its set-aside suffix stripped. An archive never looked at is named as stored.
    if (group.state == report::SetAside::BackedUp || group.state == report::SetAside::SwitchedOff) {
      state = message_text_with(group.state == report::SetAside::BackedUp ? "patches-backed-up" : "patches-switched-off",
                                {{"instead", set_aside}});
      needed = std::string(strip_set_aside_suffix(set_aside));
    } else {
      state = message_text("patches-never-looked-at");
      needed = set_aside;
    }
    lines.push_back(message_text_with("patches-unmet", {{"who", who}, {"needed", needed}, {"state", state}}));
  }
  for (const auto& archive : patches->unreadable) {
    lines.push_back(message_text_with("patches-unreadable", {{"path", archive.name}}));
  }
  for (auto& line : mod_lines) lines.push_back(std::move(line));
  // The count covers every line, patch and mod lines alike.
  counts[client] = lines.size();
  return lines;
}

}  // namespace tarnwick
