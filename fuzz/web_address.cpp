// Fuzz target: web addresses as they come from the catalog and from
// redirects. The first line is parsed as an address, every further line is
// read as a Location value and resolved against the address reached so far;
// every address is printed, shown without its secrets and given its origin.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/net/url.h"

using namespace tarnwick::net;

namespace {

void look_at(const Url& url) {
  const auto origin = url_origin(url);
  const auto shown = shown_url(url);
  if (shown.find('?') != std::string::npos || shown.find('#') != std::string::npos) __builtin_trap();
  if (is_http(url) && (url.host.empty() || origin == "null")) __builtin_trap();
  (void)parse_url(url.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto end = input.find('\n');
  const auto first = input.substr(0, end);
  (void)shown_url_text(first);
  auto current = parse_url(first);
  if (!current) return 0;
  look_at(*current);
  std::size_t start = end == std::string_view::npos ? input.size() : end + 1;
  for (int hops = 0; start < input.size() && hops < 8; ++hops) {
    auto next_end = input.find('\n', start);
    if (next_end == std::string_view::npos) next_end = input.size();
    const auto location = visible_header_value(input.substr(start, next_end - start));
    auto next = resolve_url(*current, location);
    if (next) {
      look_at(*next);
      current = std::move(next);
    }
    start = next_end + 1;
  }
  return 0;
}
