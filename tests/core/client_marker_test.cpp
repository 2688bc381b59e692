/*
 * Tests the client folder's marker file `.tarnwick.toml`: turning a ClientMarker into TOML text
 * and back, which input the reader drops or tolerates, and how update_client_marker reads, edits
 * through a callback, then rewrites or deletes the file. Each case runs in its own temporary
 * ClientTree, and the first test compares output byte for byte with golden files under FIXTURES,
 * so any change to the written text needs those fixtures changed as well. Later tests cover
 * setting an unreadable marker aside as `.tarnwick.toml.broken`, folding older
 * `.tarnwick-<id>.toml` files into the marker, and many threads updating at once.
 */
#include "core/clients/marker.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/log.h"
#include "tests/core/client_tree.h"

namespace tarnwick::core {
namespace {

using testing::ClientTree;
using testing::read_all;
namespace fs = std::filesystem;

// TARNWICK_SOURCE_DIR is a macro the build must supply; the fixtures are read from the source
// tree, not from a copy.
const fs::path FIXTURES = fs::path(TARNWICK_SOURCE_DIR) / "tests/fixtures/clients/marker";
// A 40-character hex value used as the info hash in both the torrent and the verified record, and
// repeated inside the magnet link below.
constexpr std::string_view HASH = "0123456789abcdef0123456789abcdef01234567";

// Fills every field: a URL needing escapes (quote, backslash, tab), mods with and without files
// and locale, and very large integers, so full.toml exercises every branch of the writer.
ClientMarker full_marker() {
  ClientMarker m;
  // Added out of order: the text is in key order all the same.
  m.mods["b-mod"] = ModMarker{"0.1", "https://example.org/b \"quoted\" \\ tab\t", false, std::nullopt, {}};
  m.mods["a-mod"] = ModMarker{"1.2.0",
                              "https://example.org/a-mod-1.2.0.zip",
                              true,
                              Locale::enGB,
                              {{"Data/a.MPQ", {0, 0}}, {"Data/Z.MPQ", {10, 1700000000123456789}}}};
  m.torrent = Origin{"WoW 3.3.5a (enUS)", std::string(HASH),
                     "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=WoW", "Clients/WoW"};
  m.verified = Verified{std::string(HASH),
                        {{"Wow.exe", {7, 8}}, {"Data/enUS/locale-enUS.MPQ", {9223372036854775807ull, 5}}}};
  return m;
}

// First the writer must match the golden text; then each golden text is read back and must equal
// the marker it came from, so both directions are pinned.
TEST(ClientMarker, SerialisesToTheGoldenTextAndReadsBack) {
  const auto text = serialize_client_marker(full_marker());
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_EQ(*text, read_all(FIXTURES / "full.toml"));

  ClientMarker verified_only;
  // A verified record with no files still makes the marker non-empty, and it gets its own fixture
  // so an empty files table is kept in the output.
  verified_only.verified = Verified{"abc", {}};
  EXPECT_FALSE(verified_only.empty());
  EXPECT_EQ(serialize_client_marker(verified_only).value(), read_all(FIXTURES / "verified_empty.toml"));

  for (const auto& [name, marker] : {std::pair{"full.toml", full_marker()}, {"verified_empty.toml", verified_only}}) {
    ClientTree t;
    // The fixture is copied into a fresh tree each round so the two readings cannot see each
    // other's file.
    fs::copy_file(FIXTURES / name, t / ".tarnwick.toml");
    EXPECT_EQ(read_client_marker(t.root()), marker) << name;
  }
}

// Serialisation fails on a mod key that isn't UTF-8 and on a length of 2^63, which no TOML integer
// can hold.
TEST(ClientMarker, WriterRefusesWhatTomlCantHold) {
  ClientMarker m;
  m.mods["caf\xE9"] = ModMarker{"1", "u", false, std::nullopt, {}};
  EXPECT_FALSE(serialize_client_marker(m).has_value());
  m.mods.clear();
  m.verified = Verified{"h", {{"big", {1ull << 63, 0}}}};
  EXPECT_FALSE(serialize_client_marker(m).has_value());

  ClientTree t;
  // Through update_client_marker, the same kind of failure reports ConfigWrite and leaves no
  // marker file behind: nothing is written when the text can't be made.
  const auto r = update_client_marker(t.root(), [](ClientMarker& marker) {
    marker.torrent = Origin{"n", "h", "s", std::string("\xFF", 1)};
  });
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ErrorKind::ConfigWrite);
  EXPECT_FALSE(fs::exists(t / ".tarnwick.toml"));
}

// Each entry is marker text and the marker expected from it. An unset want means the whole file is
// discarded and the empty marker returned, not just the bad part. The others show what is
// tolerated: locale values in any case, unknown keys skipped, an unknown locale turned into no
// locale, and records written as arrays by position with extra elements ignored.
TEST(ClientMarker, ReadingRules) {
  const std::string mod = "[mods.m]\nversion = \"1\"\nurl = \"u\"\n";
  const struct {
    const char* what;
    std::string text;
    std::optional<ClientMarker> want;  // none: the empty marker
  } cases[] = {
      {"set_up as a string", mod + "set_up = \"yes\"\n", std::nullopt},
      {"a date-time stamp", mod + "[mods.m.files.\"a\"]\nlength = 1\nmodified = 2024-01-01T00:00:00Z\n", std::nullopt},
      {"a negative length", mod + "[mods.m.files.\"a\"]\nlength = -1\nmodified = 0\n", std::nullopt},
      {"a float length", mod + "[mods.m.files.\"a\"]\nlength = 1.0\nmodified = 0\n", std::nullopt},
      {"a torrent without client", "[torrent]\nname = \"n\"\ninfo_hash = \"h\"\nsource = \"s\"\n", std::nullopt},
      {"verified without files", "[verified]\ninfo_hash = \"h\"\n", std::nullopt},
      {"mods as a list", "mods = [\"a\"]\n", std::nullopt},
      {"a mod as a string", "[mods]\nm = \"x\"\n", std::nullopt},
      {"a short positional record", "[mods]\nm = [\"1\"]\n", std::nullopt},
      {"a duplicate key", mod + "url = \"v\"\n", std::nullopt},
      {"not TOML", "[mods.m\n", std::nullopt},
      {"not UTF-8", mod + "# caf\xE9\n", std::nullopt},
      {"instead in capitals, unknown keys skipped",
       "colour = 1\n" + mod + "instead = \"ENUS\"\nextra = 2\n[mods.m.files.\"a\"]\nlength = 3\nmodified = 4\nx = 5\n",
       ClientMarker{std::nullopt, {{"m", ModMarker{"1", "u", false, Locale::enUS, {{"a", {3, 4}}}}}}, std::nullopt}},
      {"instead that is no locale", mod + "instead = \"en-US\"\n",
       ClientMarker{std::nullopt, {{"m", ModMarker{"1", "u", false, std::nullopt, {}}}}, std::nullopt}},
      {"records by position",
       "torrent = [\"n\", \"h\", \"s\", \"c\", \"ignored\"]\n[mods]\nm = [\"1\", \"u\", true]\n"
       "[verified]\ninfo_hash = \"h\"\nfiles = { \"a\" = [1, 2] }\n",
       ClientMarker{Origin{"n", "h", "s", "c"}, {{"m", ModMarker{"1", "u", true, std::nullopt, {}}}},
                    Verified{"h", {{"a", {1, 2}}}}}},
  };
  // A fresh tree per case keeps one case's file from leaking into the next.
  for (const auto& c : cases) {
    ClientTree t;
    t.file(".tarnwick.toml", c.text);
    EXPECT_EQ(read_client_marker(t.root()), c.want.value_or(ClientMarker{})) << c.what;
  }
}

TEST(UpdateClientMarker, WritesOnlyWhatIsLeftAndDeletesAnEmptyMarker) {
  ClientTree t;
  // No file and nothing to note: nothing written.
  ASSERT_TRUE(update_client_marker(t.root(), [](ClientMarker&) {}).has_value());
  EXPECT_FALSE(fs::exists(t / ".tarnwick.toml"));

  // The `instead` value is no locale and `extra` is unknown. After the update, both are gone and
  // `set_up` appears as an explicit false: the file is rewritten from the marker, not patched.
  t.file(".tarnwick.toml", "[mods.m]\nversion = \"1\"\nurl = \"u\"\ninstead = \"nope\"\nextra = 1\n");
  ASSERT_TRUE(update_client_marker(t.root(), [](ClientMarker& m) {
                ASSERT_EQ(m.mods.size(), 1u);
                m.mods["m"].version = "2";
              }).has_value());
  EXPECT_EQ(read_all(t / ".tarnwick.toml"), "[mods.m]\nversion = \"2\"\nurl = \"u\"\nset_up = false\n");
  // Writes go through `.tarnwick.toml.partial`; the partial file must not outlive a successful
  // update.
  EXPECT_FALSE(fs::exists(t / ".tarnwick.toml.partial"));

  // Removing the last mod leaves an empty marker, so the file is deleted.
  ASSERT_TRUE(update_client_marker(t.root(), [](ClientMarker& m) { m.mods.erase("m"); }).has_value());
  EXPECT_FALSE(fs::exists(t / ".tarnwick.toml"));

  // The folder doesn't exist, so creating the partial file fails. The Io error names the
  // `.partial` path, which shows where writing starts.
  const auto missing = update_client_marker(t / "gone", [](ClientMarker& m) { m.verified = Verified{"h", {}}; });
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
  EXPECT_EQ(missing.error().path, t / "gone/.tarnwick.toml.partial");
}

// Global, so that a plain function can serve as the log sink and still collect Warn messages.
std::vector<std::string> warnings;
void keep_warning(platform::log::Level level, std::string_view, std::string_view message) {
  if (level == platform::log::Level::Warn) warnings.emplace_back(message);
}

// `set_up` as a string makes the marker unreadable. The callback sees an empty marker, the bad
// text replaces the older `.broken` file, and exactly one warning names the `.broken` path.
TEST(UpdateClientMarker, KeepsABrokenMarkerBeside) {
  ClientTree t;
  t.file(".tarnwick.toml.broken", "an older broken marker");
  const std::string broken = "[mods.m]\nversion = \"1\"\nurl = \"u\"\nset_up = \"yes\"\n";
  t.file(".tarnwick.toml", broken);
  warnings.clear();
  platform::log::set_test_sink(keep_warning);
  const auto r = update_client_marker(t.root(), [](ClientMarker& m) {
    EXPECT_TRUE(m.empty());
    m.torrent = Origin{"n", "h", "s", "c"};
  });
  // The sink is reset before the ASSERTs, so an early return cannot leave it installed for later
  // tests.
  platform::log::set_test_sink(nullptr);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(read_all(t / ".tarnwick.toml"),
            "[torrent]\nname = \"n\"\ninfo_hash = \"h\"\nsource = \"s\"\nclient = \"c\"\n");
  EXPECT_EQ(read_all(t / ".tarnwick.toml.broken"), broken);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(".tarnwick.toml.broken"), std::string::npos);

