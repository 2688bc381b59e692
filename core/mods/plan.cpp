/*
 * Works out what installing a release would do to the client, without touching any file.
 * plan_release_install resolves the mod, the release and the alternatives for the client's
 * locales. It then asks plan_release_files which files get set aside and which files each present
 * mod would remove. Those lists are merged into one deduplicated `replaced` list, and each release
 * file is mapped to the path it would occupy on disk. list_release_locales and first_shared_file
 * are small lookups over releases and names.
 */
#include "core/mods/plan.h"

#include <algorithm>

#include "core/mods/client_path.h"
#include "core/mods/foreign.h"
#include "core/mods/locales.h"
#include "core/mods/removal.h"
#include "core/text.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;

}  // namespace

ReleaseFilePlan plan_release_files(const fs::path& client, const Mod& mod, const std::vector<FilePair>& files,
                                   const std::vector<Mod>& alternatives, const std::vector<std::string>& foreign) {
  ReleaseFilePlan plan;
  plan.overridden = find_overridden_files(client, mod, files, alternatives);
  // Overridden files come first, followed by the foreign files.
  plan.set_aside = plan.overridden;
  plan.set_aside.insert(plan.set_aside.end(), foreign.begin(), foreign.end());
  for (const auto& alternative : alternatives) {
    // An alternative contributes removals only when it is present. The empty `others` list means
    // none of its files are discounted as shared.
    if (is_mod_present(client, alternative, {})) {
      plan.removals.emplace_back(alternative, list_removal_files(client, alternative, true));
    }
  }
  // The mod's own current files go last, so a reinstall or upgrade removes the old copy. Its
  // settings are kept.
  plan.removals.emplace_back(mod, list_removal_files(client, mod, true));
  return plan;
}

InstallPlan plan_release_install(const fs::path& client, const Mod& listed, const Release& listed_release,
                                 const std::vector<const Mod*>& listed_alternatives, std::optional<Locale> given) {
  const auto foreign = find_foreign_files(client, listed, listed_alternatives);
  const auto instead = effective_instead(client, listed, given);
  const ClientLocales locales = read_client_locales(client);
  const auto mod = localize_mod(listed, locales.played, locales.locales, instead);
  const auto release = localize_release(listed_release, locales.played, locales.locales, instead);
  // An unresolved mod or release gives an empty plan, not an error.
  if (!mod || !release) return {};
  const auto alternatives = localize_mods(listed_alternatives, client);
  const ReleaseFilePlan files = plan_release_files(client, *mod, release->files, alternatives, foreign);

  InstallPlan plan;
  // Linear dedupe that keeps first-seen order.
  const auto add_replaced = [&](std::string path) {
    if (std::ranges::find(plan.replaced, path) == plan.replaced.end()) plan.replaced.push_back(std::move(path));
  };
  for (const auto& path : files.set_aside) add_replaced(path);
  for (const auto& [removed, paths] : files.removals) {
    for (const auto& path : paths) {
      // A removal path counts only when it exists, and it is stored in its on-disk form.
      if (exists_in_client(client, path)) add_replaced(client_relative_path(client, path));
    }
  }
  for (const auto& file : release->files) {
    // A setting already on disk isn't placed, so the user's copy survives.
    if (is_mod_setting(*mod, file.path) && exists_in_client(client, file.path)) continue;
    std::string placed = client_relative_path(client, file.path);
    // A placed path that is also replaced keeps the on-disk folders with the release's file name.
    // Listed "Interface/AddOns/Foo.lua" over on-disk "interface/addons/foo.lua" gives
    // "interface/addons/Foo.lua". A listed path with no slash is used as listed.
    if (std::ranges::find(plan.replaced, placed) != plan.replaced.end()) {
      // The file replaced keeps its folders' names on disk and takes the release's name.
      const auto listed_slash = file.path.rfind('/');
      if (listed_slash == std::string::npos) {
        placed = file.path;
      } else {
        const auto disk_slash = placed.rfind('/');
        const std::string name = file.path.substr(listed_slash + 1);
        placed = disk_slash == std::string::npos ? name : placed.substr(0, disk_slash + 1) + name;
      }
    }
    plan.placed.push_back(FilePair{std::move(placed), file.sha256});
  }
  return plan;
}

std::vector<Locale> list_release_locales(const std::vector<Release>& releases) {
  std::vector<Locale> out;
  if (releases.empty()) return out;
  // Only the first release is consulted; later releases' languages are ignored.
  for (const auto& [locale, files] : releases.front().languages) out.push_back(locale);
  return out;
}

// Each call resumes after the last name given. Names are matched by their lower-cased form but
// returned as written, and nothing is returned once the names run out.
std::optional<std::string> first_shared_file(SharedFileWalk& walk) {
  while (walk.at_ != walk.end_) {
    const std::string& name = *walk.at_++;
    if (walk.lowered_->contains(lower_ascii(name))) return name;
  }
  return std::nullopt;
}

}  // namespace tarnwick::core::mods
