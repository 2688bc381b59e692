/*
 * Reduces a torrent source to text for logs. Magnet links lose their tracker parameters, http and
 * https addresses lose user information, query and fragment, and any other text is returned
 * unchanged.
 */
#include "src/download/source_text.h"

#include "core/text.h"

namespace tarnwick {

namespace {

// Only text is lowered, so prefix must already be lower case, as every caller's is.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string without_trackers(std::string_view magnet) {
  const auto question = magnet.find('?');
  if (question == std::string_view::npos) return std::string(magnet);
  std::string out(magnet.substr(0, question + 1));
  bool first = true;
  std::string_view rest = magnet.substr(question + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    // Empty pairs and pairs starting with tr= or tr. (in any case) are dropped. For example,
    // "magnet:?xt=X&tr=a&dn=b" becomes "magnet:?xt=X&dn=b"; if every pair is dropped, the text
    // ends in "?".
    if (pair.empty() || starts_with_ignoring_case(pair, "tr=") || starts_with_ignoring_case(pair, "tr.")) continue;
    if (!first) out += '&';
    out += pair;
    first = false;
  }
  return out;
}

std::string without_secrets(std::string_view address) {
  const auto scheme = address.find("://");
  if (scheme == std::string_view::npos) return std::string(address);
  const std::size_t start = scheme + 3;
  std::size_t end = address.find_first_of("/?#", start);
  if (end == std::string_view::npos) end = address.size();
  std::string_view authority = address.substr(start, end - start);
  // User information runs up to the authority's last '@' and is dropped.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  std::string_view path = address.substr(end);
  path = path.substr(0, path.find_first_of("?#"));
  return std::string(address.substr(0, start)) + std::string(authority) + std::string(path);
}

}  // namespace

std::string loggable_source(std::string_view source) {
  if (starts_with_ignoring_case(source, "magnet:")) return without_trackers(source);
  if (starts_with_ignoring_case(source, "http://") || starts_with_ignoring_case(source, "https://")) {
    return without_secrets(source);
  }
  return std::string(source);
}

}  // namespace tarnwick
