#pragma once
// Web addresses: parsed, resolved and printed the way browsers do, over
// libcurl's URL parser, with the parser's failures as short English texts.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::net {

// An absolute address in its normalized form.
struct Url {
  std::string text;    // the whole address as printed
  std::string scheme;  // lower case, without ":"
  std::string host;    // ASCII, lower case; empty when the address has none
  std::optional<std::uint16_t> port;  // only a port other than the scheme's default
  bool opaque = false;  // a scheme whose parts are not read (mailto:, data:)

  friend bool operator==(const Url&, const Url&) = default;
};

// The parser's texts.
inline constexpr std::string_view url_empty_host = "empty host";
inline constexpr std::string_view url_bad_idna = "invalid international domain name";
inline constexpr std::string_view url_bad_port = "invalid port number";
inline constexpr std::string_view url_bad_ipv4 = "invalid IPv4 address";
inline constexpr std::string_view url_bad_ipv6 = "invalid IPv6 address";
inline constexpr std::string_view url_bad_domain_character = "invalid domain character";
inline constexpr std::string_view url_no_base = "relative URL without a base";
inline constexpr std::string_view url_opaque_base = "relative URL with a cannot-be-a-base base";
inline constexpr std::string_view url_opaque_host = "a cannot-be-a-base URL doesn\u2019t have a host to set";
inline constexpr std::string_view url_too_long = "URLs more than 4 GB are not supported";

// Parses an absolute address: white space and control characters around it
// are dropped, tabs and line breaks inside it too, inner spaces and bytes
// outside ASCII are percent-encoded, `\` reads as `/` in http and https
// addresses, hosts go through IDNA, and no scheme is guessed. The error is
// one of the texts above.
std::expected<Url, std::string> parse_url(std::string_view text);
// Resolves a reference (absolute or relative) against `base`; the empty
// reference gives `base` without its fragment.
std::expected<Url, std::string> resolve_url(const Url& base, std::string_view reference);

bool is_http(const Url& url);  // http or https

// "scheme://host" with ":port" for a port other than the default; "null" for
// an address without such an origin.
std::string url_origin(const Url& url);

// The address for texts and logs: without user name, password, query or
// fragment, which may carry secrets (signed storage links).
std::string shown_url(const Url& url);
// The same cut made on a text that may not parse: everything from the first
// `?` or `#` goes, and a `user@` part before the host.
std::string shown_url_text(std::string_view text);

// A header value as text: a value holding anything but visible ASCII
// characters, spaces and tabs counts as the empty text.
std::string_view visible_header_value(std::string_view value);

}  // namespace tarnwick::net
