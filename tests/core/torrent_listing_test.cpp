/*
 * Tests reading torrent metainfo into a listing. Small bencode documents written by hand with str,
 * num, list, entry, multi and single are fed to read_torrent_listing. Each case expects either a
 * listing or an error of kind Torrent with a given text. Further tests cover name decoding,
 * padding files and percent encoding. The last test compares the reader against transmission-show,
 * or against libtorrent's own reading for hybrid torrents, on torrents made by real tools from a
 * fixture tree.
 */
#include "core/torrent/listing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include <libtorrent/torrent_info.hpp>

#include "tests/core/torrent_fixture.h"

namespace tarnwick::core {
namespace {

using testing::ClientTree;
namespace fs = std::filesystem;

// --- Hand-written metainfo -------------------------------------------------

std::string str(std::string_view s) { return fmt::format("{}:{}", s.size(), s); }
// Alongside str, which turns "abc" into "3:abc", this writes a bencode integer: num(-1) gives
// "i-1e".
std::string num(std::int64_t v) { return fmt::format("i{}e", v); }
// The items must already be encoded; the function only wraps them in "l" and "e".
std::string list(const std::vector<std::string>& items) {
  std::string out = "l";
  for (const auto& i : items) out += i;
  return out + "e";
}

// One entry of the files list. The default length of 1 keeps a file non-empty. An empty attr
// writes no attr key, and symlink adds a "symlink path" key.
struct RawEntry {
  std::vector<std::string> path;
  std::int64_t length = 1;
  std::string attr;  // none when empty
  bool symlink = false;
};

// The keys are written in sorted order (attr, length, path, symlink path), as bencode requires of
// dictionaries.
std::string entry(const RawEntry& e) {
  std::string out = "d";
  if (!e.attr.empty()) out += str("attr") + str(e.attr);
  out += str("length") + num(e.length);
  std::vector<std::string> parts;
  for (const auto& p : e.path) parts.push_back(str(p));
  out += str("path") + list(parts);
  if (e.symlink) out += str("symlink path") + list({str("target")});
  return out + "e";
}

// Each v1 piece digest is a 20-byte SHA-1. Their content doesn't matter here because nothing
// checks the data, only the count.
std::string digests(std::size_t count) { return std::string(count * 20, '\x11'); }

// A multi-file torrent; `pieces` defaults to the right number of digests.
std::string multi(const std::vector<RawEntry>& files, std::optional<std::string> name = "Client",
                  std::int64_t piece_length = 4, std::optional<std::string> pieces = std::nullopt,
                  std::string top_before_info = {}) {
  std::int64_t total = 0;
  std::vector<std::string> entries;
  for (const auto& f : files) {
    entries.push_back(entry(f));
    total += f.length;
  }
  std::string info = str("files") + list(entries);
  if (name) info += str("name") + str(*name);
  info += str("piece length") + num(piece_length);
  // This is ceiling division: 10 bytes in pieces of 4 give (10+3)/4 = 3 digests. A piece length of
  // zero or less falls back to one digest instead of dividing by zero.
  const std::size_t count = piece_length > 0 ? static_cast<std::size_t>((total + piece_length - 1) / piece_length) : 1;
  // A pieces string passed in replaces the computed one, so cases can make it short or add stray
  // bytes.
  info += str("pieces") + str(pieces.value_or(digests(count)));
  // Top-level keys go before "info"; the callers' "announce" and "announce-list" both sort before
  // it.
  return "d" + top_before_info + str("info") + "d" + info + "ee";
}

// The single-file form uses "length" in place of "files". The name is optional, to test a nameless
// torrent.
std::string single(std::optional<std::string> name, std::int64_t length, std::int64_t piece_length = 4,
                   std::string attr = {}) {
  std::string info;
  if (!attr.empty()) info += str("attr") + str(attr);
  info += str("length") + num(length);
  if (name) info += str("name") + str(*name);
  info += str("piece length") + num(piece_length);
  // piece_length must be positive here; every caller passes a positive one.
  info += str("pieces") + str(digests(static_cast<std::size_t>((length + piece_length - 1) / piece_length)));
  return "d" + str("info") + "d" + info + "ee";
}

// A wrongly accepted case returns "(accepted)", which mismatches the expected reason instead of
// reading an error from a value. Every refusal must also be of kind Torrent.
std::string reason_of(const std::string& metainfo) {
  auto listing = read_torrent_listing(metainfo);
  if (listing) return "(accepted)";
  EXPECT_EQ(listing.error().kind, ErrorKind::Torrent);
  return listing.error().text;
}

TEST(TorrentListing, RefusesWhatTheLauncherCantUseWithItsReason) {
  const std::string good = multi({{{"Wow.exe"}, 3}});
  // This case carries both "length" and "files" in one info dictionary.
  const std::string length_and_files =
      "d" + str("info") + "d" + str("files") + list({entry({{"a"}, 3})}) + str("length") + num(3) + str("name") +
      str("C") + str("piece length") + num(4) + str("pieces") + str(digests(1)) + "ee";
  const std::string neither =
      "d" + str("info") + "d" + str("name") + str("C") + str("piece length") + num(4) + str("pieces") + str(digests(1)) + "ee";
  // An empty files list paired with an empty pieces string.
  const std::string no_files =
      "d" + str("info") + "d" + str("files") + "le" + str("name") + str("C") + str("piece length") + num(4) +
      str("pieces") + str("") + "ee";
  const struct {
    const char* what;
    std::string metainfo;
    std::string reason;
  } cases[] = {
      {"trailing bytes", good + "x", "bytes follow the end of the metainfo"},
      {"length and files", length_and_files, "torrent can't be both in single and multi-file mode"},
      {"neither length nor files", neither, "torrent can't be both in single and multi-file mode"},
      {"no files", no_files, "expected multi-file torrent to have at least one file"},
      {"zero length", multi({{{"a"}, 0}, {{"b"}, 0}}, "C", 4, ""), "torrent with 0 length is useless"},
      {"zero piece length", multi({{{"a"}, 3}}, "C", 0), "its pieces don't add up to its files"},
      {"empty path list", multi({{{"a"}, 3}, {{}, 1}}), "torrent has a file with no name"},
      {"two dots", multi({{{"Data", ".."}, 3}}), "path traversal detected, \"..\" in filename"},
      {"slash in a part", multi({{{"Data/x"}, 3}}), "suspicious separator in filename"},
      {"backslash in a part", multi({{{"Data\\x"}, 3}}), "suspicious separator in filename"},
      {"same path twice", multi({{{"Data", "x"}, 3}, {{"Data", "x"}, 2}}), "duplicate filenames in torrent"},
      {"empty last part", multi({{{"Data", ""}, 3}}), "Data/ is outside the folder it downloads into"},
      {"drive part", multi({{{"C:", "x"}, 3}}), "C:/x is outside the folder it downloads into"},
      {"colon in a part", multi({{{"a:b"}, 3}}), "a:b is outside the folder it downloads into"},
      {"one dot", multi({{{"Data", ".", "x"}, 3}}), "Data/./x is outside the folder it downloads into"},
      {"pieces short", multi({{{"a"}, 3}}, "C", 1, digests(2) + "x"), "its pieces don't add up to its files"},
      {"single file name with a slash", single("a/b", 3), "suspicious separator in filename"},
      // Refusals of our own.
      {"link attribute", multi({{{"Wow.exe"}, 3, "l"}}), "link entry in filename list"},
      {"symlink path", multi({{{"Wow.exe"}, 3, "", true}}), "link entry in filename list"},
      {"single file link", single("x", 3, 4, "l"), "link entry in filename list"},
      {"control character", multi({{{"Data", "a\x01.MPQ"}, 3}}), "control character in filename"},
      {"NUL", multi({{{"Data", std::string("a\0b", 3)}, 3}}), "control character in filename"},
      {"DEL", multi({{{"a\x7F"}, 3}}), "control character in filename"},
      {"control character in the single file's name", single("a\tb", 3), "control character in filename"},
      {"case twins", multi({{{"Data", "x"}, 3}, {{"data", "X"}, 2}}), "filenames in torrent differ only in letter case"},
      {"staging folder", multi({{{".download", "Wow.exe"}, 3}}),
       ".download/Wow.exe lies in the .download folder, which the launcher keeps for itself"},
      {"staging folder in capitals", multi({{{".DOWNLOAD", "x"}, 3}}),
       ".DOWNLOAD/x lies in the .download folder, which the launcher keeps for itself"},
  };
  // Cases from "zero piece length" on: the zero piece length still gets one digest, and "pieces
  // short" has piece length 1 for 3 bytes. That needs 3 digests but gets 2 and one stray byte, so
  // both are refused for their pieces.
  for (const auto& c : cases) EXPECT_EQ(reason_of(c.metainfo), c.reason) << c.what;
}

// Only the kind, a non-empty text and the display prefix are checked, since the reader's own
// wording varies by case.
TEST(TorrentListing, MalformedMetainfoGivesTheReadersText) {
  const struct {
    const char* what;
    std::string metainfo;
  } cases[] = {
      {"not bencode", "hello"},
      {"truncated", multi({{{"a"}, 3}}).substr(0, 30)},
      {"no dictionary", "i3e"},
      {"no info", "d" + str("announce") + str("x") + "e"},
      {"info of the wrong kind", "d" + str("info") + num(1) + "e"},
      {"no pieces", "d" + str("info") + "d" + str("length") + num(3) + str("piece length") + num(4) + "ee"},
      {"negative length", multi({{{"a"}, -1}})},
      {"a path part of the wrong kind", "d" + str("info") + "d" + str("files") + "ld" + str("length") + num(1) +
                                            str("path") + "li3eee" + "e" + str("piece length") + num(4) +
                                            str("pieces") + str(digests(1)) + "ee"},
      {"empty input", ""},
  };
  for (const auto& c : cases) {
    const auto listing = read_torrent_listing(c.metainfo);
    ASSERT_FALSE(listing.has_value()) << c.what;
    EXPECT_EQ(listing.error().kind, ErrorKind::Torrent) << c.what;
    EXPECT_FALSE(listing.error().text.empty()) << c.what;
    // The displayed error is the reader's text after "not a usable torrent: ".
    EXPECT_EQ(core_error_display(listing.error()), "not a usable torrent: " + listing.error().text);
  }
}

TEST(TorrentListing, ReadsNamesFilesPiecesAndTrackers) {
  // Padding keeps its index; trackers keep their first place only.
  const std::string trackers = str("announce") + str("http://a/x") + str("announce-list") +
                               list({list({str("http://b/y"), str("http://a/x")}), list({}), list({str("http://b/y"), str("udp://c:1")})});
  // The pad file is marked by attr "p", while attr "x" on the MPQ leaves it an ordinary file.
  const auto listing = read_torrent_listing(multi(
      {{{"Wow.exe"}, 3}, {{".pad", "1"}, 1, "p"}, {{"Data", "common.MPQ"}, 6, "x"}}, "Client", 4, std::nullopt, trackers));
  ASSERT_TRUE(listing.has_value()) << listing.error().text;
  EXPECT_EQ(listing->name, "Client");
  // The info hash is 40 characters: a 20-byte SHA-1 written as hex.
  EXPECT_EQ(listing->info_hash.size(), 40u);
  // The tiers are flattened in order and a repeat is dropped, so b/y comes before a/x. The
  // announce address a/x appears only in its place from the list.
  EXPECT_EQ(listing->trackers, (std::vector<std::string>{"http://b/y", "http://a/x", "udp://c:1"}));
  ASSERT_EQ(listing->files.size(), 3u);
  EXPECT_EQ(listing->files[0], (ListingFile{"Wow.exe", 3, false}));
  EXPECT_EQ(listing->files[1], (ListingFile{".pad/1", 1, true}));
  EXPECT_EQ(listing->files[2], (ListingFile{"Data/common.MPQ", 6, false}));
  EXPECT_EQ(listing->piece_length, 4u);
  // 3+1+6 = 10 bytes, and ceil(10/4) = 3 pieces; the pad file's byte counts toward the total.
  EXPECT_EQ(listing->pieces.size(), 3u);  // 10 bytes in pieces of 4

  // Only empty tiers: the announce address.
  const auto empty_tiers =
      read_torrent_listing(multi({{{"a"}, 3}}, "C", 4, std::nullopt,
                                 str("announce") + str("http://a/x") + str("announce-list") + list({list({}), list({})})));
  ASSERT_TRUE(empty_tiers.has_value());
  // With every tier empty, the announce key alone supplies the tracker.
  EXPECT_EQ(empty_tiers->trackers, std::vector<std::string>{"http://a/x"});
}

TEST(TorrentListing, FortyOneBytesOfPiecesAreTwoDigests) {
  // 41 bytes hold two whole digests and one stray byte. Three bytes in pieces of 2 need two
  // digests, so this is accepted.
  const auto two = read_torrent_listing(multi({{{"a"}, 3}}, "C", 2, digests(2) + "z"));
  ASSERT_TRUE(two.has_value()) << two.error().text;
  EXPECT_EQ(two->pieces.size(), 2u);
  // With pieces of 1, the same 3 bytes need three digests, and the two whole ones fall short.
  EXPECT_EQ(reason_of(multi({{{"a"}, 3}}, "C", 1, digests(2) + "z")), "its pieces don't add up to its files");
}

TEST(TorrentListing, DecodesNames) {
  // Without a name: the single file is "torrent-content" and the torrent is
  // named by its info hash.
  const auto nameless = read_torrent_listing(single(std::nullopt, 3));
  ASSERT_TRUE(nameless.has_value());
  EXPECT_EQ(nameless->files[0].path, "torrent-content");
  // Without a name, the torrent's name falls back to its info hash text.
  EXPECT_EQ(nameless->name, nameless->info_hash);
  // An empty name, likewise.
  const auto empty = read_torrent_listing(multi({{{"a"}, 3}}, ""));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->name, empty->info_hash);
  // A byte-order mark: UTF-8 without the mark, whatever the guess.
  const auto bom = read_torrent_listing(multi({{{"a"}, 3}}, "\xEF\xBB\xBF" "Caf\xC3\xA9"));
  ASSERT_TRUE(bom.has_value());
  EXPECT_EQ(bom->name, "Caf\xC3\xA9");
  // A UTF-16 mark.
  const auto utf16 = read_torrent_listing(multi({{{"a"}, 3}}, std::string("\xFF\xFE" "C\0l\0", 6)));
  ASSERT_TRUE(utf16.has_value());
  EXPECT_EQ(utf16->name, "Cl");
  // Names of a legacy single-byte encoding (windows-1251), decoded as the
  // detector guesses them.
  const std::string cyrillic_name = "\xCA\xEB\xE8\xE5\xED\xF2 \xE8\xE3\xF0\xFB";  // Клиент игры
  const auto legacy = read_torrent_listing(multi(
      {{{"\xC4\xE0\xED\xED\xFB\xE5", "\xD0\xF3\xF1\xF1\xEA\xE8\xE9 \xFF\xE7\xFB\xEA.MPQ"}, 3},  // Данные/Русский язык.MPQ
       {{"\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 \xF4\xE0\xE9\xEB\xEE\xE2.txt"}, 2}},                 // Проверка файлов.txt
      cyrillic_name));
  ASSERT_TRUE(legacy.has_value());
  // The torrent name and every part of the file paths are decoded by the same guess.
  EXPECT_EQ(legacy->name, "Клиент игры");
  EXPECT_EQ(legacy->files[0].path, "Данные/Русский язык.MPQ");
  EXPECT_EQ(legacy->files[1].path, "Проверка файлов.txt");
  // UTF-8 names stay as they are; broken UTF-8 gets U+FFFD.
  const auto utf8 = read_torrent_listing(multi({{{"Données", "Ünïcode.MPQ"}, 3}}, "Clíent"));
  ASSERT_TRUE(utf8.has_value());
  EXPECT_EQ(utf8->name, "Clíent");
  // The path parts are joined with "/" after decoding.
  EXPECT_EQ(utf8->files[0].path, "Données/Ünïcode.MPQ");
}

TEST(TorrentListing, PaddingFilesMayShareAPath) {
  // libtorrent names pad files by their size: two files of one size get two
  // ".pad/<n>" of one path. They are never written, so they clash with nothing.
  ClientTree tree;
  tree.file("Pack/a.MPQ", testing::noise_bytes(20000, 1));
  tree.file("Pack/b.MPQ", testing::noise_bytes(20000, 2));
  tree.file("Pack/c.MPQ", testing::noise_bytes(100, 3));
  // A hybrid torrent gets pad files. Since a.MPQ and b.MPQ are the same size, their pads are the
  // same size too, and so share a name.
  const auto listing = read_torrent_listing(testing::make_torrent(tree / "Pack", {.hybrid = true}));
  ASSERT_TRUE(listing.has_value()) << listing.error().text;
  std::vector<std::string> pads;
  for (const auto& f : listing->files) {
    if (f.padding) pads.push_back(f.path);
  }
  ASSERT_GE(pads.size(), 2u);  // after a and after b (and at the tail)
  // The reader must accept the repeated pad path that "same path twice" refuses for real files.
  EXPECT_EQ(pads[0], pads[1]);
}

TEST(TorrentListing, CaseTwinsInDifferentFoldersStayLegal) {
  // "Data/x" and "data/y" differ beyond letter case, unlike the refused "case twins" pair Data/x
  // and data/X.
  const auto listing = read_torrent_listing(multi({{{"Data", "x"}, 3}, {{"data", "y"}, 2}}));
  ASSERT_TRUE(listing.has_value()) << listing.error().text;
  EXPECT_EQ(listing->files.size(), 2u);
}

TEST(PercentEncode, KeepsUnreservedBytesOnly) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"a b", "a%20b"},
      {"(x)", "%28x%29"},
      {"\xC3", "%C3"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"Wow 3.3.5a (enUS)", "Wow%203.3.5a%20%28enUS%29"},
      {"é", "%C3%A9"},
      {"/:?&=+", "%2F%3A%3F%26%3D%2B"},
  };
  // Only unreserved bytes pass unchanged. Every other byte becomes % and two uppercase hex digits,
  // so é's two UTF-8 bytes give "%C3%A9".
  for (const auto& c : cases) EXPECT_EQ(percent_encode(c.in), c.out) << c.in;
}

