/*
 * Places addon folders into a client's Interface/AddOns. Content is first unpacked or copied into
 * a staging folder created with a fresh random name. install_from_staging then finds the addons,
 * moves existing folders of the same names in any case into a second set-aside staging folder, and
 * renames the chosen folders into place. A Journal records each rename so a failure can reverse
 * them in order. StagingFolder removes its folder when destroyed unless keep() has been called.
 * Picked files, picked folders and catalog archives all funnel into install_from_staging. Repair,
 * uninstall, and deletion of saved settings under WTF use the same helpers.
 */
#include "core/addons/install.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>
#include <set>

#include "core/archive/unpack.h"
#include "core/client_folder.h"
#include "core/regular_file.h"
#include "core/remove_folder.h"
#include "core/text.h"
#include "platform/log.h"

namespace tarnwick::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick::addons";
constexpr std::string_view STAGING_PREFIX = ".tarnwick-";
constexpr std::string_view KEPT_PREFIX = ".tarnwick.kept-";
// This bounds how many random names are tried before creation gives up.
constexpr int STAGING_ATTEMPTS = 65536;

std::error_code last_error() { return {errno, std::system_category()}; }

// "a/b" lies in "a" (and "a" in itself), compared component by component.
bool lies_in(const fs::path& path, const fs::path& folder) {
  auto f = folder.begin();
  auto p = path.begin();
  for (; f != folder.end(); ++f, ++p) {
    // A trailing separator in the folder produces an empty last element, which is ignored.
    if (f->empty()) continue;  // a trailing separator
    // Whole components are compared: "a/b" lies in "a", but "ab" does not.
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

bool exists_unfollowed(const fs::path& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling link still counts as present and gets moved aside.
  return ::lstat(path.c_str(), &st) == 0;
}

// The renames an install or repair made, to be undone in reverse on failure.
struct Journal {
  struct Rename {
    fs::path from;
    fs::path to;
  };
  std::vector<Rename> renames;

  Result<void> rename(const fs::path& from, const fs::path& to, const fs::path& error_path) {
    if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(io_error_at(error_path, last_error()));
    // A rename is recorded only after it succeeds, so undo reverses exactly what happened.
    renames.push_back({from, to});
    return {};
  }

  // Puts everything back; false when something could not be.
  bool undo() {
    bool all = true;
    // Reverse order makes a folder that moved into a vacated place leave before the earlier
    // occupant is moved back.
    for (auto it = renames.rbegin(); it != renames.rend(); ++it) {
      if (::rename(it->to.c_str(), it->from.c_str()) != 0) {
        all = false;
        TLOG_ERROR(LOG_TARGET, "Could not put {} back at {}: {}", path_text(it->to), path_text(it->from),
                   last_error().message());
      }
    }
    // The list is cleared so a second undo does nothing.
    renames.clear();
    return all;
  }
};

// The entries of Interface/AddOns named `name` in any letter case, other
// than the operation's own staging folders.
std::vector<fs::path> case_variants(const fs::path& addons, std::string_view name,
                                    const std::vector<fs::path>& own) {
  std::vector<fs::path> out;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(addons.c_str()), ::closedir);
  // An AddOns folder that cannot be opened yields no variants.
  if (!dir) return out;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view raw(entry->d_name);
    if (raw == "." || raw == ".." || !equal_ignoring_ascii_case(raw, name)) continue;
    fs::path path = addons / std::string(raw);
    if (std::find(own.begin(), own.end(), path) == own.end()) out.push_back(std::move(path));
  }
  // Sorting fixes the order in which variants are moved aside.
  std::sort(out.begin(), out.end());
  return out;
}

