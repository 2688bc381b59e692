#include "platform/move.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "tests/support.h"

namespace fs = std::filesystem;

namespace {

// A temporary folder on the memory file system, which is another file system
// than /tmp on the machines the tests run on.
struct ShmDir {
  fs::path path;
  ShmDir() {
    char tmpl[] = "/dev/shm/tarnwick-test-XXXXXX";
    if (::mkdtemp(tmpl)) path = tmpl;
  }
  ~ShmDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

bool different_file_systems(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev != sb.st_dev;
}

}  // namespace

TEST(MoveFile, RenamesOnOneFileSystemAndReplacesTheTarget) {
  tests::TempDir dir;
  tests::spit(dir.path / "a.torrent", "new");
  tests::spit(dir.path / "b.torrent", "old");
  EXPECT_FALSE(platform::move_file(dir.path / "a.torrent", dir.path / "b.torrent"));
  EXPECT_FALSE(fs::exists(dir.path / "a.torrent"));
  EXPECT_EQ(tests::slurp(dir.path / "b.torrent"), "new");

  const auto ec = platform::move_file(dir.path / "missing", dir.path / "c");
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(MoveFile, CopiesAcrossFileSystemsThenRemovesTheSource) {
  ShmDir shm;
  tests::TempDir disk;
  if (shm.path.empty() || !different_file_systems(shm.path, disk.path)) GTEST_SKIP() << "no second file system";

  std::string big(300'000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  tests::spit(shm.path / "abc.torrent", big);
  ::chmod((shm.path / "abc.torrent").c_str(), 0640);
  // A torn copy of an earlier run is replaced, and a target is overwritten.
  tests::spit(disk.path / "abc.torrent.tarnwick-moving", "torn");
  tests::spit(disk.path / "abc.torrent", "stale");

  EXPECT_FALSE(platform::move_file(shm.path / "abc.torrent", disk.path / "abc.torrent"));
  EXPECT_FALSE(fs::exists(shm.path / "abc.torrent"));
  EXPECT_FALSE(fs::exists(disk.path / "abc.torrent.tarnwick-moving"));
  EXPECT_EQ(tests::slurp(disk.path / "abc.torrent"), big);
  EXPECT_EQ(fs::status(disk.path / "abc.torrent").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(MoveFile, AFailedCopyKeepsTheSourceAndTheTarget) {
  ShmDir shm;
  tests::TempDir disk;
  if (shm.path.empty() || !different_file_systems(shm.path, disk.path)) GTEST_SKIP() << "no second file system";

  tests::spit(shm.path / "abc.torrent", "good");
  // The target's folder is missing: the copy can't be made.
  auto ec = platform::move_file(shm.path / "abc.torrent", disk.path / "gone" / "abc.torrent");
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_EQ(tests::slurp(shm.path / "abc.torrent"), "good");

  // The copy can't replace a folder standing at the target: the half copy goes.
  fs::create_directories(disk.path / "abc.torrent" / "inside");
  ec = platform::move_file(shm.path / "abc.torrent", disk.path / "abc.torrent");
  EXPECT_TRUE(ec);
  EXPECT_EQ(tests::slurp(shm.path / "abc.torrent"), "good");
  EXPECT_TRUE(fs::is_directory(disk.path / "abc.torrent" / "inside"));
  EXPECT_FALSE(fs::exists(disk.path / "abc.torrent.tarnwick-moving"));
}
