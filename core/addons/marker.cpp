/*
 * Writes and reads the marker file an install leaves in an addon folder. The file holds the
 * source, entry and URL, and for each file of the folder its SHA-256, length and modification time
 * in nanoseconds. Listing walks the folder through descriptors (openat, fstatat), skips names
 * starting with a dot, and keys each file by its path relative to the folder, joined with "/".
 * write_addon_marker lists, hashes and stats each file, renders the TOML by hand and writes it
 * atomically. Reading parses with toml++ and yields the marker alone when the file records are
 * unusable; any read failure yields an empty MarkerRead instead of an error.
 */
#include "core/addons/marker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <set>
#include <utility>

#include <toml++/toml.h>

#include "core/atomic_write.h"
#include "core/regular_file.h"
#include "core/text.h"
#include "core/toml_write.h"

namespace tarnwick::core {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

using FolderId = std::pair<dev_t, ino_t>;

// Lists the folder open as `dir_fd` (taken over and closed here).
Result<void> list_into(int dir_fd, const std::filesystem::path& folder, const std::string& prefix,
                       StampedFiles& files, std::set<FolderId>& walking) {
  // On success fdopendir owns the descriptor and closedir closes it; on failure it must be closed
  // here. A negative dir_fd comes from a failed open, whose errno is then reported.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(dir_fd < 0 ? nullptr : ::fdopendir(dir_fd), ::closedir);
  if (!dir) {
    const std::error_code ec = last_error();
    if (dir_fd >= 0) ::close(dir_fd);
    return std::unexpected(Error::io(folder, ec));
  }
  const int fd = ::dirfd(dir.get());
  for (;;) {
    // readdir returns null both at the end and on error, so errno is cleared to tell them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return std::unexpected(Error::io(folder, last_error()));
      break;
    }
    const std::string_view raw(entry->d_name);
    if (raw == "." || raw == "..") continue;
    // The key uses the lossy UTF-8 name, but the full path keeps the raw bytes so the file can
    // still be opened.
    const std::string name = lossy_utf8(raw);
    if (name.starts_with('.')) continue;
    std::filesystem::path full = folder / std::filesystem::path(std::string(raw));
    std::string relative = prefix.empty() ? name : prefix + "/" + name;
    struct stat st{};
    // Flags 0 follow symbolic links, so a link to a folder is walked. A link that can't be
    // resolved is still listed, without a stamp.
    const bool known = ::fstatat(fd, entry->d_name, &st, 0) == 0;
    if (known && S_ISDIR(st.st_mode)) {
      const FolderId id{st.st_dev, st.st_ino};
      // A link back into a folder being walked would never end: leave it out.
      if (!walking.insert(id).second) continue;
      const int child = ::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      auto r = list_into(child, full, relative, files, walking);
      walking.erase(id);
      if (!r) return r;
      continue;
    }
    std::optional<FileStamp> stamp;
    if (known) {
      stamp = FileStamp{static_cast<std::uint64_t>(st.st_size), marker_modified(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)};
    }
    // Distinct raw names can become the same lossy name; the later one replaces the earlier.
    files.insert_or_assign(std::move(relative), ListedFile{std::move(full), stamp});
  }
  return {};
}

std::optional<Marker> marker_of(const toml::table& table) {
  const auto* source = table.get_as<std::string>("source");
  const auto* entry = table.get_as<std::string>("entry");
  const auto* url = table.get_as<std::string>("url");
  // All three keys must be strings, else there is no marker.
  if (source == nullptr || entry == nullptr || url == nullptr) return std::nullopt;
  return Marker{source->get(), entry->get(), url->get()};
}

std::optional<std::uint64_t> non_negative(const toml::table& table, std::string_view key) {
  const auto* value = table.get_as<std::int64_t>(key);
  if (value == nullptr || value->get() < 0) return std::nullopt;
  return static_cast<std::uint64_t>(value->get());
}

// A missing "files" table gives an empty set. Any malformed record rejects the whole set.
std::optional<RecordedFiles> files_of(const toml::table& table) {
  RecordedFiles files;
  const toml::node* node = table.get("files");
  if (node == nullptr) return files;
  const toml::table* records = node->as_table();
  if (records == nullptr) return std::nullopt;
  for (const auto& [key, value] : *records) {
    const toml::table* record = value.as_table();
    if (record == nullptr) return std::nullopt;
    const auto* sha256 = record->get_as<std::string>("sha256");
    const auto length = non_negative(*record, "length");
    const auto modified = non_negative(*record, "modified");
    if (sha256 == nullptr || !length || !modified) return std::nullopt;
    files.insert_or_assign(std::string(key.str()), Recorded{sha256->get(), *length, *modified});
  }
  return files;
}

}  // namespace