// Moves every case variant of `<addons>/<name>` into the set-aside folder.
Result<void> set_aside_variants(const fs::path& addons, std::string_view name, const fs::path& set_aside,
                                const std::vector<fs::path>& own, Journal& journal) {
  for (const fs::path& path : case_variants(addons, name, own)) {
    // Entries that disappeared since the listing are skipped rather than failing the rename.
    if (!exists_unfollowed(path)) continue;
    // Each variant keeps its own spelling in the set-aside folder, for example "Foo" and "FOO"
    // side by side.
    if (auto r = journal.rename(path, set_aside / path.filename(), path); !r) return r;
  }
  return {};
}

// After a failure: when something could not be put back, the set-aside folder
// keeps it, under a name the left-over cleanup does not remove.
void keep_set_aside(StagingFolder& set_aside, const fs::path& addons) {
  // keep() detaches the path, so the handle's destructor no longer deletes the replaced folders.
  const fs::path held = set_aside.keep();
  // The random part of a fresh staging name is reused: ".tarnwick-Ab3xYz" becomes
  // ".tarnwick.kept-Ab3xYz".
  const fs::path kept = addons / (std::string(KEPT_PREFIX) + random_staging_name().substr(STAGING_PREFIX.size()));
  if (::rename(held.c_str(), kept.c_str()) == 0) {
    TLOG_ERROR(LOG_TARGET, "The replaced addon folders are kept in {}", path_text(kept));
  } else {
    TLOG_ERROR(LOG_TARGET, "The replaced addon folders are kept in {}", path_text(held));
  }
}

Result<std::vector<std::string>> move_found(const fs::path& addons, const fs::path& set_aside,
                                            const std::vector<FoundFolder>& found, const std::vector<fs::path>& own,
                                            Journal& journal) {
  if (found.empty()) return std::unexpected(Error::no_addon());
  std::vector<std::string> moved;
  // Walking from last to first moves nested folders before the folders that contain them.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    auto name = check_folder_name(it->name);
    if (!name) return std::unexpected(name.error());
    const fs::path destination = addons / *name;
    if (auto r = set_aside_variants(addons, *name, set_aside, own, journal); !r) return std::unexpected(r.error());
    if (auto r = journal.rename(it->path, destination, destination); !r) return std::unexpected(r.error());
    moved.push_back(*name);
  }
  // The names are returned in found order.
  std::reverse(moved.begin(), moved.end());
  return moved;
}

}  // namespace

