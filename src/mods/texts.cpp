/*
 * Turns mod problems and a running mod job's progress into display texts by picking a message key
 * and filling its named slots. view_mod_problem picks the key from the problem variant's
 * alternative at compile time. mod_repair_reasons runs it over each of a status's problems and
 * joins the results. mod_step_line builds the step line from the progress's current step, and
 * needs_repair reads the same problem variant to tell which problems call for a repair. No
 * function keeps state.
 */
#include "src/mods/texts.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "src/errors.h"
#include "src/i18n.h"
#include "src/mods/names.h"

namespace tarnwick {

namespace {

namespace problem = core::mods::problem;

// The first release is taken as the newest, so the list must come newest first; an empty list
// gives the generic message text instead of a version.
std::string newest_version(const std::vector<core::mods::Release>& releases) {
  return releases.empty() ? message_text("mods-newest-release") : releases.front().version;
}

// Joins paths with a comma and a space: {"a.toc", "b.lua"} gives "a.toc, b.lua", and an empty list
// gives an empty string.
std::string listed(const std::vector<std::string>& paths) { return fmt::format("{}", fmt::join(paths, ", ")); }

}  // namespace

// The branch is chosen from the decayed alternative type at compile time, so any alternative not
// named here falls into the final else branch and must have a `settings` member for this to
// compile.
std::string view_mod_problem(const std::vector<core::mods::Release>& releases, const core::mods::ModProblem& problem) {
  return std::visit(
      [&](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, problem::Unchecked>) {
          return message_text("mods-problem-unchecked");
        } else if constexpr (std::is_same_v<P, problem::Unknown>) {
          // The version is optional; without one the shorter text, which names no version, is
          // used.
          if (!p.version) return message_text("mods-problem-manual");
          return message_text_with("mods-problem-manual-version", {{"version", *p.version}});
        } else if constexpr (std::is_same_v<P, problem::Unlisted>) {
          // Both the installed version and the newest release's version are filled in, the latter
          // being what a repair would install.
          return message_text_with("mods-problem-unlisted", {{"newest", newest_version(releases)}, {"version", p.version}});
        } else if constexpr (std::is_same_v<P, problem::Missing>) {
          return message_text_with("mods-problem-missing", {{"files", listed(p.paths)}});
        } else if constexpr (std::is_same_v<P, problem::Changed>) {
          return message_text_with("mods-problem-changed", {{"files", listed(p.paths)}});
        } else if constexpr (std::is_same_v<P, problem::NotSetUp>) {
          // NotSetUp lists its files with join_names_and, while Missing and Changed use the plain
          // comma list.
          return message_text_with("mods-problem-not-set-up", {{"files", join_names_and(p.paths)}});
        } else {
          // Each setting becomes its own sentence holding its name, the needed value and the held
          // value, and the sentences are joined by one space.
          std::vector<std::string> settings;
          for (const auto& setting : p.settings) {
            settings.push_back(message_text_with(
                "mods-problem-config", {{"name", setting.name}, {"needed", setting.needed}, {"set", setting.held}}));
          }
          return fmt::format("{}", fmt::join(settings, " "));
        }
      },
      problem);
}

std::string mod_repair_reasons(const std::vector<core::mods::Release>& releases, const core::mods::Status& status) {
  std::vector<std::string> texts;
  for (const auto& p : status.problems) texts.push_back(view_mod_problem(releases, p));
  return fmt::format("{}", fmt::join(texts, " "));
}

std::string view_mod_wait(const ModJob& job) { return message_text_with("mods-wait", {{"said", job.said}}); }

// An absent `what` gives no line. When `what` is present, step_number is dereferenced unchecked,
// so it must have a value in that case. The counts are passed as double for the message formatter.
std::optional<std::string> mod_step_line(const ModJobProgress& progress) {
  if (!progress.what) return std::nullopt;
  const std::string what = std::visit(
      [](const auto& step) -> std::string {
        using S = std::decay_t<decltype(step)>;
        if constexpr (std::is_same_v<S, mod_step::Downloading>) {
          // With a known total both sizes are shown through format_size; without one only the
          // received amount is.
          if (step.total) {
            return message_text_with("mods-downloading-of",
                                     {{"received", format_size(step.received)}, {"total", format_size(*step.total)}});
          }
          return message_text_with("mods-downloading", {{"received", format_size(step.received)}});
        } else if constexpr (std::is_same_v<S, mod_step::LookingAtArchives>) {
          return message_text("mods-looking-at-archives");
        } else if constexpr (std::is_same_v<S, mod_step::PuttingFiles>) {
          return message_text("mods-putting-files");
        } else {
          return message_text("mods-running-setup");
        }
      },
      *progress.what);
  return message_text_with("mods-step", {{"step", static_cast<double>(*step_number(progress))},
                                         {"steps", static_cast<double>(shown_step_count(progress))},
                                         {"what", what}});
}

// Only Unchecked and Unknown are exempt; any other alternative counts as needing a repair.
bool needs_repair(const core::mods::ModProblem& problem) {
  return !std::holds_alternative<problem::Unchecked>(problem) && !std::holds_alternative<problem::Unknown>(problem);
}

}  // namespace tarnwick
