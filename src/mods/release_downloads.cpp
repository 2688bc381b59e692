/*
 * Supplies the bytes of a release's downloads and keeps copies of them on disk.
 * `fetch_release_files` takes each address from memory, else from the kept copy, else from the
 * network. `download_release_file` and `read_release_body` stream a body into one growing buffer
 * and send progress along the way. After a stage succeeds, `keep_release_files` writes the copies.
 * If kept copies prove bad, `refetch_kept_copies` deletes them and downloads them again.
 * `ReleaseDownloads::as_kept` is the state that links those two steps.
 */
#include "src/mods/release_downloads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/atomic_write.h"
#include "core/text.h"
#include "platform/log.h"
#include "src/errors.h"
#include "src/net/fetch.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick::clients::mods";
constexpr std::uint64_t PROGRESS_STEP = 65'536;
// Only a first reservation: a larger announced body still grows the buffer past this as pieces
// arrive.
constexpr std::uint64_t FIRST_RESERVE = 67'108'864;  // 64 MiB

bool kept_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.' || c == '_';
}

// The length of the UTF-8 sequence starting with `lead`; 1 for a stray byte.
std::size_t sequence_length(unsigned char lead) {
  // Lead bytes 0xF5–0xFF and 0x80–0xC1 count as stray. For example, 0xC3 gives 2 and 0xE2 gives 3.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// The whole file, or none when it can't be read.
std::optional<platform::ByteBuffer> read_whole_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  platform::ByteBuffer bytes;
  struct stat st {};
  // Reserving the file's size up front avoids regrowth while reading; this is skipped for anything
  // that isn't a regular file.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    // A read interrupted by a signal is simply retried; any other error, or a failed append, gives
    // none.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || !bytes.append(buffer, static_cast<std::size_t>(n))) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return bytes;
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::uint64_t release_download_cap() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  // When the page count or size can't be read, the cap is 2 GiB. With 16 GiB of memory it is 8
  // GiB.
  if (pages <= 0 || size <= 0) return std::uint64_t{1} << 31;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) / 2;
}

std::string safe_file_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A rejected character takes its whole UTF-8 sequence with it, but never runs past the end. For
  // example, "café.zip" becomes "caf_.zip", because the two bytes of "é" become one "_".
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (kept_character(c)) {
      out += c;
      ++i;
      continue;
    }
    out += '_';
    i += std::min(sequence_length(static_cast<unsigned char>(c)), text.size() - i);
  }
  return out;
}

fs::path download_file_name(const fs::path& kept, std::string_view mod_id, std::string_view version,
                            std::string_view address) {
  // The query and fragment are cut away first, then everything up to the last "/". For example,
  // "dl/Mod v1.zip?x=1" with version "1.2" gives "<kept>/<mod>/1.2-Mod_v1.zip". An empty name
  // becomes "download".
  auto cut = address.substr(0, address.find_first_of("?#"));
  if (const auto slash = cut.rfind('/'); slash != std::string_view::npos) cut = cut.substr(slash + 1);
  std::string name = safe_file_name(cut.empty() ? std::string_view("download") : cut);
  // Leading dots are stripped, so "..zip" becomes "zip" and a name made only of dots becomes
  // empty.
  name.erase(0, name.find_first_not_of('.') == std::string::npos ? name.size() : name.find_first_not_of('.'));
  return kept / safe_file_name(mod_id) / (safe_file_name(version) + "-" + name);
}

void keep_release_file(const fs::path& path, std::span<const std::uint8_t> content, std::string_view version) {
  const fs::path folder = path.parent_path();
  const fs::path name = path.filename();
  if (folder.empty() || name.empty()) return;
  // The copy is written under ".partial" and only then renamed, so the final name never holds a
  // half-written copy. Every failure removes the partial file.
  const fs::path partial = folder / (name.string() + ".partial");
  auto fail = [&](const std::string& why) {
    TLOG_WARN(LOG, "Could not keep {}: {}", core::path_text(path), why);
    std::error_code ignored;
    fs::remove(partial, ignored);
  };
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(error_chain_text(core::Error::io(folder, ec)));
  if (auto written = core::write_and_flush(partial, as_text(content)); !written) {
    return fail(error_chain_text(written.error()));
  }
  if (auto moved = core::rename_and_flush(partial, path); !moved) return fail(error_chain_text(moved.error()));

  // The copies of the mod's other versions go.
  const std::string prefix = safe_file_name(version) + "-";
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const std::string entry = core::lossy_utf8(it->path().filename().string());
    // Only entries that begin with this version's "<version>-" prefix survive, so one mod folder
    // holds copies of a single version. Errors from unlink are ignored.
    if (!entry.starts_with(prefix)) ::unlink(it->path().c_str());
  }
}