  // A readable marker is never moved aside.
  ASSERT_TRUE(update_client_marker(t.root(), [](ClientMarker& m) { m.torrent.reset(); }).has_value());
  // Clearing the torrent empties the marker, so the file is deleted, while the earlier `.broken`
  // copy stays untouched.
  EXPECT_FALSE(fs::exists(t / ".tarnwick.toml"));
  EXPECT_EQ(read_all(t / ".tarnwick.toml.broken"), broken);
}

// read_mod_marker falls back to the older per-mod file `.tarnwick-<id>.toml` and tries to move its
// record into the shared marker.
TEST(ReadModMarker, FoldsAnOlderPerModFileIn) {
  const std::string old_file = "version = \"0.9\"\nurl = \"https://example.org/m.zip\"\nset_up = true\n"
                               "[files.\"Data/patch-x.MPQ\"]\nlength = 12\nmodified = 34\n";
  const ModMarker old_record{"0.9", "https://example.org/m.zip", true, std::nullopt, {{"Data/patch-x.MPQ", {12, 34}}}};

  {  // Only the per-mod file: folded in and deleted.
    ClientTree t;
    t.file(".tarnwick-my-mod.toml", old_file);
    EXPECT_EQ(read_mod_marker(t.root(), "my-mod"), old_record);
    // After a successful fold-in the per-mod file is gone and the record lives in the marker.
    EXPECT_FALSE(fs::exists(t / ".tarnwick-my-mod.toml"));
    EXPECT_EQ(read_client_marker(t.root()).mods.at("my-mod"), old_record);
  }
  {  // Both: the marker's entry answers, the per-mod file stays.
    ClientTree t;
    t.file(".tarnwick-my-mod.toml", old_file);
    t.file(".tarnwick.toml", "[mods.my-mod]\nversion = \"1.0\"\nurl = \"u\"\n");
    // The marker's 1.0 wins over the per-mod file's 0.9, and the per-mod file is left as it was.
    EXPECT_EQ(read_mod_marker(t.root(), "my-mod")->version, "1.0");
    EXPECT_TRUE(fs::exists(t / ".tarnwick-my-mod.toml"));
  }
  {  // The marker can't be written: the answer all the same, the file stays.
    ClientTree t;
    t.file(".tarnwick-my-mod.toml", old_file);
    // A non-empty folder at the partial path makes writing the marker fail. The old record is
    // still returned, and the per-mod file is kept, so nothing is lost.
    t.folder(".tarnwick.toml.partial/blocked");
    EXPECT_EQ(read_mod_marker(t.root(), "my-mod"), old_record);
    EXPECT_TRUE(fs::exists(t / ".tarnwick-my-mod.toml"));
    EXPECT_FALSE(fs::exists(t / ".tarnwick.toml"));
  }
  {  // A damaged per-mod file: none, nothing written.
    ClientTree t;
    t.file(".tarnwick-my-mod.toml", "version = ");
    EXPECT_EQ(read_mod_marker(t.root(), "my-mod"), std::nullopt);
    EXPECT_TRUE(fs::exists(t / ".tarnwick-my-mod.toml"));
    EXPECT_FALSE(fs::exists(t / ".tarnwick.toml"));
  }
  {  // Ids outside a-z, 0-9 and '-' never name a file.
    ClientTree t;
    t.file("outside.toml", old_file);
    t.file(".tarnwick-My_Mod.toml", old_file);
    const fs::path client = t.folder("client");
    // Traversal, capitals with an underscore, empty, slash and dot are all rejected before any
    // path is built, so `outside.toml` is never read or deleted.
    for (std::string_view id : {"../outside", "My_Mod", "", "a/b", "a.b"}) {
      EXPECT_EQ(read_mod_marker(client, id), std::nullopt) << id;
      EXPECT_FALSE(per_mod_marker_file(client, id).has_value()) << id;
    }
    EXPECT_TRUE(fs::exists(t / "outside.toml"));
    EXPECT_FALSE(fs::exists(client / ".tarnwick.toml"));
    // A valid id maps straight to `.tarnwick-<id>.toml` in the client folder.
    EXPECT_EQ(per_mod_marker_file(client, "my-mod-2"), client / ".tarnwick-my-mod-2.toml");
  }
}

