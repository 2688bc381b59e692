// Reading typed and stored texts: torrent sources and peer lists.
#include <libtorrent/address.hpp>
#include <libtorrent/error_code.hpp>

#include "core/error.h"
#include "src/torrent/source.h"

namespace tarnwick {

namespace {

// The code point at `pos` and its length in bytes, for the white space trim.
bool white_space_at(std::string_view text, std::size_t pos, std::size_t& length, bool from_end) {
  // The code points the trim treats as white space: ASCII tab through carriage return, space, NEL,
  // no-break space and the Unicode space, line and paragraph separators.
  static constexpr char32_t spaces[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2001,
                                        0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                                        0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  // Encodes a code point as UTF-8 in one to three bytes; every listed point is below 0x10000, so
  // four bytes are never needed. For example, 0xA0 gives C2 A0 and 0x3000 gives E3 80 80.
  auto encode = [](char32_t c) {
    std::string out;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
  };
  for (char32_t c : spaces) {
    const auto bytes = encode(c);
    // From the end, `pos` is an end position and the bytes just before it are compared; the size
    // check keeps substr from starting before the text.
    const bool match = from_end ? (pos >= bytes.size() && text.substr(pos - bytes.size(), bytes.size()) == bytes)
                                : text.substr(pos, bytes.size()) == bytes;
    if (match) {
      length = bytes.size();
      return true;
    }
  }
  return false;
}

// Removes white space only from the ends, one code point at a time, and leaves inner spaces alone;
// matching is done on bytes, so text that isn't valid UTF-8 is compared as it stands.
std::string_view trim_white_space(std::string_view text) {
  std::size_t length = 0;
  while (!text.empty() && white_space_at(text, 0, length, false)) text.remove_prefix(length);
  while (!text.empty() && white_space_at(text, text.size(), length, true)) text.remove_suffix(length);
  return text;
}

}  // namespace

TorrentSource parse_torrent_source(std::string_view text) {
  const auto trimmed = trim_white_space(text);
  // An empty or all-space text gives a File source with a default path.
  if (trimmed.empty()) return torrent_source::File{};
  if (trimmed.starts_with("magnet:")) return torrent_source::Magnet{std::string(trimmed)};
  if (trimmed.starts_with("http://") || trimmed.starts_with("https://")) return torrent_source::Url{std::string(trimmed)};
  if (trimmed.starts_with("file://")) return torrent_source::File{std::filesystem::path(std::string(trimmed.substr(7)))};
  return torrent_source::File{std::filesystem::path(std::string(trimmed))};
}

std::string torrent_source_text(const TorrentSource& source) {
  if (const auto* m = std::get_if<torrent_source::Magnet>(&source)) return m->text;
  if (const auto* u = std::get_if<torrent_source::Url>(&source)) return u->text;
  return core::path_text(std::get<torrent_source::File>(source).path);
}

std::vector<PeerAddress> parse_peer_list(std::string_view text) {
  std::vector<PeerAddress> out;
  while (!text.empty()) {
    const auto comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    // Without a comma, the rest of the text is the last item; an empty item, as between ",,",
    // finds no colon and is skipped.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    // The last colon separates the port, so an IPv6 host keeps its inner colons: "[::1]:6881"
    // gives host "[::1]" and port 6881. A colon at position 0 means an empty host.
    const auto colon = item.rfind(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    std::string host(item.substr(0, colon));
    // Brackets are stripped only when something lies between them.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    unsigned port = 0;
    const auto digits = item.substr(colon + 1);
    // More than five digits is refused before the digits are summed, so the port cannot overflow;
    // "70000" passes this check but fails the 65535 limit below.
    if (digits.empty() || digits.size() > 5) continue;
    bool ok = true;
    // A non-digit marks the entry bad while the loop goes on; the port computed in that case is
    // thrown away.
    for (char c : digits) {
      if (c < '0' || c > '9') ok = false;
      port = port * 10 + static_cast<unsigned>(c - '0');
    }
    lt::error_code ec;
    // make_address parses only literal IPv4 or IPv6 addresses, so a host name such as
    // "localhost:80" is skipped.
    lt::make_address(host, ec);
    if (!ok || port == 0 || port > 65535 || ec) continue;
    out.push_back(PeerAddress{std::move(host), static_cast<std::uint16_t>(port)});
  }
  return out;
}

}  // namespace tarnwick
