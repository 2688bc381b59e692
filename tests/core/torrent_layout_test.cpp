/*
 * Checks the helpers that find a game client inside a torrent's file list and sort its files.
 * Listings are built from bare paths, and the tests expect: which folder holds the shallowest
 * Wow.exe with a Data folder beside it; which files belong to which locale; how many pieces the
 * chosen files span; which paths count as the player's own; and which files are kept. Each case
 * table pairs an input with its expected answer and prints its label on failure.
 */
#include "core/torrent/layout.h"

#include <gtest/gtest.h>

namespace tarnwick::core {
namespace {

// Every file gets length 10 and the padding flag false, so only the paths vary between cases.
std::vector<ListingFile> files_of(std::initializer_list<const char*> paths) {
  std::vector<ListingFile> out;
  for (const char* p : paths) out.push_back({p, 10, false});
  return out;
}

// The cases require Wow.exe and Data to sit in the same folder, matched in any letter case. The
// exe's name must be exactly Wow.exe, so MyWow.exe does not match. Among equally deep candidates,
// the first in listing order wins.
TEST(ClientInTorrent, FindsTheShallowestWowExeBesideAData) {
  const struct {
    const char* what;
    std::vector<ListingFile> files;
    std::optional<std::string> root;
  } cases[] = {
      {"shallower wins", files_of({"B/C/Wow.exe", "B/C/Data/x", "A/Wow.exe", "A/Data/common.MPQ"}), "A/"},
      {"top", files_of({"Wow.exe", "Data/x", "Old/Wow.exe", "Old/Data/y"}), ""},
      {"first of equal depth", files_of({"B/Wow.exe", "B/Data/x", "A/Wow.exe", "A/Data/x"}), "B/"},
      {"no Data beside", files_of({"Wow.exe", "Other/Data/x"}), std::nullopt},
      {"any case", files_of({"Client/WOW.EXE", "Client/DATA/x"}), "Client/"},
      {"name is exactly seven bytes", files_of({"MyWow.exe", "Data/x"}), std::nullopt},
      {"nothing", files_of({"readme.txt"}), std::nullopt},
  };
  // find_client_exe must agree with find_client_root on whether a client exists at all. Its index
  // is checked on its own below.
  for (const auto& c : cases) {
    EXPECT_EQ(find_client_root(c.files), c.root) << c.what;
    EXPECT_EQ(find_client_exe(c.files).has_value(), c.root.has_value()) << c.what;
  }
  // The shallower A/Wow.exe is the third entry, so the expected index is 2 even though a deeper
  // Wow.exe comes first.
  const auto exe = find_client_exe(files_of({"B/C/Wow.exe", "B/C/Data/x", "A/Wow.exe", "A/Data/common.MPQ"}));
  ASSERT_TRUE(exe);
  EXPECT_EQ(exe->index, 2u);
  EXPECT_EQ(exe->file.path, "A/Wow.exe");
}

// The expected folder is the base joined with the root minus its trailing slash. With a client at
// the top, or no client at all, it is the base itself.
TEST(ClientInTorrent, ClientFolderFollowsTheRoot) {
  EXPECT_EQ(client_folder_for_torrent("/games", files_of({"Client 3.3.5a/Wow.exe", "Client 3.3.5a/Data/x"})),
            "/games/Client 3.3.5a");
  EXPECT_EQ(client_folder_for_torrent("/games", files_of({"Wow.exe", "Data/x", "Old/Wow.exe", "Old/Data/y"})),
            "/games");
  EXPECT_EQ(client_folder_for_torrent("/games", files_of({"a/b/Wow.exe", "a/b/Data/x"})), "/games/a/b");
  EXPECT_EQ(client_folder_for_torrent("/games", files_of({"readme"})), "/games");
}

// Only a file below <root>/Data/<locale>/ with a known locale gets that locale, in any letter
// case. The bare folder entry Client/Data/enUS gets none, and so do the unknown xxXX and the Data
// folder outside the client root. A file nested deeper under deDE still counts.
TEST(ClientInTorrent, LocalesOfFiles) {
  const auto files = files_of({"Client/Wow.exe", "Client/Data/common.MPQ", "Client/Data/enUS/patch-enUS.MPQ",
                               "Client/Data/enUS", "Client/data/ENUS/x", "Client/Data/Interface/x",
                               "Other/Data/enUS/x", "Client/Data/deDE/sub/deep.MPQ", "Client/Data/xxXX/y"});
  const std::optional<Locale> expected[] = {std::nullopt, std::nullopt, Locale::enUS, std::nullopt, Locale::enUS,
                                            std::nullopt, std::nullopt, Locale::deDE, std::nullopt};
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(locale_of_torrent_file(files, i), expected[i]) << files[i].path;
  // An index one past the end gives no locale instead of failing.
  EXPECT_EQ(locale_of_torrent_file(files, files.size()), std::nullopt);

  // Common files are exactly the ones without a locale: indices 0, 1, 3, 5, 6 and 8.
  EXPECT_EQ(list_common_files(files), (std::vector<std::size_t>{0, 1, 3, 5, 6, 8}));
  EXPECT_EQ(list_locale_files(files, Locale::enUS), (std::vector<std::size_t>{2, 4}));
  // An empty locale list selects every file. Choosing enUS keeps the common files plus 2 and 4,
  // and drops deDE's index 7.
  EXPECT_EQ(list_files_for_locales(files, {}), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(list_files_for_locales(files, {Locale::enUS}), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 8}));
  // The locales come out deduplicated and not in order of appearance: enUS appears first in the
  // files but is listed last.
  EXPECT_EQ(list_torrent_locales(files), (std::vector<Locale>{Locale::deDE, Locale::enUS}));
}

TEST(ClientInTorrent, CountsDistinctPiecesOfChosenFiles) {
  TorrentListing listing;
  // With pieces of 16 bytes, a file covers pieces offset/16 through (offset+length-1)/16. For
  // example, b at 10..19 covers pieces 0 and 1.
  listing.piece_length = 16;
  // offsets: a 0..10, b 10..20, empty 20, pad 20..32, c 32..48, d 48..50
  listing.files = {{"a", 10}, {"b", 10}, {"empty", 0}, {".pad/12", 12, true}, {"c", 16}, {"d", 2}};
  const struct {
    std::vector<std::size_t> chosen;
    std::uint64_t pieces;
  } cases[] = {
      {{1}, 2},           // offset 10, length 10: pieces 0 and 1
      {{0, 1}, 2},        // piece 0 shared, counted once
      {{2}, 0},           // an empty file
      {{3}, 0},           // a padding file
      {{4, 5}, 2},        // pieces 2 and 3
      {{0, 1, 2, 3, 4, 5}, 4},
      {{}, 0},
  };
  // Each failure prints the chosen indices so the failing case can be found.
  for (const auto& c : cases) EXPECT_EQ(count_file_pieces(listing, c.chosen), c.pieces) << ::testing::PrintToString(c.chosen);
}

// Paths match in any letter case. Interface counts only below AddOns with a folder inside it, and
// realmlist.wtf counts both at the top and under Data/enUS. Near names such as screenshot or
// realmlist.wtf.bak do not count.
TEST(ClientInTorrent, PlayerFiles) {
  for (const char* path : {"WTF/Config.wtf", "Logs/x.txt", "Interface/AddOns/Foo/Foo.toc", "realmlist.wtf",
                           "Data/enUS/realmlist.wtf", "cache", "wtf", "SCREENSHOTS/a.jpg", "Errors/e.txt"}) {
    EXPECT_TRUE(is_player_file(path)) << path;
  }
  for (const char* path : {"Interface/FrameXML/x", "Interface/AddOns", "screenshot/x.jpg", "Data/common.MPQ",
                           "Wow.exe", "realmlist.wtf.bak"}) {
    EXPECT_FALSE(is_player_file(path)) << path;
  }
}

TEST(ClientInTorrent, KeptFilesLieUnderTheRoot) {
  const auto files = files_of({"Client/Wow.exe", "Client/Data/x", "Client/.tarnwick.toml", "Client/Data/.tarnwick.toml",
                               "Client/WTF/Config.wtf", "Client/Data/enUS/realmlist.wtf", "WTF/Config.wtf",
                               "Client/Interface/AddOns/A/A.toc"});
  // The kept files are the marker at the client root, WTF, realmlist.wtf and the addon. The marker
  // inside Data (3) and the WTF outside the Client root (6) are not kept.
  EXPECT_EQ(list_kept_torrent_files(files), (std::set<std::size_t>{2, 4, 5, 7}));
}

}  // namespace
}  // namespace tarnwick::core
