/*
 * Downloads the newer executable into a file while checking it, and removes the file after any
 * failure. fetch_into works in order: it makes the folder, refuses non-https addresses, and sends
 * the request and checks its status. Then it opens the target and streams the body through a
 * SHA-256 digest into it, stopping at the first chunk past the expected size. Only after the
 * length, the digest and fsync pass does the file get its execute bits and get closed.
 * fetch_newer_release owns the descriptor, so it can close it and delete the file whichever step
 * failed.
 */
#include "src/update/download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "core/digest.h"
#include "core/error.h"
#include "platform/process.h"
#include "src/errors.h"
#include "src/i18n.h"
#include "src/net/fetch.h"
#include "src/update/release.h"

namespace tarnwick {

namespace {

std::string io_text(const std::filesystem::path& path, std::error_code ec) {
  return error_chain_text(core::Error::io(path, ec));
}

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
std::error_code last_error() { return std::error_code(errno, std::system_category()); }

std::string wrong_size(std::uint64_t received, std::uint64_t size) {
  return message_text_with("update-wrong-size", {{"received", static_cast<double>(received)}, {"size", static_cast<double>(size)}});
}

// Writes the whole chunk, retrying short writes.
std::error_code write_all(int fd, std::string_view bytes) {
  // A write may take fewer bytes than given, so the rest is sent again from where it stopped; a
  // write interrupted by a signal is retried.
  while (!bytes.empty()) {
    const auto n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> fetch_into(const WebClientSlot& client, const std::string& url,
                                            const std::string& sha256, std::uint64_t size,
                                            const std::filesystem::path& target, platform::UniqueFd& file,
                                            const std::function<void(std::uint64_t)>& progress) {
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) return std::unexpected(io_text(target.parent_path(), ec));
  if (!client) return std::unexpected(client.error());
  if (auto refused = refuse_plain_address(url)) return std::unexpected(net::http_error_text(*refused));
  auto response = net::http_get(*client, {.url = url});
  if (!response) return std::unexpected(net::http_error_text(response.error()));
  if (auto status = net::status_error(*response)) return std::unexpected(net::http_error_text(*status));

  // The file is opened only after the server answered with a good status, so a refused or failed
  // request leaves nothing on disk; O_TRUNC drops whatever an earlier attempt left at the same
  // path.
  file = platform::UniqueFd(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file) return std::unexpected(io_text(target, last_error()));
  core::Sha256 digest;
  std::uint64_t received = 0;
  std::uint64_t reported = 0;
  std::optional<std::string> failure;
  auto read = response->read_each([&](std::string_view bytes) {
    received += bytes.size();
    // Checking before writing stops a body longer than announced at its first extra chunk, so the
    // file never grows past `size`.
    if (received > size) {
      failure = wrong_size(received, size);
      return false;
    }
    digest.update(bytes);
    if (auto e = write_all(file.get(), bytes)) {
      failure = io_text(target, e);
      return false;
    }
    // Example with the 262144-byte step and 100000-byte chunks: progress is called at 300000, then
    // not again until 600000, since 400000 and 500000 are less than a step past the last report.
    if (received - reported >= UPDATE_PROGRESS_STEP) {
      reported = received;
      if (progress) progress(received);
    }
    return true;
  });
  if (failure) return std::unexpected(*failure);
  if (!read) return std::unexpected(net::http_error_text(read.error()));
  if (::fsync(file.get()) != 0) return std::unexpected(io_text(target, last_error()));
  // A body that ended early passes the streaming check, so the total is compared again here.
  if (received != size) return std::unexpected(wrong_size(received, size));
  // The published checksum is lowercased before the comparison, so the case of its letters does
  // not matter.
  std::string published = sha256;
  std::ranges::transform(published, published.begin(),
                         [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
  if (digest.finish_hex() != published) return std::unexpected(message_text("update-wrong-checksum"));
  // Runnable only once it is known to be the published program.
  if (::fchmod(file.get(), 0755) != 0) return std::unexpected(io_text(target, last_error()));
  // release hands the descriptor over, so it is closed once here with its error checked, and the
  // caller's UniqueFd no longer holds it.
  if (::close(file.release()) != 0) return std::unexpected(io_text(target, last_error()));
  return {};
}

}  // namespace

// Example: "2.3/rc:1" gives "tarnwick-2.3_rc_1".
std::string downloaded_file_name(std::string_view version) {
  std::string name = "tarnwick-";
  for (char c : version) name += (c == '/' || c == '\\' || c == ':') ? '_' : c;
  return name;
}

std::expected<std::filesystem::path, std::string> fetch_newer_release(
    const WebClientSlot& client, const std::string& url, const std::string& sha256, std::uint64_t size,
    const std::filesystem::path& target, const std::function<void(std::uint64_t)>& progress) {
  platform::UniqueFd file;
  auto fetched = fetch_into(client, url, sha256, size, target, file, progress);
  if (fetched) return target;
  // The descriptor is closed before the file is removed.
  file.reset();
  std::error_code ignored;
  std::filesystem::remove(target, ignored);
  return std::unexpected(std::move(fetched.error()));
}

}  // namespace tarnwick
