/*
 * Works out a mod's status in a client. check_mod resolves the mod and its alternatives for the
 * client's locales. A mod with a marker entry is checked directly. Otherwise it tries to recognise
 * an untracked install: the first release that matches the client exactly is recorded and then
 * checked, unless a recorded alternative, or an alternative matching at least as many files,
 * explains the same files. Anything left unrecognised is reported as Unknown, with a hand-read
 * version and the native DLLs found. debug_text renders a Status as fixed text.
 */
#include "core/mods/status.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/clients/marker.h"
#include "core/error.h"
#include "core/mods/check.h"
#include "core/mods/client_path.h"
#include "core/mods/files.h"
#include "core/mods/foreign.h"
#include "core/mods/locales.h"
#include "core/mods/manual_version.h"
#include "core/mods/record.h"
#include "core/mods/removal.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;

// Counts release files other than settings; this is used to rank competing matches.
std::size_t files_outside_settings(const Mod& mod, const Release& release) {
  return static_cast<std::size_t>(std::ranges::count_if(release.files, [&](const FilePair& f) {
    return !is_mod_setting(mod, f.path);
  }));
}

// Whether the release's files (its settings left out) are in the client exactly.
bool matches_client(const fs::path& client, const Mod& mod, const Release& release, StampMap* stamps) {
  // Missing or changed files fail the match. Stamps are moved out only when it succeeds.
  auto comparison = compare_release_files(client, mod.settings, release.files, nullptr, [](std::uint64_t) {});
  if (!comparison.missing.empty() || !comparison.changed.empty()) return false;
  if (stamps) *stamps = std::move(comparison.stamps);
  return true;
}

std::string in_quotes(std::string_view text) { return quoted_name(text); }

// ["a", "b"] becomes "[" then each item through quoted_name, joined by ", ", then "]".
std::string texts(const std::vector<std::string>& list) {
  std::vector<std::string> items;
  for (const auto& item : list) items.push_back(in_quotes(item));
  return fmt::format("[{}]", fmt::join(items, ", "));
}

std::string optional_text(const std::optional<std::string>& text) {
  return text ? fmt::format("Some({})", in_quotes(*text)) : "None";
}

std::string problem_text(const ModProblem& p) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, problem::Unchecked>) {
          return "Unchecked";
        } else if constexpr (std::is_same_v<T, problem::Unknown>) {
          // Doubled braces print as literal braces.
          return fmt::format("Unknown {{ version: {}, natives: {} }}", optional_text(v.version), texts(v.natives));
        } else if constexpr (std::is_same_v<T, problem::Unlisted>) {
          return fmt::format("Unlisted({})", in_quotes(v.version));
        } else if constexpr (std::is_same_v<T, problem::Missing>) {
          return fmt::format("Missing({})", texts(v.paths));
        } else if constexpr (std::is_same_v<T, problem::Changed>) {
          return fmt::format("Changed({})", texts(v.paths));
        } else if constexpr (std::is_same_v<T, problem::NotSetUp>) {
          return fmt::format("NotSetUp({})", texts(v.paths));
        } else {
          std::vector<std::string> triples;
          for (const auto& s : v.settings) {
            triples.push_back(fmt::format("({}, {}, {})", in_quotes(s.name), in_quotes(s.held), in_quotes(s.needed)));
          }
          return fmt::format("Config([{}])", fmt::join(triples, ", "));
        }
      },
      p);
}

}  // namespace

std::string debug_text(const Status& status) {
  std::vector<std::string> problems;
  for (const auto& p : status.problems) problems.push_back(problem_text(p));
  return fmt::format("Status {{ release: {}, problems: [{}] }}", optional_text(status.release),
                     fmt::join(problems, ", "));
}

// Each release's paths go through collect_strings, and a name counts when "<name>.dll" is a client
// file. The result is sorted and each name kept once.
std::vector<std::string> find_native_dlls(const fs::path& client, const Mod& mod) {
  std::vector<std::string> out;
  for (const auto& release : mod.releases) {
    std::vector<std::string> paths;
    for (const auto& file : release.files) paths.push_back(file.path);
    for (auto& name : collect_strings(paths)) {
      if (is_client_file(client, name + ".dll")) out.push_back(std::move(name));
    }
  }
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

Result<std::optional<Status>> check_mod(const fs::path& client, const Mod& listed,
                                        const std::vector<const Mod*>& listed_alternatives, CheckOptions& options) {
  const auto marker = read_mod_marker(client, listed.id);
  const ClientLocales locales = read_client_locales(client);
  // A recorded install keeps the locale chosen instead at that time.
  const auto mod = localize_mod(listed, locales.played, locales.locales, marker ? marker->instead : std::nullopt);
  // A mod that doesn't resolve gives no status, not an error.
  if (!mod) return std::optional<Status>();
  const auto alternatives = localize_mods(listed_alternatives, client);
  if (marker) return check_mod_files(client, *mod, alternatives, options);

  const bool alternative_recorded =
      std::ranges::any_of(alternatives, [&](const Mod& alt) { return is_mod_recorded(alt, client); });
  if (!alternative_recorded) {
    const Release* candidate = nullptr;
    StampMap stamps;
    // Releases are tried in listed order, and the first exact match wins.
    for (const auto& release : mod->releases) {
      // A release of settings alone would match every client it meets.
      if (files_outside_settings(*mod, release) == 0) continue;
      if (matches_client(client, *mod, release, &stamps)) {
        candidate = &release;
        break;
      }
    }
    if (candidate) {
      // An alternative whose release matches with at least as many files is as good an
      // explanation. For example, if the mod matches on 3 files and an alternative on 4, nothing
      // is recorded.
      const std::size_t n = files_outside_settings(*mod, *candidate);
      const bool shared = std::ranges::any_of(alternatives, [&](const Mod& alt) {
        return std::ranges::any_of(alt.releases, [&](const Release& r) {
          return files_outside_settings(alt, r) >= n && matches_client(client, alt, r, nullptr);
        });
      });
      if (!shared) {
        // Setup counts as done when every step's created path exists; a release with no steps
        // counts as set up.
        const bool set_up = std::ranges::all_of(candidate->setup, [&](const Step& step) {
          return exists_in_client(client, step.creates);
        });
        if (auto r = record_installed_mod(client, mod->id, *candidate, set_up, std::nullopt, std::move(stamps)); !r) {
          return std::unexpected(std::move(r.error()));
        }
        // Full hashing is switched off, since the files were just hashed and their stamps
        // recorded.
        options.hash_all = false;
        return check_mod_files(client, *mod, alternatives, options);
      }
    }
  }
  // A failed check gives no status instead of an error. A successful result is discarded in favour
  // of Unknown.
  if (!check_mod_files(client, *mod, alternatives, options)) return std::optional<Status>();
  return std::optional<Status>(
      Status{std::nullopt, {problem::Unknown{find_manual_version(client, *mod), find_native_dlls(client, *mod)}}});
}

}  // namespace tarnwick::core::mods
