/*
 * Builds the archive listing for one client. It picks one Data folder, then walks that folder's
 * entries and the files of any locale-named folder inside it, keeping names that contain "mpq" in
 * any case. Each kept file becomes a record with its path relative to the client, its size and its
 * modification time, all read with stat(). The records are then sorted so that an unchanged folder
 * always gives the same list.
 */
#include "core/patches/listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <tuple>

#include "core/client_folder.h"
#include "core/text.h"

namespace tarnwick::core::patches {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string name;
  fs::path path;
};

// The readable entries of a folder, names as text (invalid bytes replaced).
Result<std::vector<Entry>> read_folder(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(Error::io(folder, ec));
  std::vector<Entry> entries;
  // An error partway through the iteration ends the loop, and the entries gathered so far are
  // still returned as a success.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    entries.push_back(Entry{lossy_utf8(it->path().filename().native()), it->path()});
  }
  return entries;
}

bool holds_mpq(std::string_view name) { return lower_ascii(name).find("mpq") != std::string::npos; }

// Times before 1970 give 0, and so do times whose nanosecond count overflows 64 bits. For example,
// tv_sec 2 with tv_nsec 5 gives 2000000005.
std::uint64_t nanos_since_1970(const struct timespec& t) {
  if (t.tv_sec < 0) return 0;
  std::uint64_t nanos;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(t.tv_sec), std::uint64_t{1000000000}, &nanos) ||
      __builtin_add_overflow(nanos, static_cast<std::uint64_t>(t.tv_nsec), &nanos)) {
    return 0;
  }
  return nanos;
}

// A regular file (through a link too): its listing record.
std::optional<ListedArchive> archive_file(const fs::path& path, std::string name) {
  struct stat st {};
  // stat() follows links, so a link is judged by its target. Folders and other non-regular entries
  // are dropped.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return ListedArchive{std::move(name), static_cast<std::uint64_t>(st.st_size), nanos_since_1970(st.st_mtim)};
}

bool is_folder(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Result<std::vector<ListedArchive>> list_mpq_archives(const fs::path& client, Locale locale) {
  auto top = read_folder(client);
  if (!top) return std::unexpected(std::move(top.error()));
  const Entry* data = nullptr;
  for (const Entry& e : *top) {
    if (e.name.size() != 4 || !equal_ignoring_ascii_case(e.name, "Data")) continue;
    // This keeps the bytewise smallest of the four-letter names equal to "Data" ignoring case. For
    // example, "Data" wins over "data" because 'D' (0x44) sorts before 'd' (0x64).
    if (!data || e.name < data->name) data = &e;
  }
  std::vector<ListedArchive> listed;
  if (!data) return listed;
  auto inside = read_folder(data->path);
  if (!inside) return std::unexpected(std::move(inside.error()));
  const std::string_view code = locale_code(locale);
  for (const Entry& e : *inside) {
    if (e.name.size() == 4 && equal_ignoring_ascii_case(e.name, code) && is_folder(e.path)) {
      auto files = read_folder(e.path);
      // A locale folder that can't be read is skipped without an error, while a Data folder that
      // can't be read fails the whole listing.
      if (!files) continue;
      for (const Entry& f : *files) {
        if (!holds_mpq(f.name)) continue;
        if (auto a = archive_file(f.path, data->name + "/" + e.name + "/" + f.name)) listed.push_back(std::move(*a));
      }
      continue;
    }
    // Any other entry whose name holds "mpq" is passed to archive_file, which rejects it unless it
    // is a regular file.
    if (!holds_mpq(e.name)) continue;
    if (auto a = archive_file(e.path, data->name + "/" + e.name)) listed.push_back(std::move(*a));
  }
  std::sort(listed.begin(), listed.end(), [](const ListedArchive& a, const ListedArchive& b) {
    return std::tie(a.path, a.size, a.modified) < std::tie(b.path, b.size, b.modified);
  });
  return listed;
}

}  // namespace tarnwick::core::patches
