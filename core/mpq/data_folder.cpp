/*
 * Lists one level of a folder with std::filesystem. A listing that can't start or go on stops
 * early, and entries whose status can't be read are passed over. list_named_entries keeps the
 * sub-folders whose name matches regardless of case and sorts them. list_folder_entries keeps
 * regular files in listing order. archive_modified turns stat's size and modification time into a
 * stamp.
 */
#include "core/mpq/data_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <fmt/format.h>

#include "core/client_folder.h"
#include "core/error.h"

namespace tarnwick::core::mpq {
namespace {

// Lists `folder`, giving each entry that can be read with its name as text
// and whether it is a folder or a file (links followed).
template <typename Keep>
void walk(const std::filesystem::path& folder, Keep&& keep) {
  // The error_code overloads keep failures from throwing. An error while advancing ends the walk,
  // keeping what was already found.
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    const std::filesystem::directory_entry& entry = *it;
    std::error_code status_ec;
    // status() follows links, so a link to a folder counts as a folder.
    const auto status = entry.status(status_ec);
    if (status_ec) continue;
    keep(entry.path(), lossy_utf8(entry.path().filename().native()), status);
  }
}

}  // namespace

std::vector<DataEntry> list_named_entries(const std::filesystem::path& folder, std::string_view prefix,
                                          std::string_view name) {
  std::vector<DataEntry> found;
  walk(folder, [&](const std::filesystem::path& path, std::string file_name, std::filesystem::file_status status) {
    // Different lengths can't match, so the size test rejects most names before the
    // case-insensitive compare.
    if (file_name.size() != name.size() || !equal_ignoring_ascii_case(file_name, name)) return;
    if (!std::filesystem::is_directory(status)) return;
    found.push_back(DataEntry{prefix.empty() ? std::move(file_name) : fmt::format("{}/{}", prefix, file_name), path});
  });
  // Several folders can match, such as "Data" and "DATA" on a case-sensitive system; sorting by
  // name, then path, makes the result independent of listing order ("DATA" sorts first).
  std::stable_sort(found.begin(), found.end(), [](const DataEntry& a, const DataEntry& b) {
    if (a.name != b.name) return a.name < b.name;
    return a.path.native() < b.path.native();
  });
  return found;
}

std::vector<DataEntry> list_folder_entries(const std::filesystem::path& folder, std::string_view prefix) {
  std::vector<DataEntry> found;
  walk(folder, [&](const std::filesystem::path& path, std::string file_name, std::filesystem::file_status status) {
    if (!std::filesystem::is_regular_file(status)) return;
    found.push_back(DataEntry{fmt::format("{}/{}", prefix, file_name), path});
  });
  return found;
}

std::optional<ArchiveStamp> archive_modified(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Times before 1970 have negative seconds and are refused, as the stamp is unsigned.
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  std::uint64_t nanos;
  // Seconds are scaled to nanoseconds with overflow checks, so a time too large for 64 bits gives
  // nothing, not a wrapped stamp. 2 s and 5 ns give 2000000005.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(st.st_mtim.tv_sec), std::uint64_t{1000000000}, &nanos) ||
      __builtin_add_overflow(nanos, static_cast<std::uint64_t>(st.st_mtim.tv_nsec), &nanos)) {
    return std::nullopt;
  }
  return ArchiveStamp{static_cast<std::uint64_t>(st.st_size), nanos};
}

}  // namespace tarnwick::core::mpq
