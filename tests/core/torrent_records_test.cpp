/*
 * Tests the records kept in a client folder's marker file. They cover where a client lies below
 * the folder a torrent downloads into, the torrent origin written beside the mods' entries, the
 * per-torrent list of verified file stamps, recovery from a marker that doesn't parse, concurrent
 * updates, and turning file times into nanosecond stamps. Records are written with
 * record_torrent_origin, record_verified_files and update_client_marker, and read back with
 * read_client_marker or read_verified_files.
 */
#include "core/torrent/records.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <thread>

#include "tests/core/client_tree.h"

namespace tarnwick::core {
namespace {

using testing::ClientTree;
namespace fs = std::filesystem;

constexpr std::string_view HASH = "0123456789abcdef0123456789abcdef01234567";
// Both files lie under "Client/", so the marker the verified records write is expected at
// Client/.tarnwick.toml.
const std::vector<ListingFile> CLIENT_FILES{{"Client/Wow.exe", 3}, {"Client/Data/common.MPQ", 5}};

// The folder given is the one the torrent downloads into; the recorded client path is the client
// folder split below it.
ClientTorrent torrent_in(const fs::path& folder) {
  return ClientTorrent{"WoW 3.3.5a", std::string(HASH), "magnet:?xt=urn:btih:0123", folder, {}, false};
}

TEST(TorrentRecords, SplitsAFolderBelowItsBase) {
  const struct {
    const char* folder;
    const char* base;
    std::optional<std::string> parts;
  } cases[] = {
      {"/games/Client", "/games", "Client/"},
      {"/games/a/b", "/games/", "a/b/"},
      {"/games", "/games", ""},
      {"/games/", "/games", ""},
      {"/other", "/games", std::nullopt},
      {"/gamesx/Client", "/games", std::nullopt},  // whole parts only
      {"/games", "/games/Client", std::nullopt},
  };
  // The expected parts end with "/", except that an equal folder gives "". A base that is only a
  // string prefix, such as /games for /gamesx, gives none.
  for (const auto& c : cases) EXPECT_EQ(split_relative_path(c.folder, c.base), c.parts) << c.folder << " below " << c.base;
}

TEST(TorrentRecords, OriginIsRecordedBesideTheModsEntries) {
  ClientTree tree;
  const fs::path client = tree.folder("Games/Client");
  // Without a marker: one holding only the origin.
  ASSERT_TRUE(record_torrent_origin(client, torrent_in(tree / "Games")).has_value());
  auto marker = read_client_marker(client);
  ASSERT_TRUE(marker.torrent);
  // The client path "Client/" comes from splitting Games/Client below Games.
  EXPECT_EQ(*marker.torrent, (Origin{"WoW 3.3.5a", std::string(HASH), "magnet:?xt=urn:btih:0123", "Client/"}));
  EXPECT_TRUE(marker.mods.empty());
  EXPECT_FALSE(marker.verified);

  // The mods' entries stay untouched; a folder outside the torrent's gives the empty client.
  ASSERT_TRUE(update_client_marker(client, [](ClientMarker& m) { m.mods["hd"] = ModMarker{"1.0", "u", true, {}, {}}; }));
  // With the download folder elsewhere, the split fails and the origin records an empty client
  // path. The hd mod entry must survive the rewrite.
  ASSERT_TRUE(record_torrent_origin(client, torrent_in(tree / "Elsewhere")).has_value());
  marker = read_client_marker(client);
  EXPECT_EQ(marker.torrent->client, "");
  ASSERT_EQ(marker.mods.size(), 1u);
  EXPECT_EQ(marker.mods["hd"].version, "1.0");
}

TEST(TorrentRecords, VerifiedFilesAreKeptPerTorrent) {
  ClientTree tree;
  tree.folder("Client");
  TorrentListing listing;
  listing.info_hash = std::string(HASH);
  listing.files = CLIENT_FILES;
  // Before any record is written, there is nothing to read.
  EXPECT_FALSE(read_verified_files(tree.root(), listing));

  // Each stamp pairs a size with a modification time in nanoseconds.
  const Verified record{std::string(HASH), {{"Client/Wow.exe", {3, 1'700'000'000'123'456'789}}}};
  ASSERT_TRUE(record_verified_files(record, tree.root(), listing.files).has_value());
  EXPECT_TRUE(fs::exists(tree / "Client/.tarnwick.toml"));
  EXPECT_EQ(read_verified_files(tree.root(), listing), record);

  // Another torrent: none, so that every file is read again.
  TorrentListing other = listing;
  other.info_hash = "f" + std::string(HASH.substr(1));
  // A record belongs to one info hash: changing its first character makes the stored record count
  // as none.
  EXPECT_FALSE(read_verified_files(tree.root(), other));

  // An empty record still replaces the stamps.
  ASSERT_TRUE(record_verified_files(Verified{std::string(HASH), {}}, tree.root(), listing.files).has_value());
  // Writing an empty list replaces the earlier stamps instead of merging with them.
  EXPECT_EQ(read_verified_files(tree.root(), listing), (Verified{std::string(HASH), {}}));
}

TEST(TorrentRecords, AnInvalidMarkerIsReplacedByTheNewRecord) {
  ClientTree tree;
  tree.file("Client/.tarnwick.toml", "this is = = not toml");
  // The marker holds text that isn't valid TOML, yet recording still succeeds.
  ASSERT_TRUE(record_verified_files(Verified{std::string(HASH), {}}, tree.root(), CLIENT_FILES).has_value());
  const auto marker = read_client_marker(tree / "Client");
  EXPECT_EQ(marker.verified, (Verified{std::string(HASH), {}}));
  EXPECT_FALSE(marker.torrent);
  // The unreadable marker is set aside under the .broken suffix instead of being lost.
  EXPECT_TRUE(fs::exists(tree / "Client/.tarnwick.toml.broken"));
}

TEST(TorrentRecords, UpdatesAtOnceLoseNothing) {
  ClientTree tree;
  const fs::path client = tree.folder("Client");
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    // Four threads write the origin and four write the verified list. Each thread then adds its
    // own mod entry.
    writers.emplace_back([&, i] {
      if (i % 2 == 0) {
        (void)record_torrent_origin(client, torrent_in(tree.root()));
      } else {
        (void)record_verified_files(Verified{std::string(HASH), {}}, tree.root(), CLIENT_FILES);
      }
      (void)update_client_marker(client, [i](ClientMarker& m) {
        m.mods["mod-" + std::to_string(i)] = ModMarker{"1", "u", false, {}, {}};
      });
    });
  }
  for (auto& w : writers) w.join();
  const auto marker = read_client_marker(client);
  EXPECT_TRUE(marker.torrent);
  EXPECT_TRUE(marker.verified);
  // All eight entries and both records must survive, so no update may overwrite another's
  // read-modify-write.
  EXPECT_EQ(marker.mods.size(), 8u);
}

TEST(FileStamps, TimesOutsideWhatAMarkerHoldsGiveNoStamp) {
  const struct {
    std::int64_t seconds;
    std::int64_t nanoseconds;
    std::optional<std::uint64_t> stamp;
  } cases[] = {
      {0, 0, 0},
      {1'700'000'000, 123'456'789, 1'700'000'000'123'456'789ull},
      {9'223'372'036, 854'775'807, 9'223'372'036'854'775'807ull},  // 2^63 - 1 ns
      {9'223'372'036, 854'775'808, std::nullopt},
      {9'300'000'000, 0, std::nullopt},  // the year 2264
      {-1, 999'999'999, std::nullopt},   // just before 1970
      {INT64_MAX, 0, std::nullopt},
  };
  // A stamp is seconds × 10^9 + nanoseconds, and is given only when the result lies between 0 and
  // 2^63 − 1. Both one nanosecond past that limit and any time before 1970 give none.
  for (const auto& c : cases) EXPECT_EQ(modified_nanoseconds(c.seconds, c.nanoseconds), c.stamp) << c.seconds;

  ClientTree tree;
  const auto file = tree.file("x", "abc");
  const struct {
    std::int64_t seconds;
    bool stamped;
  } times[] = {{1'600'000'000, true}, {-86'400, false}, {9'300'000'000, false}};
  for (const auto& t : times) {
    // This sets both the access and modification times to the case's seconds plus 5 ns.
    const timespec both[2] = {{static_cast<time_t>(t.seconds), 5}, {static_cast<time_t>(t.seconds), 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), both, 0), 0);
    const auto stamp = stamp_of_file(file);
    EXPECT_EQ(stamp.has_value(), t.stamped) << t.seconds;
    if (stamp) {
      // The size 3 is the length of "abc".
      EXPECT_EQ(*stamp, (Stamp{3, static_cast<std::uint64_t>(t.seconds) * 1'000'000'000 + 5}));
    }
  }
}

}  // namespace
}  // namespace tarnwick::core
