// The patch-facts cache on a real folder: hits, the misses of every kind,
// releases, pruning, dropping, and the warnings of a folder that can't be
// written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <mutex>

#include "core/mpq/data_folder.h"
#include "core/mpq/facts_json.h"
#include "core/patches/cache.h"
#include "mpq_fixtures.h"
#include "platform/log.h"

namespace tarnwick::core::patches {
namespace {

namespace fs = std::filesystem;
using mpq_test::TempDir;

// Lock taken by collect on every append to g_lines.
std::mutex g_lines_lock;
// Warnings captured while collect is the test sink. Each test clears the list before it installs
// the sink and reads it only after removing the sink.
std::vector<std::string> g_lines;

// Test log sink that keeps only Warn-level messages whose target is exactly the patch cache's.
// Lower levels and other components never count toward the warning totals the tests assert.
void collect(platform::log::Level level, std::string_view target, std::string_view message) {
  if (level != platform::log::Level::Warn || target != "tarnwick_core::patches::cache") return;
  std::lock_guard lock(g_lines_lock);
  g_lines.emplace_back(message);
}

// Creates any missing parent folders, then replaces the file with exactly these bytes. Binary mode
// keeps newlines as written, and trunc drops longer older content. Nothing checks whether the
// write succeeded.
void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Returns the whole file as raw bytes. A file that can't be opened yields an empty string, because
// the failed stream produces no characters.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Returns the sorted names of the folder's direct entries. The error_code overload turns a missing
// folder into an empty list instead of an exception, so tests can inspect a folder that was
// removed or never made.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Builds one texture entry and its name, both keyed by the MPQ name hash. Each call builds equal
// facts, so a fresh call is the expected value for any hit.
mpq::Facts some_facts() {
  mpq::Facts facts;
  facts.files[mpq::hash_mpq_name("a.blp")] = mpq::File{mpq::FileKind::textures, false};
  facts.names[mpq::hash_mpq_name("a.blp")] = "a.blp";
  return facts;
}

class PatchCache : public ::testing::Test {
 protected:
  // Writes the archive, then takes its size and modification stamp from disk. This makes record()
  // match the file exactly, so a read hits until either the file or the stored record changes.
  void SetUp() override {
    write_text(client / "Data/patch-4.MPQ", "archive bytes");
    stamp = *mpq::archive_modified(client / "Data/patch-4.MPQ");
  }
  // The record the scan writes for the archive as it is now.
  Archive record(std::string pool = "enUS") const {
    // Builds the fields in the order format 1, archive key, size, modified, pool, facts. The JSON
    // prefix checked in HitsAndMisses starts with the same members in this order.
    return Archive{1, "Data/patch-4.MPQ", stamp.size, stamp.modified, std::move(pool), some_facts()};
  }
  // Reads the cached facts for the patch-4 key under the given pool. Every kind of miss comes back
  // as nullopt.
  std::optional<mpq::Facts> read(std::string_view pool = "enUS") const {
    return read_cached_archive(root, client, "Data/patch-4.MPQ", pool);
  }
  fs::path cache_file() const { return archive_cache_path(root, client, "Data/patch-4.MPQ"); }

