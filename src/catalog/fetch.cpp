// One index fetch over the HTTP layer, or from a local file.
#include "src/catalog/fetch.h"

#include "core/regular_file.h"
#include "platform/log.h"
#include "src/net/fetch.h"
#include "src/net/url.h"

namespace tarnwick::catalog {

namespace {

constexpr const char* LOG = "tarnwick::catalog";

}  // namespace

std::variant<IndexBody, index_fetch::Unchanged, index_fetch::Failed> fetch_index_body(const IndexRequest& request) {
  // A local file skips HTTP entirely: no client is needed, no tag is sent, and the answer is never
  // Unchanged.
  if (const auto* path = std::get_if<location::Path>(&request.location)) {
    auto bytes = core::read_regular_file(path->path);
    if (!bytes) return index_fetch::Failed{error_chain_text(bytes.error())};
    return IndexBody{std::move(*bytes), std::nullopt};
  }
  // Only an address reaches this point; if the client could not be built, the fetch fails with the
  // text kept in the client's place.
  if (!request.client) return index_fetch::Failed{request.client.error()};
  net::HttpRequest get{.url = std::get<location::Address>(request.location).text, .max_body = index_size_limit};
  if (request.etag) get.headers.push_back({"If-None-Match", *request.etag});
  auto response = net::http_get(*request.client, std::move(get));
  if (!response) return index_fetch::Failed{net::http_error_text(response.error())};
  // This check comes before status_error, so a 304 becomes Unchanged whatever status_error makes
  // of it.
  if (response->status() == 304) return index_fetch::Unchanged{};
  if (auto status = net::status_error(*response)) return index_fetch::Failed{net::http_error_text(*status)};
  std::optional<std::string> etag;
  if (const auto header = response->header("ETag")) {
    // A tag with other bytes than visible ASCII, spaces and tabs is none.
    if (const auto value = net::visible_header_value(*header); !value.empty()) etag = std::string(value);
  }
  // A failure while reading the body fails the whole fetch, and no part of the body is kept.
  auto body = response->read_all();
  if (!body) return index_fetch::Failed{net::http_error_text(body.error())};
  return IndexBody{std::move(*body), std::move(etag)};
}

// This is called only after the body has been read as a record, so a body that does not read never
// replaces the cached copy.
void keep_fetched_index(const std::filesystem::path& folder, std::string_view name, const IndexBody& body) {
  if (auto failed = keep_cached_index(folder, name, body.body, body.etag)) {
    TLOG_WARN(LOG, "Could not keep {}.json in {}: {}", name, core::path_text(folder), *failed);
  }
}

}  // namespace tarnwick::catalog
