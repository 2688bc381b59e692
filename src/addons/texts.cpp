/*
 * Builds the user-facing texts for name lists, relative paths, action confirmations, action
 * failures and replace confirmations from localized messages. Lists are joined through the
 * "confirm-names-and" message. Each AddonAction alternative has its own description message and
 * its own failure message.
 */
#include "src/addons/texts.h"

#include "core/addons/find.h"
#include "core/error.h"
#include "src/i18n.h"

namespace tarnwick {

std::string list_names(std::span<const std::string> names) { return join_names_with(names, "confirm-names-and", "rest"); }

std::string list_quoted_names(std::span<const std::string> names) {
  std::vector<std::string> quoted;
  quoted.reserve(names.size());
  for (const auto& name : names) quoted.push_back("\"" + name + "\"");
  return list_names(quoted);
}

// Strips `base` from `path` one component at a time. For example, base /c/Game and path
// /c/Game/Interface/AddOns give "Interface/AddOns". Any mismatch returns the whole path.
// Components are compared exactly, so case matters.
std::string relative_path_text(const std::filesystem::path& base, const std::filesystem::path& path) {
  auto part = path.begin();
  for (const auto& wanted : base) {
    // Empty components are skipped on both sides, so a trailing separator on either path doesn't
    // cause a mismatch.
    if (wanted.empty()) continue;  // a trailing separator
    if (part == path.end() || *part != wanted) return core::path_text(path);
    ++part;
  }
  std::string text;
  for (; part != path.end(); ++part) {
    if (part->empty()) continue;
    text += (text.empty() ? "" : "/") + core::component_text(*part);
  }
  // A path equal to the base gives an empty string.
  return text;
}

namespace {

std::string count_text(const char* id, std::size_t count) { return message_text_with(id, {{"count", double(count)}}); }

}  // namespace

std::string describe_addon_action(const AddonAction& action) {
  return std::visit(
      [](const auto& a) -> std::string {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, addon_action::Uninstall>) {
          const auto folders = count_text("confirm-folders", a.folders.size());
          // The number of saved files is mentioned only when they will be deleted too.
          if (!a.delete_saved) return message_text_with("confirm-describe-uninstall", {{"title", a.title}, {"folders", folders}});
          return message_text_with("confirm-describe-uninstall-data",
                                   {{"title", a.title},
                                    {"folders", folders},
                                    {"files", count_text("confirm-files", a.saved_files.size())}});
        } else if constexpr (std::is_same_v<T, addon_action::Repair>) {
          return message_text_with("confirm-describe-repair", {{"folder", a.folder}});
        } else {
          return message_text_with("confirm-describe-clean",
                                   {{"title", a.title}, {"files", count_text("confirm-files", a.saved_files.size())}});
        }
      },
      action);
}

std::string describe_addon_action_failure(const AddonAction& action) {
  return std::visit(
      [](const auto& a) -> std::string {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, addon_action::Uninstall>) {
          return message_text_with("confirm-failed-uninstall", {{"title", a.title}});
        } else if constexpr (std::is_same_v<T, addon_action::Repair>) {
          return message_text_with("confirm-failed-repair", {{"folder", a.folder}});
        } else {
          return message_text_with("confirm-failed-clean", {{"title", a.title}});
        }
      },
      action);
}

std::string describe_replace(const PendingReplace& pending) {
  std::vector<std::string> names;
  for (const auto& replaced : pending.plan) names.push_back(replaced.name);
  // Replaced addons are named in plan order.
  return message_text_with("confirm-conflict-describe", {{"name", pending.name}, {"addons", list_names(names)}});
}

}  // namespace tarnwick
