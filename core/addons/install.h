#pragma once
// Getting addon folders from an archive or a picked folder into a client's
// Interface/AddOns under the names the game expects, and taking them out
// again: staging folders, installs, repairs of nested folders, uninstalls and
// the removal of saved settings. Every move into place is a rename inside
// Interface/AddOns; what an install or repair replaced is put back when it
// fails.
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/addons/find.h"
#include "core/addons/marker.h"
#include "core/error.h"

namespace tarnwick::core {

// A folder `.tarnwick-` + six random letters or digits in Interface/AddOns,
// deleted with everything in it when the handle goes.
class StagingFolder {
 public:
  StagingFolder() = default;
  explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
  StagingFolder(StagingFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  StagingFolder& operator=(StagingFolder&& other) noexcept;
  ~StagingFolder();

  const std::filesystem::path& path() const { return path_; }
  // Keeps the folder on disk and gives its path; the handle holds nothing after.
  std::filesystem::path keep() { return std::exchange(path_, {}); }

 private:
  std::filesystem::path path_;
};

// Makes a staging folder in the client's Interface/AddOns (made first when
// missing). At most 65536 names are tried; a taken name moves on to the next.
Result<StagingFolder> create_staging_folder(const std::filesystem::path& client);
// The same inside `folder`, with names from `next_name` (for tests).
Result<StagingFolder> create_staging_folder_in(const std::filesystem::path& folder,
                                               const std::function<std::string()>& next_name);
std::string random_staging_name();

// InAddOns when the picked path is the client's Interface/AddOns or lies in it.
// Passes when either can't be resolved.
Result<void> is_inside_addons(const std::filesystem::path& client, const std::filesystem::path& picked);

// The name, when it is one plain folder name (no separators, NUL, drive,
// "." or ".."); else InvalidName.
Result<std::string> check_folder_name(std::string_view name);

// Copies a folder's tree (links to folders followed, a link back to a folder
// being copied is not) leaving out the given paths; Io on failure.
Result<void> copy_folder_tree(const std::filesystem::path& source, const std::filesystem::path& destination,
                              const std::vector<std::filesystem::path>& leave_out);

Error io_error_at(const std::filesystem::path& path, std::error_code ec);

// Moves the file or folder at `path` into `folder` under its own name; nothing
// when nothing is there.
Result<void> move_aside(const std::filesystem::path& path, const std::filesystem::path& folder);

struct InstallRequest {
  std::filesystem::path client;
  std::filesystem::path staging;   // the root of the tree to install from
  std::vector<std::string> names;  // chosen folder names (ASCII case ignored)
  std::optional<Marker> marker;    // written into each installed folder (catalog installs)
  std::vector<std::string> previous;  // folders of Interface/AddOns to set aside first
};

// Moves the chosen addon folders of the staging tree into place; gives their
// names in found order. On failure every folder set aside is put back.
Result<std::vector<std::string>> install_from_staging(const InstallRequest& request);

// Deletes saved-settings files, each of which must lie in the client's WTF
// folder (OutsideWtf otherwise); files already gone are skipped.
Result<void> delete_saved_files(const std::filesystem::path& client, const std::vector<std::filesystem::path>& files);

// Moves every found folder into Interface/AddOns (the last found first),
// replacing folders of the same names; NoAddon for an empty list.
Result<std::vector<std::string>> move_folders_into_place(const std::filesystem::path& addons,
                                                         const std::filesystem::path& set_aside,
                                                         const std::vector<FoundFolder>& found);

// The confirmed actions of the addons page.
Result<void> uninstall_addon(const std::filesystem::path& client, const std::vector<std::string>& folders,
                             const std::vector<std::filesystem::path>& saved_files, bool delete_saved);
Result<void> repair_addon_folder(const std::filesystem::path& client, std::string_view name);

// The install roads: a downloaded catalog archive, a picked file, a picked folder.
Result<std::vector<std::string>> install_catalog_archive(const std::filesystem::path& client,
                                                         std::span<const std::uint8_t> archive,
                                                         const std::vector<std::string>& names, const Marker& marker,
                                                         const std::vector<std::string>& previous);
Result<std::vector<std::string>> install_picked(const std::filesystem::path& client,
                                                const std::filesystem::path& picked,
                                                const std::vector<std::string>& names);
// What a picked archive or folder holds, before anything is installed.
Result<std::vector<FoundAddon>> preview_picked(const std::filesystem::path& client,
                                               const std::filesystem::path& picked);

}  // namespace tarnwick::core