// Eight threads each add 100 distinct mod ids, and every tenth goes to a second folder. That gives
// 8×90 = 720 entries in the main marker and 8×10 = 80 in the other; any lost read-modify-write
// would show up as a missing id.
TEST(UpdateClientMarker, ConcurrentUpdatesAreNeverLost) {
  ClientTree t;
  const fs::path other = t.folder("other");
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int j = 0; j < 100; ++j) {
        // With j % 10 == 0 the update goes to `other`, so j = 0, 10, …, 90 land there.
        const fs::path& client = j % 10 == 0 ? other : t.root();
        const std::string id = "t" + std::to_string(i) + "-" + std::to_string(j);
        EXPECT_TRUE(update_client_marker(client, [&](ClientMarker& m) {
                      m.mods[id] = ModMarker{"1", "u", false, std::nullopt, {}};
                    }).has_value());
        // Readers never see a half-written file.
        if (j % 10 == 5) {
          // At j % 10 == 5 this thread has just written to the main folder, so an empty read could
          // only come from a torn or missing file.
          EXPECT_FALSE(read_client_marker(client).empty());
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  const auto main_marker = read_client_marker(t.root());
  const auto other_marker = read_client_marker(other);
  EXPECT_EQ(main_marker.mods.size(), 8u * 90);
  EXPECT_EQ(other_marker.mods.size(), 8u * 10);
  // Each id must appear exactly once, and only in the folder it was sent to.
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 100; ++j) {
      const auto& m = j % 10 == 0 ? other_marker : main_marker;
      EXPECT_EQ(m.mods.count("t" + std::to_string(i) + "-" + std::to_string(j)), 1u) << i << " " << j;
    }
  }
}

}  // namespace
}  // namespace tarnwick::core