StagingFolder& StagingFolder::operator=(StagingFolder&& other) noexcept {
  if (this != &other) {
    // The old path moves into a temporary, whose destructor removes that folder when this block
    // ends.
    StagingFolder old(std::move(*this));
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

StagingFolder::~StagingFolder() {
  if (path_.empty()) return;
  // A destructor cannot report an error, so a failed removal is only logged.
  if (const std::error_code ec = remove_own_folder(path_))
    TLOG_WARN(LOG_TARGET, "Could not remove the staging folder {}: {}", path_text(path_), ec.message());
}

std::string random_staging_name() {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Each thread seeds its own generator once from random_device.
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string name(STAGING_PREFIX);
  // Six characters are drawn from the 62 letters and digits after the prefix.
  for (int i = 0; i < 6; ++i) name.push_back(alphabet[pick(random)]);
  return name;
}

Error io_error_at(const fs::path& path, std::error_code ec) { return Error::io(path, ec); }

Result<StagingFolder> create_staging_folder_in(const fs::path& folder, const std::function<std::string()>& next_name) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(io_error_at(folder, ec));
  const auto failure = [&](std::error_code code, const std::string& text, const fs::path& at) {
    Error e = io_error_at(folder, code);
    e.source = Cause::of(fmt::format("{} at path {}", text, quoted_name(path_text(at))));
    return std::unexpected(std::move(e));
  };
  for (int attempt = 0; attempt < STAGING_ATTEMPTS; ++attempt) {
    const fs::path candidate = folder / next_name();
    // A plain mkdir never takes over a folder that exists.
    if (::mkdir(candidate.c_str(), 0777) == 0) return StagingFolder(candidate);
    const std::error_code error = last_error();
    // These two codes move on to the next name; any other error stops at once.
    if (error == std::errc::file_exists || error == std::errc::address_in_use) continue;
    return failure(error, error.message(), candidate);
  }
  return failure(std::make_error_code(std::errc::file_exists), "too many temporary files exist", folder);
}

Result<StagingFolder> create_staging_folder(const fs::path& client) {
  return create_staging_folder_in(join_addons_folder(client), random_staging_name);
}

Result<void> is_inside_addons(const fs::path& client, const fs::path& picked) {
  std::error_code ec;
  const fs::path canonical_picked = fs::canonical(picked, ec);
  // A picked path that cannot be resolved is not treated as lying inside AddOns.
  if (ec) return {};
  const fs::path canonical_addons = fs::canonical(join_addons_folder(client), ec);
  if (ec) return {};
  // lies_in includes equality, so picking the AddOns folder itself is also rejected.
  if (lies_in(canonical_picked, canonical_addons)) return std::unexpected(Error::in_addons(picked));
  return {};
}

Result<std::string> check_folder_name(std::string_view name) {
  const auto invalid = [&] { return std::unexpected(Error::invalid_name(std::string(name))); };
  if (name.empty() || name == "." || name == "..") return invalid();
  // The view has length 3 so it includes the NUL; a plain literal would end before it.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return invalid();
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Drive-style prefixes such as "C:foo" are rejected.
  if (name.size() >= 2 && letter(name[0]) && name[1] == ':') return invalid();
  return std::string(name);
}

namespace {

Result<void> copy_tree(const fs::path& source, const fs::path& destination, const std::vector<fs::path>& leave_out,
                       std::set<std::pair<dev_t, ino_t>>& ancestors) {
  std::error_code ec;
  fs::create_directories(destination, ec);
  if (ec) return std::unexpected(io_error_at(destination, ec));
  struct stat self {};
  if (::stat(source.c_str(), &self) != 0) return std::unexpected(io_error_at(source, last_error()));
  const auto key = std::make_pair(self.st_dev, self.st_ino);
  ancestors.insert(key);
  fs::directory_iterator it(source, ec);
  if (ec) return std::unexpected(io_error_at(source, ec));
  std::vector<fs::directory_entry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(io_error_at(source, ec));
    entries.push_back(*it);
  }
  if (ec) return std::unexpected(io_error_at(source, ec));
  for (const fs::directory_entry& entry : entries) {
    // Left-out paths are compared exactly with the source entry paths.
    if (std::find(leave_out.begin(), leave_out.end(), entry.path()) != leave_out.end()) continue;
    const fs::path target = destination / entry.path().filename();
    struct stat st {};
    // stat follows links, so a link to a folder is copied as a tree, and any other entry is copied
    // by copy_file.
    if (::stat(entry.path().c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      // A link back to a folder being copied would never end.
      if (ancestors.contains({st.st_dev, st.st_ino})) continue;
      if (auto r = copy_tree(entry.path(), target, leave_out, ancestors); !r) return r;
      continue;
    }
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected(io_error_at(entry.path(), ec));
  }
  // Only the current path is tracked, so a folder reached twice through different links is copied
  // each time; only cycles stop.
  ancestors.erase(key);
  return {};
}

}  // namespace

Result<void> copy_folder_tree(const fs::path& source, const fs::path& destination,
                              const std::vector<fs::path>& leave_out) {
  std::set<std::pair<dev_t, ino_t>> ancestors;
  return copy_tree(source, destination, leave_out, ancestors);
}

Result<void> move_aside(const fs::path& path, const fs::path& folder) {
  // A path with no filename, or with nothing at it, is left alone and is not an error.
  if (!path.has_filename() || !exists_unfollowed(path)) return {};
  const fs::path target = folder / path.filename();
  if (::rename(path.c_str(), target.c_str()) != 0) return std::unexpected(io_error_at(path, last_error()));
  return {};
}

Result<std::vector<std::string>> install_from_staging(const InstallRequest& request) {
  const fs::path addons = join_addons_folder(request.client);
  auto found = find_addon_folders(request.staging);
  if (!found) return std::unexpected(found.error());
  std::vector<FoundFolder> chosen, others;
  for (FoundFolder& f : *found) {
    const bool wanted = std::any_of(request.names.begin(), request.names.end(),
                                    [&](const std::string& n) { return equal_ignoring_ascii_case(n, f.name); });
    (wanted ? chosen : others).push_back(std::move(f));
  }
  if (chosen.empty()) {
    // Names were asked for and addons exist but none match, so the content changed, which is
    // reported instead of "no addon".
    if (!request.names.empty() && !others.empty()) return std::unexpected(Error::changed(request.names));
    return std::unexpected(Error::no_addon());
  }

  auto set_aside = create_staging_folder(request.client);
  if (!set_aside) return std::unexpected(set_aside.error());
  // The operation's own staging folders are never set aside as case variants.
  const std::vector<fs::path> own{request.staging, set_aside->path()};
  Journal journal;
  const auto fail = [&](Error error) -> Result<std::vector<std::string>> {
    // If anything cannot be put back, the set-aside folder is kept rather than deleted with its
    // handle.
    if (!journal.undo()) keep_set_aside(*set_aside, addons);
    TLOG_WARN(LOG_TARGET, "The install into {} failed and was undone: {}", path_text(addons), core_error_display(error));
    return std::unexpected(std::move(error));
  };

  // Folders under previous names are set aside first, even when the new install uses other names.
  for (const std::string& previous : request.previous) {
    auto name = check_folder_name(previous);
    if (!name) return fail(name.error());
    if (auto r = set_aside_variants(addons, *name, set_aside->path(), own, journal); !r) return fail(r.error());
  }
  // An unchosen addon inside a chosen one never reaches Interface/AddOns.
  for (const FoundFolder& other : others) {
    const bool nested = std::any_of(chosen.begin(), chosen.end(), [&](const FoundFolder& c) {
      return lies_in(other.path, c.path) && other.path != c.path;
    });
    if (!nested) continue;
    // This deletion happens inside the staging tree, so it is not journaled and is not restored on
    // failure.
    if (const std::error_code ec = remove_own_folder(other.path)) return fail(io_error_at(other.path, ec));
  }
  // The last found first: nested folders leave before the folders holding them.
  std::vector<std::string> installed;
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
    auto name = check_folder_name(it->name);
    if (!name) return fail(name.error());
    const fs::path destination = addons / *name;
    if (auto r = set_aside_variants(addons, *name, set_aside->path(), own, journal); !r) return fail(r.error());
    if (auto r = journal.rename(it->path, destination, destination); !r) return fail(r.error());
    // The marker goes into the folder after it is in place; a write failure undoes every rename
    // made so far.
    if (request.marker)
      if (auto r = write_addon_marker(destination, *request.marker); !r) return fail(r.error());
    installed.push_back(*name);
  }
  std::reverse(installed.begin(), installed.end());
  TLOG_INFO(LOG_TARGET, "Installed {} into {}", join_names(installed), path_text(addons));
  return installed;  // the set-aside folder goes with its handle
}

