#include "core/transfer/restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/saved_variables.h"
#include "core/transfer/export_file.h"
#include "core/transfer/preview.h"

namespace tarnwick::core {

namespace fs = std::filesystem;

namespace {

// What the first pass keeps of the entries it checked, so that the second
// pass need not decode them again; past this the rest are read twice.
constexpr std::uint64_t KEPT_BYTES = 64ull << 20;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

std::string entry_name_of(const fs::path& relative) {
  std::string name;
  for (const auto& part : relative) {
    if (!name.empty()) name += '/';
    name += path_text(part);
  }
  return name;
}

// The sibling is always a new file: a leftover is removed first and the
// create refuses to follow a link planted at that name meanwhile.
Result<void> write_sibling(const fs::path& sibling, std::string_view bytes) {
  if (::unlink(sibling.c_str()) != 0 && errno != ENOENT) return std::unexpected(Error::io(sibling, last_error()));
  const int fd = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(Error::io(sibling, last_error()));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const auto ec = n < 0 ? last_error() : std::make_error_code(std::errc::io_error);
      ::close(fd);
      return std::unexpected(Error::io(sibling, ec));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return std::unexpected(Error::io(sibling, last_error()));
  return {};
}

// The target's folder, found ignoring case part by part; missing folders are
// made as the entry spells them.
Result<fs::path> make_parent_folders(CaseResolver& resolver, const fs::path& client, const fs::path& relative) {
  fs::path current = client;
  const fs::path parent = relative.parent_path();
  for (const auto& part : parent) {
    const fs::path next = resolver.resolve(current, part);
    if (::mkdir(next.c_str(), 0777) == 0) {
      resolver.created(current, next.filename().native(), true);
    } else if (errno != EEXIST) {
      return std::unexpected(Error::io(client / parent, last_error()));
    }
    current = next;
  }
  return current;
}

}  // namespace

fs::path restore_sibling_path(const fs::path& target) {
  fs::path sibling = target;
  return sibling.replace_extension("partial");
}

Result<std::uint64_t> restore_saved_files(const fs::path& path, std::span<const fs::path> saved_files,
                                          const fs::path& client) {
  auto file = ExportFile::open(path);
  if (!file) return std::unexpected(file.error());
  std::unordered_map<std::string, const ZipEntryInfo*> by_name;
  for (const ZipEntryInfo& entry : file->directory().entries) by_name.try_emplace(zip_entry_name(entry), &entry);

  // First pass: every entry is found and read whole, its size and CRC-32
  // checked, before any target changes.
  std::vector<const ZipEntryInfo*> entries;
  std::vector<std::optional<std::string>> kept;
  std::uint64_t kept_bytes = 0;
  for (const fs::path& relative : saved_files) {
    const std::string name = entry_name_of(relative);
    // Only names of the saved settings shapes are written: none reaches outside the client.
    if (!saved_file_of_entry(name)) return std::unexpected(Error::unsafe_entry(name));
    const auto found = by_name.find(name);
    if (found == by_name.end()) {
      return std::unexpected(Error::zip(Cause::of("specified file not found in archive: " + name)));
    }
    auto bytes = file->read(*found->second, SAVED_FILE_CAP);
    if (!bytes) return std::unexpected(Error::io(path, std::move(bytes.error())));
    entries.push_back(found->second);
    if (kept_bytes + bytes->size() <= KEPT_BYTES) {
      kept_bytes += bytes->size();
      kept.emplace_back(std::move(*bytes));
    } else {
      kept.emplace_back();
    }
  }

  // Second pass: one file after another through its sibling.
  CaseResolver resolver;
  std::uint64_t written = 0;
  for (std::size_t i = 0; i < saved_files.size(); ++i) {
    std::string again;
    if (!kept[i]) {
      auto bytes = file->read(*entries[i], SAVED_FILE_CAP);
      if (!bytes) return std::unexpected(Error::io(path, std::move(bytes.error())));
      again = std::move(*bytes);
    }
    const std::string& bytes = kept[i] ? *kept[i] : again;
    auto folder = make_parent_folders(resolver, client, saved_files[i]);
    if (!folder) return std::unexpected(folder.error());
    const fs::path target = resolver.resolve(*folder, saved_files[i].filename());
    const fs::path sibling = restore_sibling_path(target);
    if (auto wrote = write_sibling(sibling, bytes); !wrote) return std::unexpected(wrote.error());
    if (::rename(sibling.c_str(), target.c_str()) != 0) return std::unexpected(Error::io(target, last_error()));
    resolver.created(*folder, target.filename().native(), false);
    kept[i].reset();
    ++written;
  }
  return written;
}

}  // namespace tarnwick::core
