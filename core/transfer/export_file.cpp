/*
 * Opens an export for reading. open maps a regular file read-only and over wraps bytes the caller
 * keeps; both then parse the zip directory, limited to MAX_ENTRIES entries. read decodes one entry
 * into a string through open_zip_entry, failing once it passes a cap. saved_file_of_entry filters
 * entry names down to saved settings paths, and read_manifest_entry finds, decodes and parses
 * addons.toml. An ExportFile owns its mapping: the destructor and move-assignment unmap it, and
 * moves leave the source empty.
 */
#include "core/transfer/export_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/text.h"
#include "core/transfer/manifest.h"

namespace tarnwick::core {

namespace {

// No export holds more entries than a client has saved settings files; this
// only keeps a damaged directory from claiming billions.
constexpr std::uint64_t MAX_ENTRIES = 1u << 20;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// Splits at every '/', keeping empty parts so they can be refused: "a//b/" gives "a", "", "b", "".
std::vector<std::string_view> split_slash(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = name.find('/', start);
    parts.push_back(name.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) return parts;
    start = cut + 1;
  }
}

bool is_safe_part(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  // The view is built with length 3 so the NUL byte is among the searched characters; a plain
  // literal would end before it.
  return part.find_first_of(std::string_view(":\\\0", 3)) == std::string_view::npos;
}

}  // namespace

// The source is left with no data and mapped_ false, so its destructor unmaps nothing.
ExportFile::ExportFile(ExportFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      directory_(std::move(other.directory_)) {}

ExportFile& ExportFile::operator=(ExportFile&& other) noexcept {
  if (this != &other) {
    // The old mapping is released before the other's is taken; the self-check keeps an object from
    // unmapping the data it still holds.
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    directory_ = std::move(other.directory_);
  }
  return *this;
}

ExportFile::~ExportFile() {
  // Only open's mappings are unmapped; bytes given to over stay the caller's.
  if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

Result<ExportFile> ExportFile::open(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer before the S_ISREG check refuses
  // it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(Error::io(path, last_error()));
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    const auto ec = last_error();
    ::close(fd);
    return std::unexpected(Error::io(path, ec));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(Error::io(path, std::string("not a regular file")));
  }
  ExportFile file;
  // An empty file is not mapped, since mmap refuses a zero length; data_ stays null and the
  // directory reader judges the zero bytes.
  if (st.st_size > 0) {
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
      const auto ec = last_error();
      ::close(fd);
      return std::unexpected(Error::io(path, ec));
    }
    file.data_ = static_cast<const std::uint8_t*>(mapped);
    file.size_ = static_cast<std::size_t>(st.st_size);
    file.mapped_ = true;
  }
  ::close(fd);
  // On a bad directory the local file is destroyed here, which unmaps it.
  if (auto read = file.read_directory(); !read) return std::unexpected(read.error());
  return file;
}

Result<ExportFile> ExportFile::over(std::span<const std::uint8_t> bytes) {
  ExportFile file;
  file.data_ = bytes.data();
  file.size_ = bytes.size();
  if (auto read = file.read_directory(); !read) return std::unexpected(read.error());
  return file;
}

Result<void> ExportFile::read_directory() {
  auto directory = read_zip_directory(bytes(), MAX_ENTRIES);
  if (!directory) return std::unexpected(Error::zip(Cause::of(std::move(directory.error()))));
  directory_ = std::move(*directory);
  return {};
}

std::string over_cap_text(std::uint64_t cap) {
  // The cap is shown in whole MiB: SAVED_FILE_CAP gives "256 MiB", MANIFEST_CAP "16 MiB".
  return fmt::format("File is larger than the {} MiB an export entry may hold", cap >> 20);
}

std::expected<std::string, std::string> ExportFile::read(const ZipEntryInfo& entry, std::uint64_t cap) const {
  auto reader = open_zip_entry(bytes(), directory_, entry, cap);
  if (!reader) return std::unexpected(std::move(reader.error()));
  std::string out;
  // Reserving the smaller of the declared size and the cap keeps a false declared size from
  // reserving more than the cap.
  out.reserve(static_cast<std::size_t>(std::min(entry.size, cap)));
  std::uint8_t buffer[1 << 16];
  for (;;) {
    auto got = (*reader)->read(buffer);
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got == 0) return out;
    // Checked before appending, so the text never grows past the cap: with cap 16 MiB, 10 bytes
    // short of it, a further 64 KiB chunk fails.
    if (out.size() + *got > cap) return std::unexpected(over_cap_text(cap));
    out.append(reinterpret_cast<const char*>(buffer), *got);
  }
}

std::optional<std::filesystem::path> saved_file_of_entry(std::string_view name) {
  const auto parts = split_slash(name);
  // Five parts are WTF/Account/<account>/SavedVariables/<name>, seven add realm and character;
  // parts.size() - 2 then lands on SavedVariables in both, index 3 or 5.
  if (parts.size() != 5 && parts.size() != 7) return std::nullopt;
  if (!std::all_of(parts.begin(), parts.end(), is_safe_part)) return std::nullopt;
  const std::string last = lower_ascii(parts.back());
  // Lower-cased first, so "Addon.LUA" and "x.Lua.Bak" are accepted too.
  if (!last.ends_with(".lua") && !last.ends_with(".lua.bak")) return std::nullopt;
  const std::size_t saved = parts.size() - 2;
  if (lower_ascii(parts[0]) != "wtf" || lower_ascii(parts[1]) != "account" ||
      lower_ascii(parts[saved]) != "savedvariables") {
    return std::nullopt;
  }
  std::filesystem::path relative;
  // The path keeps the parts' own letter case; only the checks above ignore it.
  for (const auto part : parts) relative /= std::filesystem::path(std::string(part));
  return relative;
}

Result<ExportManifest> read_manifest_entry(const ExportFile& file, const std::filesystem::path& path) {
  const auto& entries = file.directory().entries;
  // The name must match byte for byte; with duplicate names the first in directory order is read.
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [](const ZipEntryInfo& entry) { return entry.name_bytes == EXPORT_MANIFEST_NAME; });
  if (found == entries.end()) {
    return std::unexpected(Error::not_an_export(path, fmt::format("it has no {}", EXPORT_MANIFEST_NAME)));
  }
  auto text = file.read(*found, MANIFEST_CAP);
  if (!text) return std::unexpected(Error::not_an_export(path, std::move(text.error())));
  // UTF-8 is checked before parsing, so a manifest in another encoding fails with this one reason.
  if (!is_valid_utf8(*text)) return std::unexpected(Error::not_an_export(path, "stream did not contain valid UTF-8"));
  auto manifest = read_export_manifest(*text);
  if (!manifest) return std::unexpected(Error::not_an_export(path, std::move(manifest.error())));
  // A manifest that parses but has another version is refused with export_version carrying the
  // version found.
  if (manifest->version != export_format_version) return std::unexpected(Error::export_version(manifest->version));
  return std::move(*manifest);
}

}  // namespace tarnwick::core