Result<std::vector<std::string>> move_folders_into_place(const fs::path& addons, const fs::path& set_aside,
                                                         const std::vector<FoundFolder>& found) {
  Journal journal;
  // Only the set-aside folder is excluded from the variant search; the undo result is not checked.
  auto moved = move_found(addons, set_aside, found, {set_aside}, journal);
  if (!moved) journal.undo();
  return moved;
}

Result<void> delete_saved_files(const fs::path& client, const std::vector<fs::path>& files) {
  const fs::path wtf = join_ignoring_case(client, "WTF");
  for (const fs::path& file : files) {
    // lies_in is purely lexical, so "WTF/../x" would pass it; any ".." component is therefore
    // refused.
    const bool has_parent_step = std::any_of(file.begin(), file.end(), [](const fs::path& c) { return c == ".."; });
    if (has_parent_step || !lies_in(file, wtf)) return std::unexpected(Error::outside_wtf(file));
    if (::unlink(file.c_str()) != 0) {
      // A file that is already gone is skipped rather than failing.
      if (errno == ENOENT) continue;
      return std::unexpected(io_error_at(file, last_error()));
    }
    TLOG_INFO(LOG_TARGET, "Deleted the saved settings {}", path_text(file));
  }
  return {};
}

Result<void> uninstall_addon(const fs::path& client, const std::vector<std::string>& folders,
                             const std::vector<fs::path>& saved_files, bool delete_saved) {
  const fs::path addons = join_addons_folder(client);
  for (const std::string& folder : folders) {
    auto name = check_folder_name(folder);
    if (!name) return std::unexpected(name.error());
    const fs::path path = addons / *name;
    struct stat st {};
    // lstat inspects a link itself, so a link named like the addon is unlinked below instead of
    // removing its target's contents.
    if (::lstat(path.c_str(), &st) != 0) continue;  // gone already, or unreadable
    std::error_code ec;
    if (S_ISDIR(st.st_mode)) {
      fs::remove_all(path, ec);
    } else if (::unlink(path.c_str()) != 0) {  // a file or a link, never its target
      ec = last_error();
    }
    if (ec) return std::unexpected(io_error_at(path, ec));
    TLOG_INFO(LOG_TARGET, "Removed the addon folder {}", path_text(path));
  }
  // Saved settings are deleted only after every folder has been removed, and only when asked.
  if (delete_saved) return delete_saved_files(client, saved_files);
  return {};
}

