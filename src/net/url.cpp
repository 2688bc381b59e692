// Web addresses over libcurl's URL parser, IDNA through ICU.
#include "src/net/url.h"

#include <curl/curl.h>
#include <unicode/uidna.h>

#include <memory>
#include <vector>

namespace tarnwick::net {
namespace {

// Deleter, so a UrlPtr frees its parser handle with curl_url_cleanup on every return path.
struct UrlHandle {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlHandle>;

// A part curl can't give and a part that is empty both come back as the empty string; the copy is
// made before curl's buffer is freed.
std::string get_part(CURLU* u, CURLUPart part, unsigned flags = 0) {
  char* out = nullptr;
  if (curl_url_get(u, part, &out, flags) != CURLUE_OK || !out) return {};
  std::string s(out);
  curl_free(out);
  return s;
}

bool is_scheme_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_scheme_char(char c) {
  return is_scheme_start(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The scheme a text starts with, lower case, or nothing.
std::optional<std::string> scheme_of(std::string_view text) {
  if (text.empty() || !is_scheme_start(text[0])) return std::nullopt;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == ':') {
      std::string s;
      for (char c : text.substr(0, i)) s += lower(c);
      return s;
    }
    if (!is_scheme_char(text[i])) return std::nullopt;
  }
  return std::nullopt;
}

bool is_http_scheme(std::string_view s) { return s == "http" || s == "https"; }

// White space and controls around the text go, tabs and line breaks inside
// it too; `\` becomes `/` before the query in http addresses; spaces,
// controls and bytes outside ASCII are percent-encoded.
std::string clean(std::string_view text, bool http) {
  // Every byte up to 0x20 counts as an edge, so all C0 controls go from both ends, not only white
  // space.
  const auto edge = [](unsigned char c) { return c <= 0x20; };
  while (!text.empty() && edge(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && edge(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  bool in_query = false;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Tabs and line breaks are dropped anywhere before the other rules apply, so they never become
    // %09 or %0A.
    if (c == '\t' || c == '\n' || c == '\r') continue;
    // Once set it stays set, so a backslash after the first '?' or '#' is kept as a backslash.
    if (c == '?' || c == '#') in_query = true;
    if (c == '\\' && http && !in_query) {
      out += '/';
    } else if (c <= 0x20 || c >= 0x7f) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// Any code not listed becomes the domain-character text, and curl's out-of-memory code reads as
// the too-long text.
std::string parser_text(CURLUcode rc) {
  switch (rc) {
    case CURLUE_NO_HOST: return std::string(url_empty_host);
    case CURLUE_BAD_PORT_NUMBER: return std::string(url_bad_port);
    case CURLUE_BAD_IPV6: return std::string(url_bad_ipv6);
    case CURLUE_BAD_SCHEME:
    case CURLUE_NO_SCHEME: return std::string(url_no_base);
    case CURLUE_OUT_OF_MEMORY: return std::string(url_too_long);
#if LIBCURL_VERSION_NUM >= 0x075700
    case CURLUE_LACKS_IDN: return std::string(url_bad_idna);
#endif
    default: return std::string(url_bad_domain_character);
  }
}

// Checked on the ASCII host after IDNA; any of these bytes, a C0 control or DEL rejects the whole
// host.
bool forbidden_host_char(unsigned char c) {
  switch (c) {
    case ' ': case '#': case '%': case '/': case ':': case '<': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return c < 0x20 || c == 0x7f;
  }
}

// A dotted IPv4 part: decimal, 0x hex or 0 octal, as browsers read it.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  // A leading "0x" means hex and a leading 0 with more digits means octal: "0x7f" is 127, "010" is
  // 8, "0" alone is 0, "09" fails since 9 is not below 8, and a bare "0x" is 0.
  if (part.empty()) return std::nullopt;
  int base = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
    if (part.empty()) return 0;
  } else if (part.size() >= 2 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  std::uint64_t v = 0;
  for (char c : part) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && lower(c) >= 'a' && lower(c) <= 'f') d = lower(c) - 'a' + 10;
    else return std::nullopt;
    if (d >= base) return std::nullopt;
    v = v * base + d;
    // Returns as soon as the value passes 32 bits, so long digit runs can't wrap the 64-bit total;
    // the caller's range checks then reject it.
    if (v > 0xFFFFFFFFull) return v;
  }
  return v;
}

// Whether the host's last label is a number, which makes the host an IPv4
// address to browsers.
bool ends_in_number(std::string_view host) {
  // One trailing dot is ignored, so "1.2.3.4." ends in "4"; an empty last label, as in "a..", is
  // not a number.
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const auto dot = host.rfind('.');
  const auto last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  bool digits = true;
  // An all-digit label counts even when ipv4_number would refuse it ("09"), so such a host fails
  // in ipv4_text instead of passing as a name; "a.0x1f" counts, "a.b" doesn't.
  for (char c : last) digits = digits && c >= '0' && c <= '9';
  return digits || ipv4_number(last).has_value();
}

std::expected<std::string, std::string> ipv4_text(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::vector<std::uint64_t> parts;
  std::size_t start = 0;
  for (;;) {
    const auto dot = host.find('.', start);
    const auto n = ipv4_number(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (!n) return std::unexpected(std::string(url_bad_ipv4));
    parts.push_back(*n);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // At most four parts, and every part but the last must fit in one byte.
  if (parts.size() > 4) return std::unexpected(std::string(url_bad_ipv4));
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] > 255) return std::unexpected(std::string(url_bad_ipv4));
  }
  // The last part fills the bytes the others leave: it must be below 2^32 alone, 2^24 after one
  // part, 2^16 after two and 256 after three.
  if (parts.back() >= (1ull << (8 * (5 - parts.size())))) return std::unexpected(std::string(url_bad_ipv4));
  std::uint64_t v = parts.back();
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) v += parts[i] << (8 * (3 - i));
  return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 255) + "." + std::to_string((v >> 8) & 255) + "." +
         std::to_string(v & 255);
}

// The host in its ASCII form: IDNA (UTS 46, non-transitional), lower case.
std::expected<std::string, std::string> ascii_host(const std::string& host) {
  if (host.empty()) return std::unexpected(std::string(url_empty_host));
  // A bracketed IPv6 host skips IDNA and the IPv4 reading and is returned as it came.
  if (host.front() == '[') return host;
  UErrorCode status = U_ZERO_ERROR;
  // Opened on the first call and shared by all later ones; if opening fails, the pointer stays
  // null and every call gives the IDNA error.
  static UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
  if (!idna) return std::unexpected(std::string(url_bad_idna));
  status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  // Four bytes per input byte plus 64; a result that doesn't fit leaves ICU's status failing,
  // which reads as the IDNA error.
  std::string out(host.size() * 4 + 64, '\0');
  const int32_t n = uidna_nameToASCII_UTF8(idna, host.data(), static_cast<int32_t>(host.size()), out.data(),
                                           static_cast<int32_t>(out.size()), &info, &status);
  // Empty labels and over-long names are allowed in addresses.
  const uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                           UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  // Any other error bit, a bidi or CONTEXTJ violation among them, fails the host.
  if (U_FAILURE(status) || (info.errors & ~ignored) != 0) return std::unexpected(std::string(url_bad_idna));
  out.resize(static_cast<std::size_t>(n));
  if (out.empty()) return std::unexpected(std::string(url_empty_host));
  for (char c : out) {
    if (forbidden_host_char(static_cast<unsigned char>(c))) return std::unexpected(std::string(url_bad_domain_character));
  }
  // A host whose last label is numeric must be a valid IPv4 address and is rewritten as four
  // decimal parts.
  if (ends_in_number(out)) return ipv4_text(out);
  return out;
}

std::expected<Url, std::string> finish(CURLU* u, std::string_view scheme_text) {
  Url url;
  url.scheme = get_part(u, CURLUPART_SCHEME);
  for (auto& c : url.scheme) c = lower(c);
  // Schemes other than http and https get no IDNA or IPv4 work: the host is only lowered in ASCII
  // and the text is curl's own.
  if (!is_http_scheme(url.scheme)) {
    url.text = get_part(u, CURLUPART_URL);
    url.host = get_part(u, CURLUPART_HOST);
    for (auto& c : url.host) c = lower(c);
    return url;
  }
  // The host is read percent-decoded, so the bytes clean encoded are UTF-8 again for IDNA; the
  // result is written back so the printed text carries the ASCII host.
  auto host = ascii_host(get_part(u, CURLUPART_HOST, CURLU_URLDECODE));
  if (!host) return std::unexpected(host.error());
  if (curl_url_set(u, CURLUPART_HOST, host->c_str(), 0) != CURLUE_OK) {
    return std::unexpected(std::string(url_bad_domain_character));
  }
  url.host = *host;
  const auto port = get_part(u, CURLUPART_PORT, CURLU_NO_DEFAULT_PORT);
  if (!port.empty()) url.port = static_cast<std::uint16_t>(std::stoul(port));
  url.text = get_part(u, CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
  if (url.text.empty()) return std::unexpected(std::string(url_bad_domain_character));
  return url;
}

// A scheme that libcurl can't split (mailto:x, data:...): kept whole.
Url opaque_url(std::string text, std::string scheme) {
  Url url;
  url.text = std::move(text);
  url.scheme = std::move(scheme);
  // The host stays empty and the port unset, so url_origin gives "null" and resolve_url refuses
  // relative references against it.
  url.opaque = true;
  return url;
}

}  // namespace

std::expected<Url, std::string> parse_url(std::string_view text) {
  // The scheme is read after leading white space; an all-blank text, or one without a scheme such
  // as "example.com", gives the no-base error.
  const auto scheme = scheme_of(text.substr(text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos
                                                ? text.size()
                                                : text.find_first_not_of(" \t\n\r\f\v")));
  if (!scheme) return std::unexpected(std::string(url_no_base));
  const auto cleaned = clean(text, is_http_scheme(*scheme));
  UrlPtr u(curl_url());
  if (!u) return std::unexpected(std::string(url_too_long));
  const auto rc = curl_url_set(u.get(), CURLUPART_URL, cleaned.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) {
    // Only texts that are not http and that curl can't split this way become opaque, keeping the
    // cleaned text whole; for http and https these codes go back as error texts.
    if (!is_http_scheme(*scheme) && (rc == CURLUE_BAD_SLASHES || rc == CURLUE_NO_HOST || rc == CURLUE_BAD_FILE_URL)) {
      return opaque_url(cleaned, *scheme);
    }
    return std::unexpected(parser_text(rc));
  }
  return finish(u.get(), *scheme);
}

std::expected<Url, std::string> resolve_url(const Url& base, std::string_view reference) {
  const auto start = reference.find_first_not_of(" \t\n\r\f\v");
  const auto trimmed = start == std::string_view::npos ? std::string_view() : reference.substr(start);
  // A reference with its own scheme is parsed alone, so the base, even an opaque one, plays no
  // part.
  if (scheme_of(trimmed)) return parse_url(trimmed);
  if (base.opaque) return std::unexpected(std::string(url_opaque_base));
  auto cleaned = clean(reference, is_http_scheme(base.scheme));
  if (cleaned.empty()) {
    Url same = base;
    if (const auto hash = same.text.find('#'); hash != std::string::npos) same.text.erase(hash);
    return same;
  }
  UrlPtr u(curl_url());
  if (!u) return std::unexpected(std::string(url_too_long));
  // The base is parsed into a fresh handle; setting the reference on a handle that already holds
  // an address makes curl resolve it against that address.
  if (curl_url_set(u.get(), CURLUPART_URL, base.text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::unexpected(std::string(url_opaque_base));
  }
  const auto rc = curl_url_set(u.get(), CURLUPART_URL, cleaned.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return std::unexpected(parser_text(rc));
  return finish(u.get(), base.scheme);
}

bool is_http(const Url& url) { return !url.opaque && is_http_scheme(url.scheme); }

std::string url_origin(const Url& url) {
  if (!is_http(url) || url.host.empty()) return "null";
  auto s = url.scheme + "://" + url.host;
  if (url.port) s += ":" + std::to_string(*url.port);
  return s;
}

std::string shown_url_text(std::string_view text) {
  text = text.substr(0, text.find_first_of("?#"));
  const auto authority = text.find("://");
  if (authority == std::string_view::npos) return std::string(text);
  const auto host_start = authority + 3;
  const auto path = text.find('/', host_start);
  const auto at = text.substr(host_start, path == std::string_view::npos ? path : path - host_start).rfind('@');
  if (at == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, host_start)) + std::string(text.substr(host_start + at + 1));
}

std::string shown_url(const Url& url) { return shown_url_text(url.text); }

std::string_view visible_header_value(std::string_view value) {
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    // All or nothing: one byte other than a tab or printable ASCII, including any byte from 0x80
    // up, empties the whole value.
    if (!(c == '\t' || (c >= 0x20 && c < 0x7f))) return {};
  }
  return value;
}

}  // namespace tarnwick::net
