/*
 * Finds addons' saved-variable files and which of them no installed addon claims any more. The
 * scan's saved map, keyed by addon sort key, lists each addon's files. collect_saved_files gathers
 * those files for chosen folders, and next_leftover_saved_file walks the map in key order through
 * a SavedCursor, returning files whose addon has no scanned folder and is not held by an archive.
 * Paths are matched to disk regardless of case: resolve_case_insensitive does this for each call,
 * while CaseResolver keeps one listing per folder for repeated lookups, and created keeps those
 * listings in step with files made later.
 */
#include "core/saved_variables.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "core/client_folder.h"
#include "core/mpq/load_order.h"
#include "core/text.h"

namespace tarnwick::core {

std::optional<std::string> saved_file_addon(std::string_view file_name) {
  const std::string lower = lower_ascii(file_name);
  std::size_t cut = 0;
  // The test runs on a lower-cased copy but the cut on the original, so "Foo.lua.bak" and
  // "Foo.LUA" both give "Foo".
  if (lower.size() >= 8 && lower.ends_with(".lua.bak")) cut = 8;
  else if (lower.size() >= 4 && lower.ends_with(".lua")) cut = 4;
  else return std::nullopt;
  // A bare ".lua" would leave an empty addon name, so it gives nothing.
  if (file_name.size() == cut) return std::nullopt;
  return std::string(file_name.substr(0, file_name.size() - cut));
}

std::vector<std::filesystem::path> collect_saved_files(const AddonScan& scan,
                                                        std::span<const InstalledFolder* const> folders) {
  std::vector<std::filesystem::path> files;
  for (const InstalledFolder* folder : folders) {
    // Folders without saved files are passed over; files are appended in the order of the folders.
    const auto found = scan.saved.find(addon_sort_key(folder->name));
    if (found != scan.saved.end()) files.insert(files.end(), found->second.begin(), found->second.end());
  }
  return files;
}

std::vector<std::filesystem::path> collect_saved_files(const AddonScan& scan,
                                                        std::span<const InstalledFolder> folders) {
  std::vector<const InstalledFolder*> pointers;
  // Pointers let both overloads share one lookup.
  for (const auto& folder : folders) pointers.push_back(&folder);
  return collect_saved_files(scan, pointers);
}

std::set<std::string> scanned_folder_names(const AddonScan& scan) {
  std::set<std::string> names;
  for (const auto& folder : scan.folders) names.insert(addon_sort_key(folder.name));
  return names;
}

std::optional<LeftoverSaved> next_leftover_saved_file(const AddonScan& scan,
                                                      const std::set<std::string>& folder_names,
                                                      SavedCursor& cursor) {
  // The walk resumes after the last key seen, so each call returns the next leftover and a full
  // walk visits each key once.
  auto it = cursor.after ? scan.saved.upper_bound(*cursor.after) : scan.saved.begin();
  for (; it != scan.saved.end(); ++it) {
    // The cursor moves past every key it looks at, skipped ones included, so no later call returns
    // to them.
    cursor.after = it->first;
    std::optional<std::string> name;
    // The name comes from the first file and keeps its case. When there are no files, or that file
    // ends in neither .lua nor .lua.bak, the map key is used.
    if (!it->second.empty()) name = saved_file_addon(path_text(it->second.front().filename()));
    if (!name) name = it->first;
    if (folder_names.contains(addon_sort_key(*name))) continue;
    // Any answer other than Absent keeps the files from counting as leftovers.
    if (mpq::archives_hold_addon(scan.archives.get(), scan.complete, *name) != mpq::AddonHeld::Absent) continue;
    // The file list points into scan.saved and is valid only as long as the scan is.
    return LeftoverSaved{std::move(*name), &it->second};
  }
  return std::nullopt;
}

std::vector<LeftoverSaved> list_leftover_saved_files(const AddonScan& scan,
                                                     const std::set<std::string>& folder_names) {
  std::vector<LeftoverSaved> out;
  SavedCursor cursor;
  while (auto next = next_leftover_saved_file(scan, folder_names, cursor)) out.push_back(std::move(*next));
  return out;
}

std::filesystem::path resolve_case_insensitive(const std::filesystem::path& folder,
                                               const std::filesystem::path& relative) {
  std::filesystem::path current = folder;
  for (const auto& part : relative) {
    if (part.empty()) continue;
    // Each part is joined to the path found so far, so a case mismatch at one level is settled
    // before the next part is looked up.
    current = join_ignoring_case(current, part.native());
  }
  return current;
}

std::optional<std::filesystem::path> next_existing_saved_file(const std::filesystem::path& client,
                                                              std::span<const std::filesystem::path> relative,
                                                              std::size_t& position) {
  while (position < relative.size()) {
    // `position` moves past each path it tests, the returned one included, so the next call starts
    // after it.
    const std::filesystem::path& path = relative[position++];
    struct stat st{};
    // stat follows links, so a link whose target is missing counts as absent.
    if (::stat(resolve_case_insensitive(client, path).c_str(), &st) == 0) return path;
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> list_existing_saved_files(const std::filesystem::path& client,
                                                             std::span<const std::filesystem::path> relative) {
  std::vector<std::filesystem::path> out;
  // One resolver serves the whole list, so each folder is read at most once however many paths
  // pass through it.
  CaseResolver resolver;
  for (const auto& path : relative) {
    struct stat st{};
    if (::stat(resolver.resolve(client, path).c_str(), &st) == 0) out.push_back(path);
  }
  return out;
}

CaseResolver::Listing& CaseResolver::listing(const std::filesystem::path& folder) {
  // try_emplace adds an empty listing the first time a folder is seen; later calls return it
  // without reading the folder again.
  auto [it, added] = listings_.try_emplace(folder.native());
  if (!added) return it->second;
  Listing& found = it->second;
  // A folder that can't be listed keeps an empty listing: every part below it
  // is joined as written, as resolve_case_insensitive does.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) return found;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name(entry->d_name);
    if (name == "." || name == "..") continue;
    found.names.insert(name);
    auto [slot, fresh] = found.by_lower.try_emplace(lower_ascii(name), name);
    // Of names that differ only in case, by_lower keeps the smallest in byte order: for "foo" and
    // "Foo", "foo" maps to "Foo".
    if (!fresh && name < slot->second) slot->second = name;
  }
  return found;
}

std::filesystem::path CaseResolver::resolve(const std::filesystem::path& folder, const std::filesystem::path& relative) {
  std::filesystem::path current = folder;
  for (const auto& part : relative) {
    if (part.empty()) continue;
    const Listing& here = listing(current);
    const std::string& name = part.native();
    // An exact match wins over a case-folded one, so "foo" stays "foo" even when "Foo" is also
    // present.
    if (here.names.contains(name)) {
      current /= part;
      continue;
    }
    const auto match = here.by_lower.find(lower_ascii(name));
    // With no match the part is joined as written, as for a path not yet on disk.
    current /= match == here.by_lower.end() ? part : std::filesystem::path(match->second);
  }
  return current;
}

void CaseResolver::created(const std::filesystem::path& folder, const std::string& name, bool is_folder) {
  // If the parent is not yet cached it is read now and may already hold the name; inserting it
  // again changes nothing.
  Listing& here = listing(folder);
  here.names.insert(name);
  auto [slot, fresh] = here.by_lower.try_emplace(lower_ascii(name), name);
  if (!fresh && name < slot->second) slot->second = name;
  // A new folder gets an empty listing in place of any cached one, so lookups below it don't read
  // the folder from disk until something is recorded there through created.
  if (is_folder) listings_.insert_or_assign((folder / name).native(), Listing{});
}

}  // namespace tarnwick::core