Result<void> repair_addon_folder(const fs::path& client, std::string_view folder) {
  auto name = check_folder_name(folder);
  if (!name) return std::unexpected(name.error());
  const fs::path addons = join_addons_folder(client);
  const fs::path source = addons / *name;
  auto staging = create_staging_folder(client);
  if (!staging) return std::unexpected(staging.error());
  auto set_aside = create_staging_folder(client);
  if (!set_aside) return std::unexpected(set_aside.error());
  const fs::path staged = staging->path() / *name;
  Journal journal;
  // The first journal entry is the move of the folder into staging.
  if (auto r = journal.rename(source, staged, source); !r) return std::unexpected(r.error());

  const std::vector<fs::path> own{staging->path(), set_aside->path()};
  // The search runs inside staging, so it finds the folder itself and any addons nested in it.
  auto found = find_addon_folders(staging->path());
  Result<std::vector<std::string>> moved =
      found ? move_found(addons, set_aside->path(), *found, own, journal)
            : Result<std::vector<std::string>>(std::unexpected(found.error()));
  if (moved) {
    TLOG_INFO(LOG_TARGET, "Repaired {}: {} now in {}", *name, join_names(*moved), path_text(addons));
    return {};
  }
  // Everything goes back: the folders moved up, the folders they replaced,
  // and last the repaired folder under its old name.
  Error error = moved.error();
  // The first rename is held back so undo restores everything else first; the repaired folder is
  // moved back last, below.
  const Journal::Rename first = journal.renames.front();
  journal.renames.erase(journal.renames.begin());
  if (!journal.undo()) keep_set_aside(*set_aside, addons);
  // The repaired folder is moved back only if something is still at its staged path.
  if (fs::exists(first.to)) {
    if (::rename(first.to.c_str(), first.from.c_str()) != 0) {
      const std::error_code ec = last_error();
      // Staging is kept so the folder is not deleted along with it.
      staging->keep();
      TLOG_ERROR(LOG_TARGET, "The folder being repaired stays at {}", path_text(first.to));
      return std::unexpected(io_error_at(source, ec));
    }
  }
  return std::unexpected(std::move(error));
}

