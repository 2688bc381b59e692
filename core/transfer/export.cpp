/*
 * Builds an export archive of the client's addons. write_export lists the addons grouped by
 * group_installed_folders, renders their titles, folders and markers as the TOML manifest, and
 * hands both to write_partial. write_partial writes a fresh zip at the partial path, with the
 * manifest as its first entry and then each addon's saved files that lie under the client folder.
 * ZipWriter wraps the minizip handle with fixed entry options (1980 date, deflate level 6, no
 * zip64) and closes an abandoned archive when dropped. The partial file is renamed over the target
 * only after it is closed and flushed; earlier failures unlink it.
 */
#include "core/transfer/export.h"

#include <minizip/zip.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "core/addons/installed.h"
#include "core/regular_file.h"
#include "core/saved_variables.h"
#include "platform/fsync.h"

namespace tarnwick::core {

namespace fs = std::filesystem;

namespace {

// 1980-01-01 00:00:00: DOS date 0x0021 in the high half, time 0 in the low.
constexpr uLong FIXED_DOS_DATE_TIME = 0x0021ul << 16;
constexpr int DEFLATE_LEVEL = 6;
// General purpose flag bit 11: the name is UTF-8.
constexpr uLong UTF8_NAME_FLAG = 1ul << 11;

// Maps the minizip result codes to readable texts; any other code is reported with its number.
std::string zip_error_text(int code) {
  switch (code) {
    case ZIP_ERRNO:
      return "the zip writer could not write its file";
    case ZIP_PARAMERROR:
      return "the zip writer was given an invalid parameter";
    case ZIP_BADZIPFILE:
      return "the zip writer's archive is damaged";
    case ZIP_INTERNALERROR:
      return "the zip writer failed internally";
  }
  return fmt::format("the zip writer failed with code {}", code);
}

bool is_ascii(std::string_view text) {
  // A name made only of bytes below 0x80 is written without the UTF-8 flag; a single byte of 0x80
  // or more, as in an accented account name, sets bit 11.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The path's components below `client`, compared exactly; none when it does not lie under it.
std::optional<std::string> entry_name_under(const fs::path& client, const fs::path& file) {
  // Walks the client's components in step with the file's, skipping empty ones from a trailing
  // separator. For client /g/wow/ and file /g/wow/WTF/Account/A/SavedVariables/x.lua the name is
  // "WTF/Account/A/SavedVariables/x.lua".
  auto base = client.begin();
  auto it = file.begin();
  for (; base != client.end(); ++base) {
    if (base->empty()) continue;  // a trailing separator
    if (it == file.end() || *it != *base) return std::nullopt;
    ++it;
  }
  std::string name;
  for (; it != file.end(); ++it) {
    if (it->empty()) continue;
    if (!name.empty()) name += '/';
    name += path_text(*it);
  }
  // A file equal to the client folder leaves no components, so the folder itself never becomes an
  // entry.
  if (name.empty()) return std::nullopt;
  return name;
}

// The open archive; closing it without a central directory when dropped.
class ZipWriter {
 public:
  // APPEND_STATUS_CREATE starts a new archive; a failed open leaves zip_ null, which is_open
  // reports and the destructor skips.
  explicit ZipWriter(const fs::path& file) : zip_(zipOpen64(file.c_str(), APPEND_STATUS_CREATE)) {}
  ~ZipWriter() {
    if (zip_) zipClose(zip_, nullptr);
  }
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  bool is_open() const { return zip_ != nullptr; }

  // Adds one entry with the export's fixed options.
  Result<void> add(const std::string& name, std::string_view bytes, const fs::path& partial) {
    // Entries of 4 GiB or more are refused up front, because the entry is opened with the zip64
    // argument (the last one) set to 0.
    if (bytes.size() >= 0xFFFFFFFFull) {
      return std::unexpected(Error::zip(Cause::of(fmt::format("{} is too large for an archive without zip64", name))));
    }
    zip_fileinfo info{};
    info.dosDate = FIXED_DOS_DATE_TIME;
    const uLong flags = is_ascii(name) ? 0 : UTF8_NAME_FLAG;
    // raw is 0, so minizip compresses the bytes itself; -MAX_WBITS gives the headerless deflate
    // stream zip entries hold, and `flags` is passed as the base of the general purpose flags.
    int rc = zipOpenNewFileInZip4_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     DEFLATE_LEVEL, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                     flags, 0);
    if (rc != ZIP_OK) return std::unexpected(Error::zip(Cause::of(zip_error_text(rc))));
    std::size_t done = 0;
    while (done < bytes.size()) {
      // Each call gets at most 1 GiB, so the cast to unsigned never truncates; a 3 GiB entry would
      // take three calls.
      const std::size_t piece = std::min<std::size_t>(bytes.size() - done, 1u << 30);
      rc = zipWriteInFileInZip(zip_, bytes.data() + done, static_cast<unsigned>(piece));
      if (rc != ZIP_OK) break;
      done += piece;
    }
    // The entry is closed only when every write succeeded; an errno failure from any step becomes
    // an Io error naming the partial file, and other codes become Zip errors.
    if (rc == ZIP_OK) rc = zipCloseFileInZip(zip_);
    if (rc == ZIP_ERRNO) return std::unexpected(Error::io(partial, std::string("could not write the archive")));
    if (rc != ZIP_OK) return std::unexpected(Error::zip(Cause::of(zip_error_text(rc))));
    return {};
  }

  Result<void> finish(const fs::path& partial) {
    const int rc = zipClose(zip_, nullptr);
    // The handle is cleared before the result is checked, so the destructor never closes the
    // archive a second time, even after a failed close.
    zip_ = nullptr;
    if (rc == ZIP_ERRNO) return std::unexpected(Error::io(partial, std::string("could not write the archive")));
    if (rc != ZIP_OK) return std::unexpected(Error::zip(Cause::of(zip_error_text(rc))));
    return {};
  }

 private:
  zipFile zip_;
};

Result<ExportCounts> write_partial(const fs::path& client, const AddonScan& scan,
                                   const std::vector<InstalledAddon>& addons, const std::string& manifest,
                                   const fs::path& partial) {
  // A leftover of an earlier export is replaced: unlinking it first also
  // keeps a link planted at that name from being written through.
  if (::unlink(partial.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(Error::io(partial, std::error_code(errno, std::generic_category())));
  }
  // Opened only after the unlink, so the archive is always a new file.
  ZipWriter writer(partial);
  if (!writer.is_open()) {
    // zipOpen64 may fail without setting errno; EIO is reported then so the error never carries
    // code 0.
    return std::unexpected(Error::io(partial, std::error_code(errno ? errno : EIO, std::generic_category())));
  }
  // The manifest is always the first entry, written before any saved file.
  if (auto added = writer.add(std::string(EXPORT_MANIFEST_NAME), manifest, partial); !added) {
    return std::unexpected(added.error());
  }
  std::uint64_t files = 0;
  for (const InstalledAddon& addon : addons) {
    for (const fs::path& file : collect_saved_files(scan, addon.folders)) {
      const auto name = entry_name_under(client, file);
      // Saved files outside the client folder are skipped silently and not counted.
      if (!name) continue;
      auto bytes = read_regular_file(file);
      // One unreadable file aborts the whole export; the caller then unlinks the partial archive.
      if (!bytes) return std::unexpected(bytes.error());
      if (auto added = writer.add(*name, *bytes, partial); !added) return std::unexpected(added.error());
      ++files;
    }
  }
  if (auto finished = writer.finish(partial); !finished) return std::unexpected(finished.error());
  // The archive is flushed only after finish has written its central directory, and before
  // write_export renames it.
  if (auto ec = platform::flush_file(partial)) return std::unexpected(Error::io(partial, ec));
  // Addons are counted whether or not any saved file of theirs was written.
  return ExportCounts{addons.size(), files};
}

}  // namespace

fs::path export_partial_path(const fs::path& target) {
  fs::path partial = target;
  return partial.replace_extension("zip.partial");
}

Result<ExportCounts> write_export(const fs::path& client, const AddonScan& scan, const fs::path& target) {
  const auto addons = group_installed_folders(scan);
  ExportManifest manifest;
  for (const InstalledAddon& addon : addons) {
    // Hand-installed addons keep no marker; a marker is copied only when the scan found one.
    Listed listed{addon_display_name(addon), clone_folder_names(addon.folders), std::nullopt};
    if (addon.marker) listed.marker = *addon.marker;
    manifest.addons.push_back(std::move(listed));
  }
  const fs::path partial = export_partial_path(target);
  auto text = render_export_manifest(manifest);
  // Rendering fails only on text TOML can't hold; that is reported as not-an-export against the
  // partial path, before any file is touched.
  if (!text) return std::unexpected(Error::not_an_export(partial, std::move(text.error())));
  auto written = write_partial(client, scan, addons, *text, partial);
  if (!written) {
    ::unlink(partial.c_str());
    return written;
  }
  // The rename replaces an existing target in one step, so readers see either the old archive or
  // the complete new one.
  if (::rename(partial.c_str(), target.c_str()) != 0) {
    return std::unexpected(Error::io(target, std::error_code(errno, std::generic_category())));
  }
  (void)platform::flush_folder(target.parent_path().empty() ? fs::path(".") : target.parent_path());
  return written;
}

}  // namespace tarnwick::core
