#pragma once
// Fetching an index (the addons catalog or the mods list): a local file is
// read; an address is asked for with If-None-Match when its tag is known, a
// 304 leaves everything as it is, and a changed body is read and, for the
// default address, kept in the cache with its new tag.
#include <fmt/format.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "src/catalog/cache.h"
#include "src/catalog/locate.h"
#include "src/errors.h"
#include "src/net/http.h"

namespace tarnwick {

// The result of one index fetch.
namespace index_fetch {
template <class T>
struct Fetched {
  T record;
  std::optional<std::string> etag;  // the answer's entity tag
};
// The server answered 304 Not Modified.
struct Unchanged {};
// The text to show.
struct Failed {
  std::string error;
};
}  // namespace index_fetch
template <class T>
using IndexFetch = std::variant<index_fetch::Fetched<T>, index_fetch::Unchanged, index_fetch::Failed>;

namespace catalog {

// The largest index body taken.
inline constexpr std::uint64_t index_size_limit = 64ull << 20;

// What one fetch works with; each fetch has its own copy.
struct IndexRequest {
  // The main HTTP client, or the text kept when it could not be built.
  std::expected<net::HttpClient, std::string> client = std::unexpected(std::string());
  IndexLocation location;
  std::optional<std::string> etag;                  // sent only for the default address
  std::optional<std::filesystem::path> cache_folder;  // given only for the default address
  std::string name;                                 // "wotlk", "mods"
};

// The bytes of a changed index with the answer's tag (none for a file).
struct IndexBody {
  std::string body;
  std::optional<std::string> etag;
};

// The fetch up to the body: blocking, for the blocking pool.
std::variant<IndexBody, index_fetch::Unchanged, index_fetch::Failed> fetch_index_body(const IndexRequest& request);

// Keeps a fetched body in the cache; a failure is only logged.
void keep_fetched_index(const std::filesystem::path& folder, std::string_view name, const IndexBody& body);

// The whole fetch, read with `reader` (bytes to a core Result). Blocking.
template <class Reader>
auto fetch_index(const IndexRequest& request, Reader reader)
    -> IndexFetch<typename std::invoke_result_t<Reader&, std::string_view>::value_type> {
  using T = typename std::invoke_result_t<Reader&, std::string_view>::value_type;
  auto got = fetch_index_body(request);
  if (auto* unchanged = std::get_if<index_fetch::Unchanged>(&got)) return *unchanged;
  if (auto* failed = std::get_if<index_fetch::Failed>(&got)) return std::move(*failed);
  auto& body = std::get<IndexBody>(got);
  auto record = reader(std::string_view(body.body));
  if (!record) {
    return index_fetch::Failed{
        fmt::format("{}: {}", location_text(request.location), error_chain_text(record.error()))};
  }
  if (request.cache_folder) keep_fetched_index(*request.cache_folder, request.name, body);
  return index_fetch::Fetched<T>{std::move(*record), std::move(body.etag)};
}

}  // namespace catalog
}  // namespace tarnwick
