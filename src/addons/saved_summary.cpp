/*
 * Sorts saved-settings file paths by their folder layout to choose one summary message, and
 * renders the changed-files sentence. Only the parent folders are read. The last one must be
 * SavedVariables. Account two levels above it marks an account-wide file. Account four levels
 * above it marks a character's file, keyed by realm and character name. Files that fit neither
 * layout still count toward the total.
 */
#include "src/addons/saved_summary.h"

#include <set>
#include <utility>
#include <vector>

#include "core/text.h"
#include "src/i18n.h"

namespace tarnwick {
namespace {

// `name` must already be lower-case, because only the component is lowered, and in ASCII only.
bool named(const std::string& component, std::string_view name) { return core::lower_ascii(component) == name; }

std::string count_text(std::string_view id, std::size_t count) {
  return message_text_with(id, {{"count", static_cast<double>(count)}});
}

}  // namespace

std::string saved_settings_summary(std::span<const std::filesystem::path> files) {
  // An empty list gets its own message, with no counts in it.
  if (files.empty()) return message_text("confirm-no-saved");
  std::size_t account = 0;
  std::size_t character_files = 0;
  // This holds distinct (realm, character) pairs, so several files of one character count once.
  std::set<std::pair<std::string, std::string>> characters;
  for (const auto& file : files) {
    std::vector<std::string> parts;
    for (const auto& part : file.parent_path()) parts.push_back(part.string());
    // From the last folder backwards: SavedVariables, then the account or
    // character name, then Account or the realm.
    const auto from_end = [&](std::size_t n) -> const std::string* {
      return n < parts.size() ? &parts[parts.size() - 1 - n] : nullptr;
    };
    // SavedVariables needs at least two folders above it before either layout can apply.
    if (!from_end(0) || !named(*from_end(0), "savedvariables") || !from_end(1) || !from_end(2)) continue;
    if (named(*from_end(2), "account")) {
      ++account;
    } else if (from_end(3) && from_end(4) && named(*from_end(4), "account")) {
      ++character_files;
      characters.emplace(*from_end(2), *from_end(1));
    }
  }
  const std::string total = count_text("confirm-files", files.size());
  const std::string who = count_text("confirm-characters", characters.size());
  // Account files with no character files get the account-only message. Having both kinds reports
  // each count separately.
  if (account > 0 && character_files == 0) return message_text_with("confirm-saved-account", {{"total", total}});
  if (account > 0) {
    return message_text_with("confirm-saved-both", {{"total", total},
                                                    {"account", count_text("confirm-files", account)},
                                                    {"character_files", count_text("confirm-files", character_files)},
                                                    {"characters", who}});
  }
  if (character_files > 0) return message_text_with("confirm-saved-characters", {{"total", total}, {"characters", who}});
  // This is reached when no file fitted either layout.
  return message_text_with("confirm-saved", {{"total", total}});
}

std::string changed_files_line(std::span<const std::string> paths, bool reinstall) {
  constexpr std::size_t SHOWN = 6;
  std::string files;
  for (std::size_t i = 0; i < paths.size() && i < SHOWN; ++i) {
    if (i > 0) files += ", ";
    files += paths[i];
  }
  // With nine paths, six are named and the remaining 3 go into "card-changed-more".
  if (paths.size() > SHOWN) {
    files = message_text_with("card-changed-more",
                              {{"files", files}, {"count", static_cast<double>(paths.size() - SHOWN)}});
  }
  return message_text_with(reinstall ? "card-changed-reinstall" : "card-changed", {{"files", files}});
}

}  // namespace tarnwick
