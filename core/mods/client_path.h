#pragma once
// A mods-list path mapped onto a client folder part by part, ignoring ASCII
// case (wine ignores it), so that an existing file is found and replaced
// under its name on disk.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clients/marker.h"
#include "core/mods/list.h"

namespace tarnwick::core::mods {

// The listed file's full path in the client. Each part is checked again (no
// empty, "." or ".." part, no "\", ":" or NUL, no leading "/") and the result
// lies inside the client folder; a path that fails gives none, which reads
// take as missing and writes as an Io failure. Links inside the client (a
// linked Data) are followed as the user set them up.
std::optional<std::filesystem::path> resolve_client_path(const std::filesystem::path& client, std::string_view path);

// The listed path as it stands on disk, relative to the client, parts joined
// by "/": the on-disk case of each part that exists, the listed case of the
// rest. A path that can't be resolved comes back unchanged.
std::string client_relative_path(const std::filesystem::path& client, std::string_view path);

// The metadata of what the path leads to (links followed), when it can be read.
std::optional<struct stat> stat_followed(const std::filesystem::path& path);
// Whether the listed path leads to a regular file (links followed).
bool is_client_file(const std::filesystem::path& client, std::string_view path);
// Whether anything at all stands at the listed path (links followed).
bool exists_in_client(const std::filesystem::path& client, std::string_view path);

// The stamp of a file's metadata: its length and last-write time in
// nanoseconds since 1970; none before 1970 or past 2^63 - 1 nanoseconds
// (the largest a marker can hold).
std::optional<Stamp> file_stamp(const struct stat& metadata);

// The MPQ archives of a release file list that are present in a client, in
// list order: each as its on-disk relative path with the listed digest.
class ModArchiveWalk {
 public:
  ModArchiveWalk(std::filesystem::path client, const std::vector<FilePair>& files)
      : client_(std::move(client)), files_(&files) {}
  friend std::optional<FilePair> next_mod_archive(ModArchiveWalk& walk);

 private:
  std::filesystem::path client_;
  const std::vector<FilePair>* files_;
  std::size_t next_ = 0;
};
std::optional<FilePair> next_mod_archive(ModArchiveWalk& walk);

}  // namespace tarnwick::core::mods