  // Declared first because root and client are initialised from dir.path, and members initialise
  // in declaration order.
  TempDir dir;
  fs::path root = dir.path / "local/tarnwick/mpq";
  fs::path client = dir.path / "Wow";
  // Set in SetUp. HitsAndMisses refreshes it after touching the archive, so record() follows the
  // new stamp.
  mpq::ArchiveStamp stamp;
};

// The digest is 16 lowercase hex characters, and even the empty input gives the full length.
TEST(ShortDigest, FirstEightBytesOfTheSha256) {
  EXPECT_EQ(short_digest_hex("abc"), "ba7816bf8f01cfea");
  EXPECT_EQ(short_digest_hex("").size(), 16u);
}

TEST_F(PatchCache, PathsByDigest) {
  // A link to the client and a path through ".." both resolve to the same cache folder as the
  // plain client path. A path that doesn't exist is digested exactly as written.
  fs::create_symlink(client, dir.path / "link");
  EXPECT_EQ(client_cache_folder(root, dir.path / "link"), client_cache_folder(root, client));
  EXPECT_EQ(client_cache_folder(root, client / "Data" / ".."), client_cache_folder(root, client));
  EXPECT_EQ(client_cache_folder(root, "/no/such/client"), root / short_digest_hex("/no/such/client"));
  // Each archive's cache file sits in its client's folder, named by the digest of the archive key
  // plus ".json".
  EXPECT_EQ(cache_file(), client_cache_folder(root, client) / (short_digest_hex("Data/patch-4.MPQ") + ".json"));
  // Another spelling of the archive key is another file.
  EXPECT_NE(archive_cache_path(root, client, "data/patch-4.MPQ"), cache_file());

  // A 64-character digest is lowercased to form the release file name. A digest of 63 characters,
  // or one containing a non-hex character, gives no path at all.
  const std::string digest(64, 'A');
  EXPECT_EQ(release_cache_path(root, digest), root / "releases" / (std::string(64, 'a') + ".json"));
  EXPECT_EQ(release_cache_path(root, std::string(63, 'a')), std::nullopt);
  EXPECT_EQ(release_cache_path(root, std::string(63, 'a') + "g"), std::nullopt);
}

TEST_F(PatchCache, HitsAndMisses) {
  EXPECT_EQ(read(), std::nullopt);  // nothing written yet
  write_cache_file(cache_file(), record());
  EXPECT_EQ(read(), some_facts());
  // Only the final file is left in the folder, so the write leaves no temporary file behind.
  EXPECT_EQ(names_in(cache_file().parent_path()), std::vector<std::string>{cache_file().filename().string()});
  EXPECT_EQ(read_text(cache_file()).substr(0, 40), "{\"format\":1,\"path\":\"Data/patch-4.MPQ\",\"s");

  // The file is still in place, so this miss comes only from the pool mismatch.
  EXPECT_EQ(read("deDE"), std::nullopt);  // another language: a miss on "pool"
  Archive off_by_one = record();
  // The modified stamp counts nanoseconds, so a record one nanosecond off already misses.
  off_by_one.modified += 1;
  write_cache_file(cache_file(), off_by_one);
  EXPECT_EQ(read(), std::nullopt);

  write_cache_file(cache_file(), record());
  const fs::path archive = client / "Data/patch-4.MPQ";
  // UTIME_OMIT leaves the access time alone. The modification time becomes 1700000000 s and 5 ns
  // while the size stays the same, so the miss comes from the time alone.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, archive.c_str(), times, 0), 0);  // touched, same size
  EXPECT_EQ(read(), std::nullopt);
  stamp = *mpq::archive_modified(archive);
  // The stamp is 1700000000 × 10^9 + 5 ns, which is 1700000000000000005.
  EXPECT_EQ(stamp.modified, 1700000000000000005ull);
  write_cache_file(cache_file(), record());
  EXPECT_EQ(read(), some_facts());
  // An archive stamped before 1970 is never taken from the cache.
  struct timespec old_times[2] = {{0, UTIME_OMIT}, {-10, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, archive.c_str(), old_times, 0), 0);
  EXPECT_EQ(read(), std::nullopt);
}

TEST_F(PatchCache, HandWrittenAndDamagedFiles) {
  // Facts with both maps empty, which parse to a default mpq::Facts.
  const std::string facts = "{\"names\":{},\"files\":{}}";
  // Writes the given text verbatim as the cache file, then reads it back under "enUS".
  const auto with = [&](std::string_view members) {
    write_text(cache_file(), members);
    return read();
  };
  const std::string size = std::to_string(stamp.size);
  const std::string modified = std::to_string(stamp.modified);
  // Surrounding whitespace, any member order and an unknown "note" member are all still a hit.
  EXPECT_EQ(with(" {\n \"pool\" : \"enUS\", \"facts\": " + facts + ", \"note\": [1, {}],\n \"modified\": " + modified +
                 ", \"size\": " + size + ", \"path\": \"Data/patch-4.MPQ\", \"format\": 1 }\n"),
            mpq::Facts{});
  // The array form is also accepted, with its positions in the order format, path, size, modified,
  // pool, facts.
  EXPECT_EQ(with("[1, \"Data/patch-4.MPQ\", " + size + ", " + modified + ", \"enUS\", " + facts + "]"), mpq::Facts{});
  EXPECT_EQ(with("{\"format\":1,\"path\":\"Data/patch-4.MPQ\",\"size\":" + size + ",\"modified\":" + modified +
                 ",\"facts\":" + facts + "}"),
            std::nullopt);  // no "pool"
  // A format other than 1 is a miss even when every other member matches.
  EXPECT_EQ(with("{\"format\":2,\"path\":\"Data/patch-4.MPQ\",\"size\":" + size + ",\"modified\":" + modified +
                 ",\"pool\":\"enUS\",\"facts\":" + facts + "}"),
            std::nullopt);
  EXPECT_EQ(with("{\"format\":1,\"path\":\"data/patch-4.MPQ\",\"size\":" + size + ",\"modified\":" + modified +
                 ",\"pool\":\"enUS\",\"facts\":" + facts + "}"),
            std::nullopt);  // the key compares byte for byte
  // A negative size is a miss.
  EXPECT_EQ(with("{\"format\":1,\"path\":\"Data/patch-4.MPQ\",\"size\":-1,\"modified\":" + modified +
                 ",\"pool\":\"enUS\",\"facts\":" + facts + "}"),
            std::nullopt);
  // Text that isn't JSON, and an empty file, are both misses rather than errors.
  EXPECT_EQ(with("not json"), std::nullopt);
  EXPECT_EQ(with(""), std::nullopt);
  EXPECT_TRUE(fs::exists(cache_file()));  // a miss never deletes
}

TEST_F(PatchCache, Releases) {
  // An uppercase digest, which release_cache_path lowercases for the file name.
  const std::string digest = "ABCDEF" + std::string(58, '0');
  const auto path = release_cache_path(root, digest);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->filename().string(), "abcdef" + std::string(58, '0') + ".json");
  EXPECT_EQ(read_cached_release(root, digest), std::nullopt);
  // The release record here holds the lowercase digest.
  write_cache_file(*path, Release{1, "abcdef" + std::string(58, '0'), some_facts()});
  EXPECT_EQ(read_cached_release(root, digest), some_facts());
  // Lookups by the uppercase and the lowercase spelling hit the same file.
  EXPECT_EQ(read_cached_release(root, "abcdef" + std::string(58, '0')), some_facts());
  // A stored uppercase digest still matches a lowercase lookup, so the digest compares regardless
  // of case.
  write_cache_file(*path, Release{1, digest, some_facts()});  // stored in upper case
  EXPECT_EQ(read_cached_release(root, "abcdef" + std::string(58, '0')), some_facts());
  write_cache_file(*path, Release{2, digest, some_facts()});
  EXPECT_EQ(read_cached_release(root, digest), std::nullopt);
  // A 63-character digest has no path, so the lookup misses without touching any file.
  EXPECT_EQ(read_cached_release(root, std::string(63, '0')), std::nullopt);
}

TEST_F(PatchCache, PruneAndDrop) {
  // With no client folder yet and no keys, pruning creates nothing.
  prune_client_cache(root, client, std::vector<std::string>{});  // never scanned: nothing to do
  EXPECT_FALSE(fs::exists(client_cache_folder(root, client)));
  write_cache_file(cache_file(), record());
  write_cache_file(archive_cache_path(root, client, "Data/patch-5.MPQ"), record());
  const fs::path folder = client_cache_folder(root, client);
  // A leftover that looks like a temporary file. Pruning removes it along with the patch-5 entry,
  // whose key isn't in the list.
  write_text(folder / ".tmpAbC123", "{");
  const std::vector<std::string> keys = {"Data/patch-4.MPQ"};
  prune_client_cache(root, client, keys);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{cache_file().filename().string()});

