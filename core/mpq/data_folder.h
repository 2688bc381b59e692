#pragma once
// The files directly in a client's Data folder and its locale folder, named
// relative to the client folder with '/' and the folders' names as they are
// on disk, and an archive's size and modification time (which key the
// patch-facts cache).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::core::mpq {

struct DataEntry {
  std::string name;  // "<prefix>/<file name>", file names as UTF-8 (invalid bytes replaced)
  std::filesystem::path path;
};

// The sub-folders of `folder` whose name equals `name` ignoring ASCII case,
// named "<prefix>/<name on disk>" (the bare name when the prefix is empty),
// sorted by name (bytes), then path. Empty when the folder can't be listed.
std::vector<DataEntry> list_named_entries(const std::filesystem::path& folder, std::string_view prefix,
                                          std::string_view name);

// Every file directly in `folder` (links followed; sub-folders and entries
// that can't be read are passed over), named "<prefix>/<file name>", in the
// order the system lists them.
std::vector<DataEntry> list_folder_entries(const std::filesystem::path& folder, std::string_view prefix);

struct ArchiveStamp {
  std::uint64_t size = 0;
  std::uint64_t modified = 0;  // nanoseconds since 1970-01-01 00:00:00 UTC
};

// The file's size and last-write time; nothing when its metadata can't be
// read or its time lies before 1970.
std::optional<ArchiveStamp> archive_modified(const std::filesystem::path& path);

}  // namespace tarnwick::core::mpq