// --- Torrents made by real tools, against transmission-show ----------------

struct Shown {
  std::string hash;
  // The size is kept as the tool's text, such as "40.00 kB", and checked later by
  // expect_size_text.
  std::vector<std::pair<std::string, std::string>> files;  // path, size text
};

Shown transmission_show(const fs::path& torrent) {
  std::string text;
  // If the tool can't be started, the text stays empty. The result then has an empty hash and no
  // files, and the comparisons fail.
  if (FILE* pipe = ::popen(fmt::format("transmission-show -u '{}'", torrent.string()).c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    ::pclose(pipe);
  }
  Shown shown;
  std::istringstream lines(text);
  std::string line;
  bool in_files = false;
  while (std::getline(lines, line)) {
    // The prefix "  Hash: " is 8 characters long, so substr(8) leaves only the hex hash.
    if (line.starts_with("  Hash: ")) shown.hash = line.substr(8);
    if (line == "FILES") in_files = true;
    // Only indented lines after the FILES heading are file entries.
    if (!in_files || !line.starts_with("  ")) continue;
    const auto open = line.rfind(" (");
    // "  Top/Wow.exe (40.00 kB)" yields "Top/Wow.exe" and "40.00 kB". The last " (" is used so
    // that a path containing " (" stays whole, and the length drops the closing parenthesis.
    shown.files.emplace_back(line.substr(2, open - 2), line.substr(open + 2, line.size() - open - 3));
  }
  return shown;
}

Shown libtorrent_show(const std::string& bytes, const std::string& name, bool multi_file) {
  const lt::torrent_info info(bytes, lt::from_span);
  Shown shown;
  std::ostringstream hex;
  // The v1 hash streams as lowercase hex, the same form that listing->info_hash is compared in.
  hex << info.info_hashes().v1;
  shown.hash = hex.str();
  const auto& storage = info.files();
  for (const auto i : storage.file_range()) {
    std::string path = storage.file_path(i);
    // A single-file torrent shows its file by the shared name, which is what the test compares its
    // path against.
    if (!multi_file) path = name;
    // Sizes as transmission writes them, so that one check serves both.
    shown.files.emplace_back(path, fmt::format("{:.2f} kB", static_cast<double>(storage.file_size(i)) / 1e3));
  }
  return shown;
}

// Transmission writes sizes as "40.00 kB", "1.23 MB": the length must round to it.
void expect_size_text(std::uint64_t length, const std::string& text) {
  double value = 0;
  char unit[8] = {};
  // %7s leaves room for the terminator in the 8-byte unit buffer.
  ASSERT_EQ(std::sscanf(text.c_str(), "%lf %7s", &value, unit), 2) << text;
  const std::string u(unit);
  // An unknown unit gives a scale of 0, which the next assertion turns into a failure.
  const double scale = u == "kB" ? 1e3 : u == "MB" ? 1e6 : u == "GB" ? 1e9 : u == "bytes" || u == "B" ? 1 : 0;
  ASSERT_GT(scale, 0) << text;
  // The allowance covers rounding to two decimals plus 0.1% of the value. For example, 25 bytes
  // shown as "0.03 kB" differ by 0.005, within 0.006.
  EXPECT_NEAR(static_cast<double>(length) / scale, value, 0.006 + value * 0.001) << length << " against " << text;
}

TEST(TorrentListing, EqualsWhatTransmissionShowsOfToolMadeTorrents) {
  ClientTree tree;
  testing::make_fixture_client(tree / "Top");
  testing::make_fixture_client(tree / "Pack/Client 3.3.5a");
  tree.file("Pack/Readme.txt", "a client inside a folder\n");
  tree.file("Single.MPQ", testing::noise_bytes(100'000, 9));

  const struct {
    const char* what;
    std::string tool;
    std::string shared;
    testing::TorrentOptions options;
  } cases[] = {
      {"libtorrent v1, client at the top", "libtorrent", "Top", {}},
      {"libtorrent hybrid with pad files", "libtorrent", "Top", {.hybrid = true}},
      {"libtorrent v1 with pad files", "libtorrent", "Pack", {.pad_files = true}},
      {"libtorrent single file", "libtorrent", "Single.MPQ", {}},
      {"mktorrent, client inside a folder", "mktorrent", "Pack", {}},
      {"mktorrent single file", "mktorrent", "Single.MPQ", {}},
      {"transmission-create, client at the top", "transmission-create", "Top", {}},
      {"transmission-create single file", "transmission-create", "Single.MPQ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path shared = tree / c.shared;
    const fs::path file = tree / "made.torrent";
    std::string bytes;
    if (c.tool == "libtorrent") {
      bytes = testing::make_torrent(shared, c.options);
      // The bytes are also written to disk because transmission_show reads a file.
      std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    } else {
      bytes = testing::make_torrent_with(c.tool, shared, file);
    }
    const auto listing = read_torrent_listing(bytes);
    ASSERT_TRUE(listing.has_value()) << listing.error().text;
    // Transmission 3 can't read hybrid torrents: libtorrent's own reading
    // stands in for it there.
    const Shown shown = c.options.hybrid ? libtorrent_show(bytes, c.shared, fs::is_directory(shared))
                                         : transmission_show(file);
    EXPECT_EQ(listing->info_hash, shown.hash);
    EXPECT_EQ(listing->name, c.shared);
    ASSERT_EQ(listing->files.size(), shown.files.size());
    const bool multi_file = fs::is_directory(shared);
    bool any_padding = false;
    for (std::size_t i = 0; i < listing->files.size(); ++i) {
      const auto& f = listing->files[i];
      // For a multi-file torrent, the tool shows paths under the torrent's name, while the listing
      // keeps them relative to it.
      const std::string expected = multi_file ? c.shared + "/" + f.path : f.path;
      EXPECT_EQ(expected, shown.files[i].first);
      expect_size_text(f.length, shown.files[i].second);
      any_padding |= f.padding;
      if (!f.padding) {
        // The tool read the file from disk: the length is the file's.
        const fs::path on_disk = multi_file ? shared / f.path : shared;
        // Padding files have no file on disk, so only real files are checked against their size.
        EXPECT_EQ(f.length, fs::file_size(on_disk)) << f.path;
      }
    }
    // Pad files must appear exactly when the options ask for them, directly or through hybrid.
    EXPECT_EQ(any_padding, c.options.hybrid || c.options.pad_files);
    EXPECT_EQ(listing->pieces.size(),
              (listing_total_length(*listing) + listing->piece_length - 1) / listing->piece_length);
    // Every tool is expected to have written this one announce address, whatever made the torrent.
    EXPECT_EQ(listing->trackers, std::vector<std::string>{"http://127.0.0.1:1/announce"});
  }
}

}  // namespace
}  // namespace tarnwick::core
