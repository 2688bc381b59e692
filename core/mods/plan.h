#pragma once
// What installing a release would do to a client's files, without doing it,
// and two small lookups over a mod's releases and file names.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/locale.h"
#include "core/mods/list.h"

namespace tarnwick::core::mods {

// The install's own file plan.
struct ReleaseFilePlan {
  std::vector<std::string> overridden;  // files it would write over that belong to something else (on-disk case)
  std::vector<std::string> set_aside;   // overridden, then the foreign files given
  std::vector<std::pair<Mod, std::vector<std::string>>> removals;  // present alternatives, then the mod itself
};

// Mod, files and alternatives resolved for the client.
ReleaseFilePlan plan_release_files(const std::filesystem::path& client, const Mod& mod,
                                   const std::vector<FilePair>& files, const std::vector<Mod>& alternatives,
                                   const std::vector<std::string>& foreign);

struct InstallPlan {
  std::vector<FilePair> placed;        // (path as it would stand on disk, listed digest), in release order
  std::vector<std::string> replaced;   // files set aside or removed, each once
  bool operator==(const InstallPlan&) const = default;
};

// What installing the release (as listed) would place and replace; empty
// when the mod or the release doesn't resolve for the client. Never fails.
InstallPlan plan_release_install(const std::filesystem::path& client, const Mod& mod, const Release& release,
                                 const std::vector<const Mod*>& alternatives, std::optional<Locale> instead);

// The languages of the first release, in locale order.
std::vector<Locale> list_release_locales(const std::vector<Release>& releases);

// A walk over names (in byte order) that gives, one by one, those whose
// ASCII-lower-cased form is in `lowered`, as written.
class SharedFileWalk {
 public:
  SharedFileWalk(const std::set<std::string>& names, const std::set<std::string>& lowered)
      : at_(names.begin()), end_(names.end()), lowered_(&lowered) {}
  friend std::optional<std::string> first_shared_file(SharedFileWalk& walk);

 private:
  std::set<std::string>::const_iterator at_;
  std::set<std::string>::const_iterator end_;
  const std::set<std::string>* lowered_;
};
std::optional<std::string> first_shared_file(SharedFileWalk& walk);

}  // namespace tarnwick::core::mods
