// Reading and writing the cached copies of the indexes.
#include "src/catalog/cache.h"

#include <fmt/format.h>

#include <system_error>

#include "core/atomic_write.h"
#include "core/regular_file.h"
#include "src/net/url.h"

namespace tarnwick::catalog {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick::catalog";

// For example, folder "/x", name "mods" and extension ".etag" give "/x/mods.etag".
fs::path file_in(const fs::path& folder, std::string_view name, std::string_view extension) {
  return folder / fmt::format("{}{}", name, extension);
}

// Prefers the text of the error's underlying cause, and falls back to the error's own display text
// when there is no cause.
std::string system_text(const core::Error& error) {
  if (auto cause = core::cause(error)) return cause->text;
  return core::core_error_display(error);
}

}  // namespace

std::optional<std::string> read_cached_body(const fs::path& folder, std::string_view name) {
  auto body = core::read_regular_file(file_in(folder, name, ".json"));
  if (!body) return std::nullopt;
  return std::move(*body);
}

// A file that is not valid UTF-8 counts as missing, and the trimmed text is dropped when
// visible_header_value leaves nothing of it.
std::optional<std::string> read_cached_etag(const fs::path& folder, std::string_view name) {
  auto text = core::read_regular_file(file_in(folder, name, ".etag"));
  if (!text || !core::is_valid_utf8(*text)) return std::nullopt;
  const std::string_view tag = core::trim_space(*text);
  if (tag.empty() || net::visible_header_value(tag).empty()) return std::nullopt;
  return std::string(tag);
}

void warn_unreadable_cache(const fs::path& folder, std::string_view name, const std::string& error) {
  TLOG_WARN(LOG, "{} is unreadable, fetching it again: {}", core::path_text(file_in(folder, name, ".json")), error);
}

std::optional<std::string> keep_cached_index(const fs::path& folder, std::string_view name, std::string_view body,
                                             const std::optional<std::string>& etag) {
  const fs::path json = file_in(folder, name, ".json");
  const auto failed = [&](const std::string& why) { return fmt::format("{}: {}", core::path_text(json), why); };
  std::error_code ec;
  // The folder is created first so that the first store into a fresh data folder can succeed; a
  // folder that already exists is not an error.
  fs::create_directories(folder, ec);
  if (ec) return failed(ec.message());
  const fs::path partial = file_in(folder, name, ".json.partial");
  // The body is written to a side file first, so a failed write leaves the old .json untouched.
  if (auto written = core::write_and_flush(partial, body); !written) return failed(system_text(written.error()));
  // The old tag goes before the new body takes its place: a failure from here
  // on leaves the old pair, or the new body without a tag, never a mix.
  const fs::path tag_file = file_in(folder, name, ".etag");
  // A tag file that is already missing is not an error: remove sets the code only when a deletion
  // fails.
  if (fs::remove(tag_file, ec); ec) return failed(ec.message());
  if (auto renamed = core::rename_and_flush(partial, json); !renamed) return failed(system_text(renamed.error()));
  // With no new tag the body stays untagged, so the next start reads no tag for it.
  if (etag) {
    if (auto written = core::write_atomically(tag_file, *etag); !written) return failed(system_text(written.error()));
  }
  return std::nullopt;
}

}  // namespace tarnwick::catalog
