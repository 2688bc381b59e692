// Paths inside a client, stamps, and setting files aside.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/mods/client_path.h"
#include "core/mods/set_aside.h"
#include "tests/core/client_tree.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;
using testing::ClientTree;

// Each component is matched ignoring case against what exists on disk, and the disk spelling is
// used. Components not yet present keep the asked spelling, as x.MPQ does until X.mpq is created.
TEST(ModsPaths, ResolvedIgnoringCaseAndKeptInside) {
  ClientTree client;
  client.folder("data/ENUS");
  EXPECT_EQ(resolve_client_path(client.root(), "Data/enUS/x.MPQ"), client / "data/ENUS/x.MPQ");
  EXPECT_EQ(client_relative_path(client.root(), "Data/enUS/x.MPQ"), "data/ENUS/x.MPQ");
  client.file("data/ENUS/X.mpq");
  EXPECT_EQ(client_relative_path(client.root(), "Data/enUS/x.MPQ"), "data/ENUS/X.mpq");
  // Parent steps, absolute paths, empty or "." components, backslashes, a drive-like colon and the
  // empty path are all refused. resolve_client_path gives nullopt, while client_relative_path
  // returns the input unchanged.
  for (std::string bad : {"../x", "a/../../x", "/etc/passwd", "a//b", "./a", "a\\b", "C:x", ""}) {
    EXPECT_EQ(resolve_client_path(client.root(), bad), std::nullopt) << bad;
    EXPECT_EQ(client_relative_path(client.root(), bad), bad);
  }
  // An embedded NUL byte is refused as well.
  EXPECT_EQ(resolve_client_path(client.root(), std::string("a\0b", 3)), std::nullopt);
  // A linked folder inside the client is followed as the user set it up.
  ClientTree elsewhere;
  elsewhere.file("patch.MPQ", "p");
  // The case-insensitive match continues through a symlinked folder to its target's files.
  fs::create_directory_symlink(elsewhere.root(), client / "Linked");
  EXPECT_TRUE(is_client_file(client.root(), "linked/PATCH.mpq"));
}

TEST(ModsPaths, ArchivesPresentInAClient) {
  ClientTree client;
  client.file("Data/Patch-Z.MpQ", "z");
  client.file("Data/patch.mpq.backup", "b");
  client.folder("Data/folder.MPQ");
  // Only regular files ending in .mpq, in any case, are yielded, with their disk spelling and the
  // listed digest. The .backup file, the missing file, the folder and the bare ".mpq" are all
  // skipped.
  const std::vector<FilePair> files{{"Data/patch.mpq.backup", "1"}, {"Data/missing.MPQ", "2"}, {"Data/folder.MPQ", "3"},
                                    {".mpq", "4"},                   {"Data/patch-z.mpq", "5"}};
  ModArchiveWalk walk(client.root(), files);
  EXPECT_EQ(next_mod_archive(walk), (FilePair{"Data/Patch-Z.MpQ", "5"}));
  EXPECT_EQ(next_mod_archive(walk), std::nullopt);
}

TEST(ModsPaths, StampsOnlyFor1970To2262) {
  // The stamp is the size plus mtime in nanoseconds: 1700000000 * 10^9 + 123 gives
  // 1700000000000000123.
  struct stat st {};
  st.st_size = 5;
  st.st_mtim = {1700000000, 123};
  EXPECT_EQ(file_stamp(st), (Stamp{5, 1700000000000000123}));
  // Negative seconds give no stamp.
  st.st_mtim = {-1, 999999999};
  EXPECT_EQ(file_stamp(st), std::nullopt);
  st.st_mtim = {9223372036, 854775807};  // 2^63 - 1 ns
  EXPECT_EQ(file_stamp(st), (Stamp{5, 9223372036854775807u}));
  // One nanosecond past 2^63 - 1 gives no stamp.
  st.st_mtim = {9223372036, 854775808};
  EXPECT_EQ(file_stamp(st), std::nullopt);
}

TEST(ModsSetAside, FirstFreeBackupName) {
  ClientTree client;
  client.file("Data/patch-z.mpq", "1");
  // The first set-aside name is the path plus ".backup".
  ASSERT_TRUE(set_aside_files(client.root(), {"Data/patch-z.mpq"}));
  EXPECT_EQ(testing::read_all(client / "Data/patch-z.mpq.backup"), "1");
  client.file("Data/patch-z.mpq", "2");
  // Taken names are checked ignoring case and whatever kind of entry they are. backup-1 is taken,
  // so the file goes to backup-2, and the existing backup-3 is left untouched. The source itself
  // is also found ignoring case.
  client.folder("Data/PATCH-Z.MPQ.backup-1");  // a folder, in another case, counts as taken
  client.file("Data/patch-z.mpq.backup-3", "old");
  ASSERT_TRUE(set_aside_files(client.root(), {"DATA/Patch-Z.mpq"}));
  EXPECT_EQ(testing::read_all(client / "Data/patch-z.mpq.backup-2"), "2");
  EXPECT_EQ(testing::read_all(client / "Data/patch-z.mpq.backup-3"), "old");

  client.file("a.txt", "a");
  client.file("c.txt", "c");
  // b.txt does not exist, so an Io error names its path. a.txt has already been moved, and c.txt
  // is never reached.
  auto r = set_aside_files(client.root(), {"a.txt", "b.txt", "c.txt"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  EXPECT_EQ(r.error().path, client / "b.txt");
  EXPECT_TRUE(fs::exists(client / "a.txt.backup"));
  EXPECT_TRUE(fs::exists(client / "c.txt"));
}

}  // namespace
}  // namespace tarnwick::core::mods