std::uint64_t marker_modified(std::int64_t seconds, std::int64_t nanoseconds) {
  // Times at or before the epoch become 0, and a negative nanosecond part counts as 0. For
  // example, 1 s and 500 ns give 1000000500. A sum past TOML_INTEGER_MAX is clamped to it.
  if (seconds < 0 || (seconds == 0 && nanoseconds <= 0)) return 0;
  const auto s = static_cast<std::uint64_t>(seconds);
  const auto ns = static_cast<std::uint64_t>(nanoseconds < 0 ? 0 : nanoseconds);
  if (s > (TOML_INTEGER_MAX - ns) / 1'000'000'000ull) return TOML_INTEGER_MAX;
  return s * 1'000'000'000ull + ns;
}

Result<StampedFiles> list_folder_stamps(const std::filesystem::path& folder) {
  StampedFiles files;
  std::set<FolderId> walking;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st{};
  // The root's id is added so that a link back to the root is skipped. When open fails, fstat is
  // never reached, so errno still holds the open error for list_into to report.
  if (fd >= 0 && ::fstat(fd, &st) == 0) walking.insert({st.st_dev, st.st_ino});
  if (auto r = list_into(fd, folder, std::string(), files, walking); !r) return std::unexpected(r.error());
  return files;
}

Result<FolderFiles> list_folder_files(const std::filesystem::path& folder) {
  auto stamped = list_folder_stamps(folder);
  if (!stamped) return std::unexpected(stamped.error());
  FolderFiles files;
  for (auto& [relative, listed] : *stamped) files.emplace_hint(files.end(), relative, std::move(listed.path));
  return files;
}

Result<std::string> render_marker(const Written& written) {
  const Marker& m = written.marker;
  for (const auto* text : {&m.source, &m.entry, &m.url}) {
    // Every text is checked before any output is kept. Integers are capped at TOML_INTEGER_MAX
    // because TOML integers are signed 64-bit.
    if (!toml_can_write(*text)) {
      return std::unexpected(Error::config_write(Cause::of("a marker text is not valid UTF-8")));
    }
  }
  std::string out;
  out += "source = " + toml_string(m.source) + "\n";
  out += "entry = " + toml_string(m.entry) + "\n";
  out += "url = " + toml_string(m.url) + "\n";
  for (const auto& [path, record] : written.files) {
    if (!toml_can_write(path) || !toml_can_write(record.sha256)) {
      return std::unexpected(Error::config_write(Cause::of("a file name is not valid UTF-8")));
    }
    if (record.length > TOML_INTEGER_MAX || record.modified > TOML_INTEGER_MAX) {
      return std::unexpected(Error::config_write(Cause::of("out-of-range value for a TOML integer")));
    }
    out += "\n[files." + toml_key(path) + "]\n";
    out += "sha256 = " + toml_string(record.sha256) + "\n";
    out += "length = " + std::to_string(record.length) + "\n";
    out += "modified = " + std::to_string(record.modified) + "\n";
  }
  return out;
}

Result<void> write_addon_marker(const std::filesystem::path& folder, const Marker& marker) {
  auto files = list_folder_files(folder);
  if (!files) return std::unexpected(files.error());
  Written written{marker, {}};
  for (const auto& [relative, full] : *files) {
    auto digest = hash_regular_file(full);
    if (!digest) return std::unexpected(digest.error());
    struct stat st{};
    // Length and time come from a separate stat that follows links, taken after hashing.
    if (::stat(full.c_str(), &st) != 0) return std::unexpected(Error::io(full, last_error()));
    written.files.emplace(relative, Recorded{std::move(*digest), static_cast<std::uint64_t>(st.st_size),
                                             marker_modified(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)});
  }
  auto text = render_marker(written);
  if (!text) return std::unexpected(text.error());
  const std::filesystem::path target = folder / MARKER_FILE_NAME;
  if (auto r = write_atomically(target, *text); !r) {
    std::filesystem::path partial = target;
    partial += ".partial";
    ::unlink(partial.c_str());
    Error e = r.error();
    e.path = target;
    return std::unexpected(std::move(e));
  }
  return {};
}

MarkerRead read_marker_file(const std::filesystem::path& folder) {
  MarkerRead read;
  auto content = read_regular_file(folder / MARKER_FILE_NAME);
  // Unreadable content, content that is not UTF-8, or content that fails to parse all give an
  // empty read.
  if (!content || !is_valid_utf8(*content)) return read;
  toml::table table;
  try {
    table = toml::parse(*content);
  } catch (const std::exception&) {
    return read;
  }
  read.marker = marker_of(table);
  if (!read.marker) return read;
  // The marker is kept even when its file records can't be read; only `written` stays empty.
  if (auto files = files_of(table)) read.written = Written{*read.marker, std::move(*files)};
  return read;
}

std::optional<Marker> read_addon_marker(const std::filesystem::path& folder) {
  return read_marker_file(folder).marker;
}

std::optional<Written> read_written_marker(const std::filesystem::path& folder) {
  return read_marker_file(folder).written;
}

}  // namespace tarnwick::core
