/*
 * Tests write_atomically, which writes the new content to a temporary named after the target plus
 * ".partial" and then renames it over the target. The tests cover creating and replacing a file,
 * keeping the mode, following links to the file they point at, and refusing a loop of links. On a
 * failed rename, the temporary is left behind with the content and the error names the target;
 * when the temporary itself can't be written, the error names the temporary. The last two tests
 * work as a pair: the second re-runs this same test binary under strace, limited to the first
 * test, to check that syncs and the rename happen in the right order.
 */
#include "core/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support.h"

namespace fs = std::filesystem;
using namespace tarnwick::core;
using tests::slurp;
using tests::spit;
using tests::TempDir;

TEST(AtomicWrite, CreatesReplacesAndKeepsTheMode) {
  TempDir dir;
  const auto target = dir.path / "Config.wtf";
  ASSERT_TRUE(write_atomically(target, "SET a \"1\"\r\n"));
  EXPECT_EQ(slurp(target), "SET a \"1\"\r\n");

  // The mode is changed before the second write so the test can see that the replacement copies
  // it, instead of the temporary's own mode ending up on the target.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // Empty content is a valid write and must truncate the earlier text to nothing.
  ASSERT_TRUE(write_atomically(target, ""));
  EXPECT_EQ(slurp(target), "");
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A successful write must leave no temporary behind, because the rename consumes it.
  EXPECT_FALSE(fs::exists(dir.path / "Config.wtf.partial"));
}

TEST(AtomicWrite, ALinkStaysAndItsTargetIsReplaced) {
  TempDir dir;
  fs::create_directories(dir.path / "elsewhere");
  spit(dir.path / "elsewhere/realmlist.wtf", "set realmlist old\n");
  ASSERT_EQ(::chmod((dir.path / "elsewhere/realmlist.wtf").c_str(), 0640), 0);
  // The link is relative, so it resolves against the link's own folder, not the working directory.
  fs::create_symlink("elsewhere/realmlist.wtf", dir.path / "realmlist.wtf");
  ASSERT_TRUE(write_atomically(dir.path / "realmlist.wtf", "set realmlist new\n"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "realmlist.wtf"));
  EXPECT_EQ(slurp(dir.path / "elsewhere/realmlist.wtf"), "set realmlist new\n");
  struct stat st{};
  ASSERT_EQ(::stat((dir.path / "elsewhere/realmlist.wtf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A link to a file not yet there makes the file there.
  fs::create_symlink(dir.path / "elsewhere/new.wtf", dir.path / "dangling.wtf");
  ASSERT_TRUE(write_atomically(dir.path / "dangling.wtf", "x"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "dangling.wtf"));
  EXPECT_EQ(slurp(dir.path / "elsewhere/new.wtf"), "x");
  // A loop of links is an error, and nothing is replaced.
  fs::create_symlink("loop-b", dir.path / "loop-a");
  fs::create_symlink("loop-a", dir.path / "loop-b");
  // Each link points at the other, so resolving them never reaches a file.
  auto r = write_atomically(dir.path / "loop-a", "x");
  ASSERT_FALSE(r);
  EXPECT_TRUE(fs::is_symlink(dir.path / "loop-a"));
}

TEST(AtomicWrite, AFailedRenameKeepsTheTargetAndTheTemporary) {
  TempDir dir;
  // A non-empty folder in the target's place can't be renamed over.
  const auto target = dir.path / "Wow.exe";
  // The "inside" entry keeps the folder non-empty, and a rename cannot replace a non-empty folder.
  fs::create_directories(target / "inside");
  auto r = write_atomically(target, "MZ");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  EXPECT_EQ(r.error().path, target);
  // The temporary is written completely before the rename fails, so it still holds the content.
  EXPECT_EQ(slurp(dir.path / "Wow.exe.partial"), "MZ");
  EXPECT_TRUE(fs::is_directory(target / "inside"));
}

TEST(AtomicWrite, TemporaryThatCannotBeWrittenNamesTheTemporary) {
  TempDir dir;
  // The parent folder does not exist, so creating the temporary fails before any rename, and the
  // error names the temporary path.
  auto r = write_atomically(dir.path / "missing" / "file", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().path, dir.path / "missing" / "file.partial");
}

// Run under strace by the test below: one write and nothing else.
TEST(AtomicWrite, ChildWriteForTrace) {
  // Only the command in the next test sets this variable, so in a normal run this test skips and
  // writes nothing.
  const char* target = std::getenv("TARNWICK_TRACE_TARGET");
  if (!target) GTEST_SKIP() << "only run under the trace test";
  ASSERT_TRUE(write_atomically(target, "content"));
}

TEST(AtomicWrite, FlushesTheFileThenRenamesThenFlushesTheFolder) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  const auto target = dir.path / "target.bin";
  const auto trace = dir.path / "trace.txt";
  // strace -f also follows child processes and records only the sync and rename calls;
  // /proc/<pid>/exe re-runs this same binary, and the filter makes it run only ChildWriteForTrace.
  const std::string cmd = "TARNWICK_TRACE_TARGET=" + target.string() + " strace -f -e trace=fsync,fdatasync,rename,renameat,renameat2 -o " +
                          trace.string() + " /proc/" + std::to_string(::getpid()) +
                          "/exe --gtest_filter=AtomicWrite.ChildWriteForTrace > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto text = slurp(trace);
  // "fdatasync(" does not contain "fsync(", so only real fsync calls count; "rename" also matches
  // renameat and renameat2.
  const auto first_fsync = text.find("fsync(");
  const auto rename = text.find("rename");
  const auto last_fsync = text.rfind("fsync(");
  ASSERT_NE(first_fsync, std::string::npos) << text;
  ASSERT_NE(rename, std::string::npos) << text;
  // The file must be flushed before the first rename, and at least one fsync (the folder's) must
  // come after it.
  EXPECT_LT(first_fsync, rename) << text;
  EXPECT_GT(last_fsync, rename) << text;
  EXPECT_EQ(slurp(target), "content");
}