  // Dropping removes only the client's folder, and the cache root stays.
  drop_patch_cache(root, client);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(root));
  g_lines.clear();
  platform::log::set_test_sink(collect);
  // The folder is already gone, so a second drop must log no warning.
  drop_patch_cache(root, client);  // already gone: silent
  platform::log::set_test_sink(nullptr);
  EXPECT_TRUE(g_lines.empty());
}

// With no cache folder set (an empty or relative root) nothing is written,
// pruned or dropped in the working folder.
TEST_F(PatchCache, NoRootKeepsNothingInTheWorkingFolder) {
  // The working folder is restored before any ASSERT. A failing assertion then can't leave later
  // tests running inside the temporary folder.
  const fs::path before = fs::current_path();
  fs::create_directories(dir.path / "cwd");
  fs::current_path(dir.path / "cwd");
  // An empty root gives a relative path, and writing to it must create nothing in the working
  // folder.
  write_cache_file(archive_cache_path(fs::path{}, client, "Data/patch-4.MPQ"), record());
  // A relative root still yields a release path, but writing there must create nothing either.
  write_cache_file(*release_cache_path("relative", std::string(64, 'a')), Release{1, std::string(64, 'a'), some_facts()});
  // This folder and its file are made by the test itself. Prune and drop with an empty root must
  // leave both untouched.
  fs::create_directories(client_cache_folder(fs::path{}, client));
  write_text(client_cache_folder(fs::path{}, client) / "mine.json", "{}");
  prune_client_cache(fs::path{}, client, std::vector<std::string>{});
  drop_patch_cache(fs::path{}, client);
  const auto left = names_in(fs::current_path());
  fs::current_path(before);
  ASSERT_EQ(left.size(), 1u);  // only the folder the test made itself, untouched
  EXPECT_EQ(names_in(dir.path / "cwd" / left[0]), std::vector<std::string>{"mine.json"});
}

TEST_F(PatchCache, UnwritableFolderWarnsOncePerArchive) {
  // A plain file sits where a folder of the root's path is needed, so creating the cache folder
  // fails.
  write_text(dir.path / "blocked", "a file where the cache root should be");
  const fs::path blocked = dir.path / "blocked" / "mpq";
  g_lines.clear();
  platform::log::set_test_sink(collect);
  // Two archive keys should give exactly two warnings, one per archive.
  for (const std::string key : {"Data/patch-4.MPQ", "Data/patch-5.MPQ"}) {
    write_cache_file(archive_cache_path(blocked, client, key), record());
  }
  platform::log::set_test_sink(nullptr);
  ASSERT_EQ(g_lines.size(), 2u);
  // The warning names the full cache file path, then a colon and the reason.
  EXPECT_TRUE(g_lines[0].starts_with("Can't keep " + archive_cache_path(blocked, client, "Data/patch-4.MPQ").string() + ": "))
      << g_lines[0];
  // A failed write leaves nothing to read back.
  EXPECT_EQ(read_cached_archive(blocked, client, "Data/patch-4.MPQ", "enUS"), std::nullopt);
}

}  // namespace
}  // namespace tarnwick::core::patches
