/*
 * Turns raw metainfo bytes into a TorrentListing, or a torrent error naming the first rule broken.
 * read_listing works in steps: it checks the bencoded shape and value kinds and gathers each
 * file's path parts as raw bytes. It then checks those bytes, guesses one text encoding for the
 * name and all parts together, and decodes each part with the decoder that guess selects. The
 * decoded paths are checked for duplicates, case twins and escapes from the download folder.
 * Finally it copies the piece digests, hashes the info dictionary, and gathers the name and the
 * trackers. The public read_torrent_listing entry points wrap this and turn a thrown exception
 * into the same error kind.
 */
#include "core/torrent/listing.h"

#include <iconv.h>
#include <openssl/sha.h>
#include <uchardet/uchardet.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/error_code.hpp>

#include "core/digest.h"
#include "core/text.h"

namespace tarnwick::core {
namespace {

// Reasons of our own; the others are the BitTorrent library's texts.
constexpr std::string_view TRAILING_BYTES = "bytes follow the end of the metainfo";
constexpr std::string_view BOTH_MODES = "torrent can't be both in single and multi-file mode";
constexpr std::string_view NO_FILES = "expected multi-file torrent to have at least one file";
constexpr std::string_view ZERO_LENGTH = "torrent with 0 length is useless";
constexpr std::string_view PIECES_MISMATCH = "its pieces don't add up to its files";
constexpr std::string_view NO_NAME = "torrent has a file with no name";
constexpr std::string_view TRAVERSAL = "path traversal detected, \"..\" in filename";
constexpr std::string_view SEPARATOR = "suspicious separator in filename";
constexpr std::string_view DUPLICATE = "duplicate filenames in torrent";
constexpr std::string_view LINK = "link entry in filename list";
constexpr std::string_view CONTROL = "control character in filename";
constexpr std::string_view CASE_TWINS = "filenames in torrent differ only in letter case";
constexpr std::string_view SINGLE_FILE_NAME = "torrent-content";

// Both overloads wrap the text in Error::torrent; the second uses the BitTorrent library's own
// message for its code.
std::unexpected<Error> refuse(std::string_view reason) { return std::unexpected(Error::torrent(std::string(reason))); }
std::unexpected<Error> refuse(lt::errors::error_code_enum code) {
  return std::unexpected(Error::torrent(lt::errors::make_error_code(code).message()));
}

// One file as the metainfo gives it, its texts still raw bytes.
struct RawFile {
  // Views into the metainfo bytes, valid only while those bytes are alive, which holds for the
  // whole of read_listing.
  std::vector<std::string_view> parts;
  std::uint64_t length = 0;
  bool padding = false;
  bool link = false;
};

std::string_view view(lt::string_view text) { return {text.data(), text.size()}; }

// Only bytes 0x00 to 0x1F and 0x7F count; bytes of 0x80 and above pass, so multi-byte UTF-8 and
// other encodings go through.
bool has_control(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// The attributes of a file ("attr" of a file entry, or of the info dictionary
// for a single-file torrent).
void read_attributes(const lt::bdecode_node& dict, RawFile& file) {
  // Letters are searched anywhere in the attribute text: 'p' marks padding and 'l' marks a link,
  // and other letters are ignored. A "symlink path" key marks a link even without "attr".
  if (const auto attr = dict.dict_find_string("attr")) {
    const auto value = view(attr.string_value());
    file.padding = value.find('p') != std::string_view::npos;
    file.link = value.find('l') != std::string_view::npos;
  }
  if (dict.dict_find("symlink path")) file.link = true;
}

// Windows-1252 as the Encoding Standard decodes it: 0x80 to 0x9F through this
// table, every other byte to the character of its value.
constexpr char16_t WINDOWS_1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each input byte becomes exactly one character, so decoding here never fails; the reserve is only
// the one-byte-per-input lower bound.
std::string decode_windows_1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    append_utf8(out, c >= 0x80 && c < 0xA0 ? char32_t(WINDOWS_1252_HIGH[c - 0x80]) : char32_t(c));
  }
  return out;
}

// Bytes of `from` (an iconv name) as UTF-8, each malformed sequence becoming
// U+FFFD. Gives none when iconv doesn't know the encoding.
std::optional<std::string> decode_with_iconv(const char* from, std::string_view bytes) {
  // iconv reports an unknown encoding by returning (iconv_t)-1, which becomes none, and decode_as
  // then falls back to lossy UTF-8.
  iconv_t cd = ::iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  // Four output bytes per input byte plus slack is usually enough; if not, the E2BIG branch
  // empties the buffer and loops.
  std::string buffer(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  while (in_left > 0) {
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    const std::size_t r = ::iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buffer.data(), buffer.size() - dst_left);
    // A result other than -1 means all remaining input was converted.
    if (r != static_cast<std::size_t>(-1)) break;
    // Whatever was written is already appended, so the next round reuses the whole buffer.
    if (errno == E2BIG) continue;
    append_utf8(out, U'\uFFFD');
    if (errno == EINVAL) break;  // an incomplete sequence at the end
    // After skipping one bad byte, the reset below clears any half-read shift state before
    // conversion resumes.
    ++in;                        // EILSEQ: skip one byte and go on
    --in_left;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state.
  char* dst = buffer.data();
  // This flush is written into the same buffer, which is free again because every round appended
  // its output.
  std::size_t dst_left = buffer.size();
  ::iconv(cd, nullptr, nullptr, &dst, &dst_left);
  out.append(buffer.data(), buffer.size() - dst_left);
  ::iconv_close(cd);
  return out;
}

enum class Decoder { Utf8, Windows1252, Replacement, Iconv };

// The Encoding Standard decoder a detector's answer names, with the iconv
// name that implements it.
struct Encoding {
  Decoder decoder = Decoder::Utf8;
  std::string iconv_name;
};

// The detector's label is upper-cased first. "windows-1251" becomes "WINDOWS-1251", which is 12
// characters long, so it maps to iconv's "CP" + "1251". "ISO-8859-5" goes to iconv unchanged, and
// an unknown label falls back to UTF-8.
Encoding encoding_of(std::string answer) {
  for (char& c : answer) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (answer.empty() || answer == "UTF-8") return {};
  if (answer == "ASCII" || answer == "ISO-8859-1" || answer == "WINDOWS-1252") return {Decoder::Windows1252, {}};
  // These labels decode to the replacement decoder, which turns any non-empty input into a single
  // U+FFFD.
  if (answer == "ISO-2022-CN" || answer == "ISO-2022-KR" || answer == "HZ-GB-2312") return {Decoder::Replacement, {}};
  // Labels the Encoding Standard maps onto a wider decoder.
  static const std::pair<std::string_view, std::string_view> wider[] = {
      {"ISO-8859-9", "CP1254"},       {"TIS-620", "CP874"},        {"ISO-8859-11", "CP874"},
      {"SHIFT_JIS", "CP932"},         {"EUC-KR", "CP949"},         {"BIG5", "BIG5-HKSCS"},
      {"GB2312", "GB18030"},          {"GBK", "GB18030"},          {"GB18030", "GB18030"},
      {"IBM866", "CP866"},            {"MAC-CYRILLIC", "MACCYRILLIC"}, {"UTF-16", "UTF-16LE"},
      {"EUC-JP", "EUC-JP"},           {"ISO-2022-JP", "ISO-2022-JP"}, {"KOI8-R", "KOI8-R"},
      {"KOI8-U", "KOI8-U"},           {"UTF-16LE", "UTF-16LE"},    {"UTF-16BE", "UTF-16BE"},
      {"MACINTOSH", "MACINTOSH"}};
  for (const auto& [label, name] : wider) {
    if (answer == label) return {Decoder::Iconv, std::string(name)};
  }
  if (answer.starts_with("WINDOWS-125") && answer.size() == 12) return {Decoder::Iconv, "CP" + answer.substr(8)};
  if (answer.starts_with("ISO-8859-")) return {Decoder::Iconv, answer};
  return {};  // no decoder of the Encoding Standard: read as UTF-8
}

// Every branch returns UTF-8, so later checks and joins work on one form.
std::string decode_as(const Encoding& encoding, std::string_view bytes) {
  switch (encoding.decoder) {
    case Decoder::Utf8: return lossy_utf8(bytes);
    case Decoder::Windows1252: return decode_windows_1252(bytes);
    // Non-empty input collapses to one U+FFFD whatever its length, and empty input stays empty,
    // which decode_name's caller refuses as a nameless path.
    case Decoder::Replacement: return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
    case Decoder::Iconv:
      if (auto text = decode_with_iconv(encoding.iconv_name.c_str(), bytes)) return std::move(*text);
      return lossy_utf8(bytes);
  }
  return lossy_utf8(bytes);
}

// The Encoding Standard's decode: a byte-order mark overrides the guess.
std::string decode_name(const Encoding& guess, std::string_view bytes) {
  // The check runs per path part, so one part with a mark can decode differently from its
  // siblings; the mark itself is dropped.
  if (bytes.starts_with("\xEF\xBB\xBF")) return lossy_utf8(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return decode_as({Decoder::Iconv, "UTF-16LE"}, bytes.substr(2));
  if (bytes.starts_with("\xFE\xFF")) return decode_as({Decoder::Iconv, "UTF-16BE"}, bytes.substr(2));
  return decode_as(guess, bytes);
}

// The name and every non-empty part go into one detector, so all paths of the torrent decode
// alike. If the detector can't be created, everything reads as UTF-8.
Encoding guess_encoding(std::optional<std::string_view> name, const std::vector<RawFile>& files) {
  uchardet_t detector = ::uchardet_new();
  if (!detector) return {};
  if (name && !name->empty()) ::uchardet_handle_data(detector, name->data(), name->size());
  for (const auto& file : files) {
    for (auto part : file.parts) {
      if (!part.empty()) ::uchardet_handle_data(detector, part.data(), part.size());
    }
  }
  ::uchardet_data_end(detector);
  const char* answer = ::uchardet_get_charset(detector);
  Encoding encoding = encoding_of(answer ? answer : "");
  ::uchardet_delete(detector);
  return encoding;
}

// Empty parts, "." and "..", any colon and any backslash count as leaving the folder; for example
// "C:" or "a\b" is refused.
bool is_outside_part(std::string_view part) {
  return part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos ||
         part.find('\\') != std::string_view::npos;
}

Result<TorrentListing> read_listing(std::span<const char> bytes) {
  // 1. The metainfo's shape and kinds.
  lt::error_code ec;
  const lt::bdecode_node root = lt::bdecode(bytes, ec);
  if (ec) return std::unexpected(Error::torrent(ec.message()));
  // The root node's data section covers exactly the bytes it parsed, so any byte after the outer
  // dictionary is refused.
  if (static_cast<std::size_t>(root.data_section().size()) != bytes.size()) return refuse(TRAILING_BYTES);
  if (root.type() != lt::bdecode_node::dict_t) return refuse(lt::errors::torrent_is_no_dict);
  const lt::bdecode_node info = root.dict_find("info");
  if (!info) return refuse(lt::errors::torrent_missing_info);
  if (info.type() != lt::bdecode_node::dict_t) return refuse(lt::errors::torrent_info_no_dict);

  std::optional<std::string_view> raw_name;
  if (const auto name = info.dict_find("name")) {
    if (name.type() != lt::bdecode_node::string_t) return refuse(lt::errors::torrent_missing_name);
    raw_name = view(name.string_value());
  }
  const auto piece_length_node = info.dict_find("piece length");
  // A piece length of 0 passes here and is refused in step 2, after the shape checks, so those
  // reasons take precedence.
  if (!piece_length_node || piece_length_node.type() != lt::bdecode_node::int_t ||
      piece_length_node.int_value() < 0 || piece_length_node.int_value() > UINT32_MAX) {
    return refuse(lt::errors::torrent_missing_piece_length);
  }
  const auto piece_length = static_cast<std::uint32_t>(piece_length_node.int_value());
  const auto pieces_node = info.dict_find("pieces");
  if (!pieces_node || pieces_node.type() != lt::bdecode_node::string_t) return refuse(lt::errors::torrent_missing_pieces);

  const auto length_node = info.dict_find("length");
  const auto files_node = info.dict_find("files");
  if (length_node && (length_node.type() != lt::bdecode_node::int_t || length_node.int_value() < 0)) {
    return refuse(lt::errors::torrent_invalid_length);
  }
  if (files_node && files_node.type() != lt::bdecode_node::list_t) return refuse(lt::errors::torrent_file_parse_failed);

  std::vector<RawFile> raw;
  if (files_node) {
    raw.reserve(static_cast<std::size_t>(files_node.list_size()));
    for (int i = 0; i < files_node.list_size(); ++i) {
      const auto entry = files_node.list_at(i);
      if (entry.type() != lt::bdecode_node::dict_t) return refuse(lt::errors::torrent_file_parse_failed);
      const auto length = entry.dict_find("length");
      if (!length || length.type() != lt::bdecode_node::int_t || length.int_value() < 0) {
        return refuse(lt::errors::torrent_invalid_length);
      }
      const auto path = entry.dict_find("path");
      if (!path || path.type() != lt::bdecode_node::list_t) return refuse(lt::errors::torrent_file_parse_failed);
      RawFile file;
      file.length = static_cast<std::uint64_t>(length.int_value());
      file.parts.reserve(static_cast<std::size_t>(path.list_size()));
      for (int p = 0; p < path.list_size(); ++p) {
        const auto part = path.list_at(p);
        if (part.type() != lt::bdecode_node::string_t) return refuse(lt::errors::torrent_file_parse_failed);
        file.parts.push_back(view(part.string_value()));
      }
      read_attributes(entry, file);
      raw.push_back(std::move(file));
    }
  } else if (length_node) {
    RawFile file;
    file.length = static_cast<std::uint64_t>(length_node.int_value());
    // A single-file torrent's only part is its name, or "torrent-content" when the name is
    // missing.
    file.parts.push_back(raw_name ? *raw_name : SINGLE_FILE_NAME);
    read_attributes(info, file);
    raw.push_back(std::move(file));
  }

  // 2. The shape.
  if (bool(length_node) == bool(files_node)) return refuse(BOTH_MODES);
  if (raw.empty()) return refuse(NO_FILES);
  std::uint64_t total = 0;
  for (const auto& file : raw) {
    // Checking before adding keeps the total within INT64_MAX; a listing of lengths whose sum
    // would pass that is refused.
    if (file.length > static_cast<std::uint64_t>(INT64_MAX) - total) return refuse(lt::errors::torrent_invalid_length);
    total += file.length;
  }
  if (total == 0) return refuse(ZERO_LENGTH);
  if (piece_length == 0) return refuse(PIECES_MISMATCH);

  // 3. The raw names.
  const bool multi = bool(files_node);
  // These checks run on the raw bytes, before any decoding. Empty and "." parts pass here and are
  // caught by is_outside_part in step 7.
  for (const auto& file : raw) {
    if (file.link) return refuse(LINK);
    // A multi-file entry with an empty path list is refused.
    if (multi && file.parts.empty()) return refuse(NO_NAME);
    for (auto part : file.parts) {
      if (part == "..") return refuse(TRAVERSAL);
      if (part.find_first_of("/\\") != std::string_view::npos) return refuse(SEPARATOR);
      if (has_control(part)) return refuse(CONTROL);
    }
  }

  // 4. One encoding for the whole torrent.
  const Encoding encoding = guess_encoding(raw_name, raw);

  // 5. and 6. The decoded paths.
  TorrentListing listing;
  listing.files.reserve(raw.size());
  std::unordered_set<std::string> seen;
  seen.reserve(raw.size());
  for (const auto& file : raw) {
    std::string path;
    for (std::size_t p = 0; p < file.parts.size(); ++p) {
      if (p > 0) path += '/';
      path += decode_name(encoding, file.parts[p]);
    }
    if (path.empty()) return refuse(NO_NAME);
    // The check is repeated on the decoded UTF-8, since a decoder can produce characters the raw
    // check never saw as such.
    if (has_control(path)) return refuse(CONTROL);
    // Padding files are never written, and writers name them by their size
    // alone (".pad/16379"), so two of them often share a path.
    if (!file.padding && !seen.insert(path).second) return refuse(DUPLICATE);
    listing.files.push_back(ListingFile{std::move(path), file.length, file.padding});
  }
  // Where letter case is ignored, as in a game client, these would be one file.
  {
    std::unordered_set<std::string> folded;
    folded.reserve(raw.size());
    for (const auto& file : listing.files) {
      // lower_ascii folds only ASCII letters, so "Data/X" and "data/x" are twins here, while
      // padding files are left out as in the duplicate check.
      if (!file.padding && !folded.insert(lower_ascii(file.path)).second) return refuse(CASE_TWINS);
    }
  }

  // 7. Every path stays inside the folder the torrent downloads into, and out
  // of the staging folder there.
  for (const auto& file : listing.files) {
    std::string_view rest = file.path;
    bool first = true;
    while (true) {
      const auto slash = rest.find('/');
      const auto part = rest.substr(0, slash);
      // For parts ["x", ""], the joined path "x/" ends in an empty part and is refused here.
      if (is_outside_part(part)) return refuse(fmt::format("{} is outside the folder it downloads into", file.path));
      // Only the first part is compared, in any ASCII case, so "a/.download/b" is allowed.
      if (first && lower_ascii(part) == ".download") {
        return refuse(fmt::format("{} lies in the .download folder, which the launcher keeps for itself", file.path));
      }
      first = false;
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
  }

  // 8. and 9. The piece digests.
  const auto pieces = view(pieces_node.string_value());
  // Digests are 20 bytes each, and any bytes past the last whole digest are ignored. For total
  // 40000 and piece length 16384 there must be 3 pieces, so the pieces string must be 60 to 79
  // bytes long.
  const std::size_t count = pieces.size() / 20;
  if (count != (total + piece_length - 1) / piece_length) return refuse(PIECES_MISMATCH);
  listing.pieces.resize(count);
  // The digests are copied in their metainfo order, 20 bytes per piece.
  if (count > 0) std::memcpy(listing.pieces.data(), pieces.data(), count * 20);
  listing.piece_length = piece_length;

  // 12. The info hash (the name below may need it).
  const auto info_bytes = info.data_section();
  // The digest covers the info dictionary's exact bytes as they appear in the input, not a
  // re-encoding.
  std::uint8_t digest[SHA_DIGEST_LENGTH];
  ::SHA1(reinterpret_cast<const unsigned char*>(info_bytes.data()), info_bytes.size(), digest);
  listing.info_hash = lower_hex(digest);

  // 10. The name.
  if (raw_name) listing.name = decode_name(encoding, *raw_name);
  // A missing name, or one that decodes to nothing, falls back to the hex info hash.
  if (listing.name.empty()) listing.name = listing.info_hash;

  // 11. The trackers.
  std::unordered_set<std::string> trackers;
  // Empty addresses are skipped and repeats dropped, keeping first-seen order across all tiers.
  auto add_tracker = [&](std::string_view bytes) {
    if (bytes.empty()) return;
    std::string address = lossy_utf8(bytes);
    if (trackers.insert(address).second) listing.trackers.push_back(std::move(address));
  };
  // Tiers are flattened in order, and entries that are not lists or not strings are skipped.
  // "announce" is used only when this gave no address.
  if (const auto tiers = root.dict_find_list("announce-list")) {
    for (int t = 0; t < tiers.list_size(); ++t) {
      const auto tier = tiers.list_at(t);
      if (tier.type() != lt::bdecode_node::list_t) continue;
      for (int a = 0; a < tier.list_size(); ++a) {
        const auto address = tier.list_at(a);
        if (address.type() == lt::bdecode_node::string_t) add_tracker(view(address.string_value()));
      }
    }
  }
  if (listing.trackers.empty()) {
    if (const auto announce = root.dict_find_string("announce")) add_tracker(view(announce.string_value()));
  }
  return listing;
}

}  // namespace

// The bytes are reread as chars unchanged; both overloads reach the same parser.
Result<TorrentListing> read_torrent_listing(std::span<const std::uint8_t> metainfo) {
  return read_torrent_listing(
      std::string_view(reinterpret_cast<const char*>(metainfo.data()), metainfo.size()));
}

Result<TorrentListing> read_torrent_listing(std::string_view metainfo) {
  try {
    return read_listing(std::span<const char>(metainfo.data(), metainfo.size()));
  } catch (const std::exception& e) {
    // bdecode reports through its error code; only a failed allocation throws.
    return std::unexpected(Error::torrent(e.what()));
  }
}

// For a listing from read_torrent_listing, this sum stays within INT64_MAX, since step 2 refused
// anything larger.
std::uint64_t listing_total_length(const TorrentListing& listing) {
  std::uint64_t total = 0;
  for (const auto& file : listing.files) total += file.length;
  return total;
}

// Letters, digits and "-._~" stay as they are, and every other byte becomes '%' and two uppercase
// hex digits: a space, 0x20, gives "%20".
std::string percent_encode(std::string_view bytes) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += DIGITS[c >> 4];
      out += DIGITS[c & 15];
    }
  }
  return out;
}

}  // namespace tarnwick::core
