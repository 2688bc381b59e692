// Recording an installed mod in the client marker, and deleting paths.
#include <gtest/gtest.h>

#include "core/mods/record.h"
#include "tests/core/client_tree.h"
#include "tests/core/mods_support.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;
using testing::ClientTree;
using testing::read_all;

// Fixtures are read from the source tree, whose location comes from the TARNWICK_SOURCE_DIR
// definition.
const fs::path FIXTURES = fs::path(TARNWICK_SOURCE_DIR) / "tests/fixtures";

// Recording c-mod into the full fixture marker must leave every other field and record as they
// were and match the golden file byte for byte. The separate per-mod file is removed.
TEST(ModsRecord, KeepsTheMarkersOtherRecordsAndMatchesTheGoldenFile) {
  ClientTree client;
  client.file(".tarnwick.toml", read_all(FIXTURES / "clients/marker/full.toml"));
  client.file(".tarnwick-c-mod.toml", "version = \"0\"\nurl = \"old\"\n");
  const Release release = make_release("3", "https://example.org/{locale}/c.zip");
  ASSERT_TRUE(record_installed_mod(client.root(), "c-mod", release, false, std::nullopt,
                                   {{"Data/enUS/patch-enUS-5.MPQ", Stamp{42, 1700000000000000001}}}));
  EXPECT_EQ(read_all(client / ".tarnwick.toml"), read_all(FIXTURES / "mods/recorded.toml"));
  EXPECT_FALSE(fs::exists(client / ".tarnwick-c-mod.toml"));

  // Recorded again with fewer files: the entry is replaced whole.
  ASSERT_TRUE(record_installed_mod(client.root(), "a-mod", make_release("1.3", "u"), true, Locale::deDE, {}));
  const auto marker = read_client_marker(client.root());
  EXPECT_EQ(marker.mods.at("a-mod"), (ModMarker{"1.3", "u", true, Locale::deDE, {}}));
  EXPECT_EQ(marker.mods.size(), 3u);
  EXPECT_TRUE(marker.torrent);
  EXPECT_TRUE(marker.verified);
  EXPECT_EQ(read_all(client / ".tarnwick.toml").find("[mods.a-mod.files"), std::string::npos);
}

TEST(ModsRecord, NewMarkerAndFailures) {
  ClientTree client;
  // With no marker a new one is written. A null instead locale and empty files add no lines.
  ASSERT_TRUE(record_installed_mod(client.root(), "m", make_release("1", "u"), true, std::nullopt, {}));
  EXPECT_EQ(read_all(client / ".tarnwick.toml"), "[mods.m]\nversion = \"1\"\nurl = \"u\"\nset_up = true\n");


  ClientTree gone;
  const fs::path missing = gone / "no/such/folder";
  // A client folder that does not exist gives an Io error.
  auto r = record_installed_mod(missing, "m", make_release("1", "u"), true, std::nullopt, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
}

TEST(ModsRecord, RemovePathNeverFollowsLinks) {
  ClientTree client;
  client.file("outside/keep.txt", "keep");
  client.file("tree/a/b.txt", "b");
  fs::create_directory_symlink(client / "outside", client / "tree/a/link");
  fs::create_directory_symlink(client / "outside", client / "link-to-folder");
  client.file("file.txt", "f");

  // Removing a symlink removes only the link.
  EXPECT_TRUE(remove_path(client / "link-to-folder"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(client / "link-to-folder")));
  // A tree holding a link is deleted without descending into the link's target, so
  // outside/keep.txt survives.
  EXPECT_TRUE(remove_path(client / "tree"));
  EXPECT_FALSE(fs::exists(client / "tree"));
  EXPECT_EQ(read_all(client / "outside/keep.txt"), "keep");
  EXPECT_TRUE(remove_path(client / "file.txt"));
  EXPECT_FALSE(fs::exists(client / "file.txt"));
  // A path that never existed still counts as success.
  EXPECT_TRUE(remove_path(client / "never/was"));
}

}  // namespace
}  // namespace tarnwick::core::mods
