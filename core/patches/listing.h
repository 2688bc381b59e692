#pragma once
// A cheap inventory of a client's MPQ archive files: every file whose name
// holds "mpq" in its Data folder and in its locale folder, with the size and
// modification time the folder listing gives. No archive is opened; the list
// is the same for an unchanged folder and changes when an archive is added,
// removed, renamed, resized or rewritten.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/locale.h"

namespace tarnwick::core::patches {

struct ListedArchive {
  std::string path;           // relative to the client folder, "/" between parts, case as on disk
  std::uint64_t size = 0;     // bytes
  std::uint64_t modified = 0; // nanoseconds since 1970; 0 before 1970
  bool operator==(const ListedArchive&) const = default;
};

// Sorted by path (bytes). Only the bytewise smallest of the folders named
// "Data" in any letter case is walked, so a case-sensitive disk holding both
// Data and data lists the first. A link to an archive file is listed with
// its target's size and time. No Data folder gives an empty list; a client
// or Data folder that can't be read gives an Io error.
Result<std::vector<ListedArchive>> list_mpq_archives(const std::filesystem::path& client, Locale locale);

}  // namespace tarnwick::core::patches