Result<std::vector<std::string>> install_catalog_archive(const fs::path& client, std::span<const std::uint8_t> archive,
                                                         const std::vector<std::string>& names, const Marker& marker,
                                                         const std::vector<std::string>& previous) {
  auto staging = create_staging_folder(client);
  if (!staging) return std::unexpected(staging.error());
  // The staging handle lives until install_from_staging returns, then removes whatever was not
  // moved into place.
  if (auto r = extract_archive(archive, staging->path()); !r) return std::unexpected(r.error());
  return install_from_staging(InstallRequest{client, staging->path(), names, marker, previous});
}

namespace {

Result<std::vector<std::string>> install_picked_file(const fs::path& client, const fs::path& picked,
                                                     const std::vector<std::string>& names) {
  auto staging = create_staging_folder(client);
  if (!staging) return std::unexpected(staging.error());
  auto bytes = read_regular_file(picked);
  if (!bytes) return std::unexpected(bytes.error());
  if (auto r = extract_archive(*bytes, staging->path()); !r) return std::unexpected(r.error());
  // Picked files install with no marker and no previous names.
  return install_from_staging(InstallRequest{client, staging->path(), names, std::nullopt, {}});
}

Result<std::vector<std::string>> install_picked_folder(const fs::path& client, const fs::path& picked,
                                                       const std::vector<std::string>& names) {
  auto staging = create_staging_folder(client);
  if (!staging) return std::unexpected(staging.error());
  if (auto r = is_inside_addons(client, picked); !r) return std::unexpected(r.error());
  auto found = find_addon_folders(picked);
  if (!found) return std::unexpected(found.error());
  // With no names requested nothing is copied, and the empty staging leads install_from_staging to
  // report NoAddon.
  if (!found->empty() && !names.empty()) {
    for (const FoundFolder& folder : *found) {
      const bool wanted = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& n) { return equal_ignoring_ascii_case(n, folder.name); });
      if (!wanted) continue;
      std::vector<fs::path> leave_out;
      for (const FoundFolder& other : *found)
        if (other.path != folder.path && lies_in(other.path, folder.path)) leave_out.push_back(other.path);
      auto name = check_folder_name(folder.name);
      if (!name) return std::unexpected(name.error());
      // Each copy goes under its checked name, so the folder in staging is named after its .toc.
      if (auto r = copy_folder_tree(folder.path, staging->path() / *name, leave_out); !r) return std::unexpected(r.error());
    }
  }
  return install_from_staging(InstallRequest{client, staging->path(), names, std::nullopt, {}});
}

bool is_folder(const fs::path& path) {
  std::error_code ec;
  // An error reading the path gives false, so the path is handled as an archive file.
  return fs::is_directory(path, ec);
}

}  // namespace

Result<std::vector<std::string>> install_picked(const fs::path& client, const fs::path& picked,
                                                const std::vector<std::string>& names) {
  return is_folder(picked) ? install_picked_folder(client, picked, names) : install_picked_file(client, picked, names);
}

Result<std::vector<FoundAddon>> preview_picked(const fs::path& client, const fs::path& picked) {
  if (is_folder(picked)) {
    if (auto r = is_inside_addons(client, picked); !r) return std::unexpected(r.error());
    return list_found_addons(picked);
  }
  auto bytes = read_regular_file(picked);
  if (!bytes) return std::unexpected(bytes.error());
  // The preview unpacks into the system temporary folder, not into the client.
  std::string pattern = (fs::temp_directory_path() / "tarnwick-preview-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(io_error_at(fs::temp_directory_path(), last_error()));
  // The handle removes the temporary folder when the function returns.
  const StagingFolder temporary{fs::path(pattern)};
  if (auto r = extract_archive(*bytes, temporary.path()); !r) return std::unexpected(r.error());
  return list_found_addons(temporary.path());
}

}  // namespace tarnwick::core