std::expected<ReleaseBytes, std::string> download_release_file(const std::string& address,
                                                               const ReleaseAccess& access,
                                                               const ModJobSender& progress) {
  const std::uint64_t cap = access.max_body.value_or(release_download_cap());
  std::optional<net::HttpResponse> response;
  // With GitHub credentials, the fetch follows redirects itself; without them, a plain GET on the
  // shared client is used. Both are capped at `cap` bytes.
  if (access.download_access) {
    auto got = net::fetch_following_redirects(*access.download_access, address, {}, cap);
    if (!got) return std::unexpected(got.error());
    response = std::move(*got);
  } else {
    auto got = net::http_get(access.client, {.url = address, .max_body = cap});
    if (!got) return std::unexpected(net::http_error_text(got.error()));
    response = std::move(*got);
  }
  // A rate-limit answer is reported before the status check, so it gets its own text rather than a
  // generic status error.
  if (auto limited = net::check_rate_limit(*response, access.download_access.has_value())) {
    return std::unexpected(*limited);
  }
  if (auto status = net::status_error(*response)) return std::unexpected(net::http_error_text(*status));

  // The body goes from libcurl's buffer straight into the download's
  // buffer: no copy between, nothing allocated per piece.
  return read_release_body(
      [&](const std::function<bool(std::string_view)>& take) -> std::expected<void, std::string> {
        auto read = response->read_each(take);
        if (!read) return std::unexpected(net::http_error_text(read.error()));
        return {};
      },
      response->content_length(), progress);
}

std::expected<ReleaseBytes, std::string> read_release_body(const BodyPieces& read,
                                                           std::optional<std::uint64_t> total,
                                                           const ModJobSender& progress) {
  auto bytes = std::make_shared<platform::ByteBuffer>();
  // At most 64 MiB is reserved from the announced length. If even that fails, ENOMEM's text is
  // returned before anything is read.
  if (total && !bytes->reserve(static_cast<std::size_t>(std::min(*total, FIRST_RESERVE)))) {
    return std::unexpected(std::string(std::strerror(ENOMEM)));
  }
  progress.send(mod_step::Downloading{0, total});
  std::uint64_t reported = 0;
  bool out_of_memory = false;
  auto read_all = read([&](std::string_view piece) {
    if (!bytes->append(piece.data(), piece.size())) {
      out_of_memory = true;
      return false;
    }
    // Progress goes out once 64 KiB more than last told has arrived. For example, with 16 KiB
    // pieces, reports come at 65,536 and 131,072 bytes. The final size is not sent.
    if (bytes->size() - reported >= PROGRESS_STEP) {
      reported = bytes->size();
      progress.send(mod_step::Downloading{reported, total});
    }
    return true;
  });
  // Running out of memory is checked before the reader's own error, because returning false from
  // the piece function also stops the reader.
  if (out_of_memory) return std::unexpected(std::string(std::strerror(ENOMEM)));
  if (!read_all) return std::unexpected(std::move(read_all.error()));
  return ReleaseBytes(std::move(bytes));
}

std::expected<ReleaseDownloads, std::string> fetch_release_files(const std::vector<std::string>& addresses,
                                                                 ReleaseFiles known,
                                                                 const std::optional<fs::path>& kept,
                                                                 std::string_view mod_id, std::string_view version,
                                                                 const ReleaseAccess& access,
                                                                 const ModJobSender& progress) {
  ReleaseDownloads out;
  for (const auto& address : addresses) {
    ReleaseBytes content;
    // A held entry is moved out and erased. If an address appears twice, its second occurrence
    // falls through to the kept copy or the network.
    if (auto held = known.find(address); held != known.end()) {
      content = std::move(held->second);
      known.erase(held);
    } else if (auto copy = kept ? read_whole_file(download_file_name(*kept, mod_id, version, address))
                                : std::nullopt) {
      TLOG_INFO(LOG, "{}: as kept", address);
      // Only copies read from disk are recorded, so a later refetch repeats just these and never
      // the held or freshly downloaded ones.
      out.as_kept.push_back(address);
      content = std::make_shared<const platform::ByteBuffer>(std::move(*copy));
    } else {
      auto fetched = download_release_file(address, access, progress);
      if (!fetched) return std::unexpected(std::move(fetched.error()));
      content = std::move(*fetched);
    }
    out.files[address] = std::move(content);
  }
  return out;
}

std::expected<void, std::string> refetch_kept_copies(ReleaseDownloads& downloads, const std::optional<fs::path>& kept,
                                                     std::string_view mod_id, std::string_view version,
                                                     const ReleaseAccess& access, const ModJobSender& progress) {
  for (const auto& address : downloads.as_kept) {
    if (kept) {
      std::error_code ignored;
      // The bad copy is deleted before downloading again, so a failed download leaves nothing to
      // be read back next time.
      fs::remove(download_file_name(*kept, mod_id, version, address), ignored);
    }
    auto again = download_release_file(address, access, progress);
    if (!again) return std::unexpected(std::move(again.error()));
    downloads.files[address] = std::move(*again);
  }
  return {};
}

std::vector<std::string> keep_release_files(const std::vector<std::string>& keep, const ReleaseFiles& files,
                                            const std::optional<fs::path>& kept, std::string_view mod_id,
                                            std::string_view version) {
  std::vector<std::string> confirmed;
  if (!kept) return confirmed;
  for (const auto& address : keep) {
    const auto content = files.find(address);
    if (content == files.end() || !content->second) continue;
    const fs::path path = download_file_name(*kept, mod_id, version, address);
    keep_release_file(path, content->second->bytes(), version);
    struct stat st {};
    // Since `keep_release_file` only logs its failures, the file's presence on disk is what
    // confirms an address.
    if (::stat(path.c_str(), &st) == 0) confirmed.push_back(address);
  }
  return confirmed;
}

core::mods::DownloadedFiles downloaded_view(const ReleaseFiles& files) {
  core::mods::DownloadedFiles view;
  for (const auto& [address, content] : files) {
    // Null entries are left out of the view.
    if (content) view.emplace(address, content->bytes());
  }
  return view;
}

}  // namespace tarnwick
