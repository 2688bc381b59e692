/*
 * Reads the release manifest and decides whether it names a newer launcher. The manifest is a
 * record of a version text and a map from platform keys to binaries, each with a url, a checksum
 * and a size. The record readers call back with each field's index in the field tables.
 * find_newer_release fetches the manifest over https only, parses it, compares its version with
 * OWN_VERSION and picks this platform's binary, turning every failure into a logged message and an
 * empty result.
 */
#include "src/update/release.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <vector>

#include "core/text.h"
#include "platform/log.h"
#include "src/net/fetch.h"
#include "src/net/url.h"

namespace tarnwick {

namespace {

constexpr const char* LOG = "tarnwick::update";

constexpr core::JsonField BINARY_FIELDS[] = {{"url", true}, {"sha256", true}, {"size", true}};
constexpr core::JsonRecord BINARY{"struct Binary", "struct Binary with 3 elements", BINARY_FIELDS};
constexpr core::JsonField RELEASE_FIELDS[] = {{"version", true}, {"binaries", true}};
constexpr core::JsonRecord RELEASE{"struct Release", "struct Release with 2 elements", RELEASE_FIELDS};

core::JsonStatus read_binary(core::JsonReader& r, Binary& binary) {
  // The index follows BINARY_FIELDS: 0 is url, 1 is sha256, and the remaining index 2 is size.
  return r.read_record(BINARY, [&](std::size_t field) -> core::JsonStatus {
    switch (field) {
      case 0: return r.read_string(binary.url);
      case 1: return r.read_string(binary.sha256);
      default: return r.read_u64(binary.size);
    }
  });
}

core::JsonStatus read_binaries(core::JsonReader& r, std::map<std::string, Binary>& binaries) {
  // The key is read into this shared string before each value, so the value callback inserts under
  // the key just read.
  std::string key;
  return r.read_map([&] { return r.read_key(key); },
                    [&] {
                      Binary binary;
                      if (auto s = read_binary(r, binary); !s) return s;
                      // insert_or_assign keeps the later of two entries with one key.
                      binaries.insert_or_assign(key, std::move(binary));
                      return core::JsonStatus{};
                    });
}

// The numbers of a version text, or nothing when it is no version.
std::optional<std::vector<std::uint64_t>> version_parts(std::string_view text) {
  // Everything from the first "-" on is dropped, so "2.10.0-rc1" reads as 2, 10, 0.
  text = text.substr(0, text.find('-'));
  std::vector<std::uint64_t> parts;
  for (;;) {
    const auto dot = text.find('.');
    auto piece = text.substr(0, dot);
    // A piece may carry one leading "+", so "+3.1" reads as 3, 1.
    if (piece.starts_with('+')) piece.remove_prefix(1);
    // An empty piece, as in "2..1" or a text ending in a dot, makes the whole text no version.
    if (piece.empty()) return std::nullopt;
    for (char c : piece) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // from_chars reports a number too large for 64 bits, which makes the text no version.
    if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    parts.push_back(value);
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

std::expected<Release, core::JsonError> read_release(std::string_view bytes) {
  core::JsonReader r(bytes);
  Release release;
  auto read = r.read_record(RELEASE, [&](std::size_t field) -> core::JsonStatus {
    if (field == 0) return r.read_string(release.version);
    return read_binaries(r, release.binaries);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  if (auto end = r.finish(); !end) return std::unexpected(std::move(end.error()));
  return release;
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
  const auto a = version_parts(candidate);
  const auto b = version_parts(current);
  if (!a || !b) return false;
  return *a > *b;  // element by element; a longer list wins a tie on its prefix
}

std::string release_address() {
  if (const char* v = std::getenv("TARNWICK_RELEASE"); v && core::is_valid_utf8(v)) return v;
  return std::string(DEFAULT_RELEASE_ADDRESS);
}

std::optional<net::HttpError> refuse_plain_address(std::string_view address) {
  // An address that does not parse is left to the client, which reports it.
  auto url = net::parse_url(address);
  // Only an address that parses and has another scheme is refused; its shown form goes into the
  // error, which is built as a request-building error.
  if (!url || url->scheme == "https") return std::nullopt;
  net::HttpError error;
  error.kind = net::HttpErrorKind::Builder;
  error.url = net::shown_url(*url);
  error.cause = core::Cause::of("only https addresses are taken for the launcher's updates");
  return error;
}

std::optional<NewerRelease> find_newer_release(const WebClientSlot& client, const std::string& address) {
  TLOG_DEBUG(LOG, "Checking for a newer version at {}", address);
  // Every failure along the way becomes one error text, so the single log line below covers them
  // all.
  const auto fetched = [&]() -> std::expected<Release, std::string> {
    if (!client) return std::unexpected(client.error());
    if (auto refused = refuse_plain_address(address)) return std::unexpected(net::http_error_text(*refused));
    auto response = net::http_get(*client, {.url = address});
    if (!response) return std::unexpected(net::http_error_text(response.error()));
    if (auto status = net::status_error(*response)) return std::unexpected(net::http_error_text(*status));
    auto body = response->read_all();
    if (!body) return std::unexpected(net::http_error_text(body.error()));
    auto release = read_release(*body);
    if (!release) return std::unexpected(fmt::format("{}: {}", address, release.error().text()));
    return std::move(*release);
  }();
  if (!fetched) {
    TLOG_INFO(LOG, "Could not check for a newer version: {}", fetched.error());
    return std::nullopt;
  }
  if (!is_newer_version(fetched->version, OWN_VERSION)) {
    TLOG_INFO(LOG, "No newer version: {} is published, this is {}", fetched->version, OWN_VERSION);
    return std::nullopt;
  }
  // A missing platform entry still yields the newer release, with no executable, so the newer
  // version is reported even when it cannot be downloaded here.
  const auto entry = fetched->binaries.find(std::string(PLATFORM_KEY));
  const bool offered = entry != fetched->binaries.end();
  TLOG_INFO(LOG, "Version {} is published{}; this is {}", fetched->version, offered ? "" : ", not for this platform",
            OWN_VERSION);
  return NewerRelease{fetched->version, offered ? std::optional<Binary>(entry->second) : std::nullopt};
}

}  // namespace tarnwick
