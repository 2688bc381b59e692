/*
 * Builds the sentences for broken needs in two passes. Records are first grouped by needing
 * archive, then by whether the provider belongs to the mod being installed and by provider,
 * collecting the owners' file kinds. Under one archive, providers that share that flag and the
 * same kind set are then merged into one "patches-break" message. Ordered maps and the display
 * ranks fix the output order, whatever order the records came in.
 */
#include "src/patches/breaks.h"

#include <map>
#include <set>

#include "src/i18n.h"
#include "src/mods/names.h"
#include "src/patches/texts.h"

namespace tarnwick {

namespace {

using core::mpq::FileKind;

struct KindsLess {
  bool operator()(FileKind a, FileKind b) const { return display_rank(a) < display_rank(b); }
};
using KindSet = std::set<FileKind, KindsLess>;

struct ListLess {
  bool operator()(const std::pair<bool, std::vector<FileKind>>& a,
                  const std::pair<bool, std::vector<FileKind>>& b) const {
    // Providers outside the mod come before the mod's own; after that, kind lists compare by
    // display rank.
    if (a.first != b.first) return !a.first;
    return std::lexicographical_compare(a.second.begin(), a.second.end(), b.second.begin(), b.second.end(),
                                        [](FileKind x, FileKind y) { return display_rank(x) < display_rank(y); });
  }
};

}  // namespace

std::vector<std::string> patch_break_texts(std::span<const core::mpq::BrokenNeed> needs, const ModOwners& owners,
                                           const core::mods::Mod& mod) {
  std::map<std::string, std::map<std::pair<bool, std::string>, KindSet>> first;
  for (const auto& need : needs) {
    const auto id = owner_mod_id(owners.files, need.provider);
    // True only when the provider file maps to the id of the mod being installed.
    const bool own = id && *id == mod.id;
    first[need.archive][{own, need.provider}].insert(need.owner.kind);
  }
  std::vector<std::string> texts;
  for (const auto& [archive, providers] : first) {
    std::map<std::pair<bool, std::vector<FileKind>>, std::vector<std::string>, ListLess> second;
    for (const auto& [key, kinds] : providers) {
      // Provider names are appended in the inner map's order, so each group's list is sorted by
      // name.
      second[{key.first, std::vector<FileKind>(kinds.begin(), kinds.end())}].push_back(key.second);
    }
    const OwnerTexts who = describe_owner(owners, archive);
    for (const auto& [key, wanted] : second) {
      std::vector<std::string> kind_names;
      for (FileKind k : key.second) kind_names.push_back(patch_kind_text(k));
      texts.push_back(message_text_with("patches-break", {{"archive", who.archive},
                                                          {"kinds", join_names_and(kind_names)},
                                                          {"owned", who.owned},
                                                          {"owner", who.owner},
                                                          {"own", std::string(key.first ? "yes" : "no")},
                                                          {"wanted", join_few_names(wanted)},
                                                          {"name", mod.name}}));
    }
  }
  return texts;
}

}  // namespace tarnwick
