#pragma once
// The copies of the indexes kept in the local data folder: `<name>.json`, the
// last body fetched from the default address, and `<name>.etag`, its entity
// tag. Read once at start, replaced after every changed index.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.h"
#include "core/text.h"
#include "platform/log.h"
#include "src/errors.h"

namespace tarnwick::catalog {

// A record read from the cache, with the entity tag stored beside it.
template <class T>
struct CachedIndex {
  T record;
  std::optional<std::string> etag;
};

// The cached body of an index, none when it can't be read (nothing logged).
std::optional<std::string> read_cached_body(const std::filesystem::path& folder, std::string_view name);
// The stored tag: the file's text trimmed of white space; none when it is
// missing, blank, or holds anything but visible ASCII, spaces and tabs.
std::optional<std::string> read_cached_etag(const std::filesystem::path& folder, std::string_view name);
// Logs that a cached index is unreadable and will be fetched again.
void warn_unreadable_cache(const std::filesystem::path& folder, std::string_view name, const std::string& error);

// The cached index read with `reader` (a function from bytes to a core
// Result), and its tag. None when the copy is missing; none and a warning when
// it does not read.
template <class Reader>
auto load_cached_index(const std::filesystem::path& folder, std::string_view name, Reader reader)
    -> std::optional<CachedIndex<typename std::invoke_result_t<Reader&, std::string_view>::value_type>> {
  using T = typename std::invoke_result_t<Reader&, std::string_view>::value_type;
  auto body = read_cached_body(folder, name);
  if (!body) return std::nullopt;
  auto record = reader(std::string_view(*body));
  if (!record) {
    warn_unreadable_cache(folder, name, error_chain_text(record.error()));
    return std::nullopt;
  }
  return CachedIndex<T>{std::move(*record), read_cached_etag(folder, name)};
}

// Stores a newly fetched body and its tag: the body through
// `<name>.json.partial` renamed over `<name>.json`, the old tag deleted before
// that rename (so no failure leaves the new body beside the old tag), then the
// new tag written. Gives the failure as "<folder>/<name>.json: <error>".
std::optional<std::string> keep_cached_index(const std::filesystem::path& folder, std::string_view name,
                                             std::string_view body, const std::optional<std::string>& etag);

}  // namespace tarnwick::catalog
