// The facts of a downloaded release's MPQ archives: zip downloads made by
// `zip` around MPQs written by StormLib, bare MPQ downloads, per-language
// downloads, digests, the cache and the temporary folder.
#include <gtest/gtest.h>

#include "core/digest.h"
#include "core/mods/release_facts.h"
#include "core/mpq/archive.h"
#include "core/mpq/inspect.h"
#include "core/patches/cache.h"
#include "tests/core/archive_support.h"
#include "tests/core/client_tree.h"
#include "tests/core/mods_support.h"
#include "tests/core/mpq_fixtures.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;
using testing::ClientTree;
using testing::read_all;

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// The client has enUS and enGB folders and plays enGB, so a release that covers only enUS leaves
// enGB to an instead download.
class ReleaseFactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client_.folder("Data/enUS");
    client_.folder("Data/enGB");
    client_.file("WTF/Config.wtf", "SET locale \"enGB\"\r\n");
  }

  // An MPQ written by StormLib holding the named files; gives its bytes.
  std::string make_mpq(const std::string& name, std::vector<std::string> inner) {
    std::vector<mpq_test::MpqFixtureFile> files;
    // Seeds differ per file so that each inner file gets different bytes.
    std::uint32_t seed = 1;
    for (auto& n : inner) files.push_back({n, mpq_test::sample_bytes(300, seed++)});
    const fs::path path = scratch_ / name;
    fs::create_directories(path.parent_path());
    EXPECT_EQ(mpq_test::write_mpq(path, files), std::nullopt);
    return read_all(path);
  }

  // The facts of the archive inspected directly.
  static mpq::Facts direct_facts(const std::string& bytes) {
    auto archive = mpq::open_mpq_bytes("x.MPQ", bytes_of(bytes));
    EXPECT_TRUE(archive);
    return mpq::inspect_archive(*archive);
  }

  // A zip (made by `zip`) of the given files, by their paths inside it.
  std::string make_zip(const std::map<std::string, std::string>& members) {
    // Each zip is built in its own numbered folder. zip runs inside that folder, so members are
    // named relative to it, and out.zip is removed so the next call starts fresh.
    const fs::path folder = scratch_ / fmt::format("zip{}", zips_++);
    for (const auto& [path, bytes] : members) test::write_file(folder / path, bytes);
    EXPECT_EQ(test::run({"zip", "-q", "-r", "../out.zip", "."}, folder), 0);
    std::string bytes = read_all(scratch_ / "out.zip");
    fs::remove(scratch_ / "out.zip");
    return bytes;
  }

  // Each held byte string is wrapped as a span keyed by its URL. The spans point into `held`,
  // which outlives the call.
  Result<ReleaseFacts> inspect(const Release& release, const std::map<std::string, std::string>& held,
                               std::optional<Locale> instead = std::nullopt) {
    DownloadedFiles downloads;
    for (const auto& [url, bytes] : held) {
      downloads.emplace(url, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    Mod mod = make_mod("m", "M");
    mod.releases = {release};
    return inspect_release_archives(client_.root(), mod, release, downloads, instead, work_, cache_.root());
  }

  // A work folder that was never created also counts as empty.
  bool work_is_empty() const { return !fs::exists(work_) || fs::is_empty(work_); }

  ClientTree client_;
  ClientTree cache_;
  ClientTree scratch_holder_;
  fs::path scratch_ = scratch_holder_.root();
  fs::path work_ = scratch_holder_ / "work";
  int zips_ = 0;
};

TEST_F(ReleaseFactsTest, ZipBareAndPerLanguageDownloadsGiveTheDirectFacts) {
  const std::string z = make_mpq("z.MPQ", {"Interface/Icons/a.blp", "Sound/b.wav"});
  const std::string y = make_mpq("y.MPQ", {"Creature/c.m2"});
  const std::string zd = sha256_hex(z), yd = sha256_hex(y);

  Release zipped = make_release("1", "https://d/r.zip");
  // readme.txt is not an archive, so it adds no facts.
  zipped.files = {{"Data/patch-Z.MPQ", zd}, {"Data/patch-Y.mpq", yd}, {"readme.txt", sha256_hex("r")}};
  // With inside set to Data, paths are looked up under the zip's Data folder. patch-Y is found at
  // Data/Data/patch-Y.mpq, and patch-Z is found through its `from` name x/patch.MPQ.
  zipped.inside = "Data";
  zipped.from["Data/patch-Z.MPQ"] = "x/patch.MPQ";
  const std::string zip = make_zip({{"Data/x/patch.MPQ", z}, {"Data/Data/patch-Y.mpq", y}, {"Data/readme.txt", "r"}});
  auto facts = inspect(zipped, {{"https://d/r.zip", zip}});
  ASSERT_TRUE(facts) << core_error_display(facts.error());
  // Facts are keyed by digest and equal those of inspecting each archive directly, and the work
  // folder is emptied afterwards.
  EXPECT_EQ(*facts, (ReleaseFacts{{yd, direct_facts(y)}, {zd, direct_facts(z)}}));
  EXPECT_TRUE(work_is_empty());

  Release bare = make_release("1", "https://d/patch.MPQ", {{"Data/patch-Z.MPQ", zd}});
  // The cache is cleared so the bare download is inspected afresh. Here the URL itself is the
  // archive.
  fs::remove_all(cache_.root() / "releases");
  auto plain = inspect(bare, {{"https://d/patch.MPQ", z}});
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, (ReleaseFacts{{zd, direct_facts(z)}}));

  // enGB is served by the enUS download, which names its files in enUS.
  Release languages = make_release("1", "https://d/{locale}.zip");
  languages.languages[Locale::enUS] = {{"Data/{locale}/patch-{locale}-9.MPQ", yd}};
  fs::remove_all(cache_.root() / "releases");
  const std::string en = make_zip({{"Data/enUS/patch-enUS-9.MPQ", y}});
  // enGB is missing from the release, so only the enUS zip is supplied. The result has a single
  // entry because both languages map to the same digest.
  auto instead = inspect(languages, {{"https://d/enUS.zip", en}}, Locale::enUS);
  ASSERT_TRUE(instead) << core_error_display(instead.error());
  EXPECT_EQ(*instead, (ReleaseFacts{{yd, direct_facts(y)}}));
  EXPECT_TRUE(work_is_empty());
}

TEST_F(ReleaseFactsTest, DigestsCacheAndFailures) {
  const std::string z = make_mpq("z.MPQ", {"Sound/b.wav"});
  const std::string zd = sha256_hex(z);
  std::string upper = zd;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A cache record for the digest exists, yet a digest in capitals never matches.
  patches::write_cache_file(*patches::release_cache_path(cache_.root(), zd), patches::Release{1, zd, {}});
  auto wrong = inspect(make_release("1", "u", {{"Data/patch-Z.MPQ", upper}}), {{"u", z}});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind, ErrorKind::Checksum);
  EXPECT_EQ(wrong.error().text, "Data/patch-Z.MPQ");

  // The cache answers: no archive is read (the cached record says so).
  mpq::Facts marked;
  marked.problems = {"from the cache"};
  patches::write_cache_file(*patches::release_cache_path(cache_.root(), zd), patches::Release{1, zd, marked});
  auto cached = inspect(make_release("1", "u", {{"Data/patch-Z.MPQ", zd}}), {{"u", z}});
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->at(zd), marked);

  // A broken archive gives its one problem, and is cached that way.
  const std::string broken = "MPQ\x1A not really";
  const std::string bd = sha256_hex(broken);
  // Two paths with the same digest produce one entry. The problem names the first path, and that
  // result is written to the cache.
  auto once = inspect(make_release("1", "u", {{"Data/patch-B.MPQ", bd}, {"Data/patch-C.MPQ", bd}}), {{"u", broken}});
  ASSERT_TRUE(once);
  ASSERT_EQ(once->size(), 1u);
  ASSERT_EQ(once->at(bd).problems.size(), 1u);
  EXPECT_TRUE(once->at(bd).problems[0].starts_with("can't be read: Data/patch-B.MPQ: ")) << once->at(bd).problems[0];
  EXPECT_EQ(patches::read_cached_release(cache_.root(), bd), once->at(bd));

  // The helper gives "(facts)" on success, or else the error kind's number followed by its display
  // text. It also checks that the work folder is left empty after each call.
  const auto failure = [&](const Release& release, const std::map<std::string, std::string>& held) {
    auto r = inspect(release, held);
    EXPECT_TRUE(work_is_empty());
    return r ? std::string("(facts)") : fmt::format("{} {}", static_cast<int>(r.error().kind), core_error_display(r.error()));
  };
  Release zipped = make_release("1", "https://d/r.zip", {{"Data/patch-Z.MPQ", zd}});
  zipped.inside = "Data";
  zipped.from["Data/patch-Z.MPQ"] = "x/patch.MPQ";
  const std::string zip = make_zip({{"other.txt", "o"}});
  // The error names the `from` path that is missing from the zip. A download that was not supplied
  // gives Undownloaded, and a broken zip gives Zip.
  EXPECT_EQ(failure(zipped, {{"https://d/r.zip", zip}}),
            fmt::format("{} x/patch.MPQ is missing from the download", static_cast<int>(ErrorKind::NotInRelease)));
  EXPECT_EQ(failure(zipped, {}),
            fmt::format("{} https://d/r.zip wasn't downloaded", static_cast<int>(ErrorKind::Undownloaded)));
  EXPECT_EQ(failure(zipped, {{"https://d/r.zip", std::string("PK\x03\x04 broken", 11)}}).substr(0, 2),
            fmt::format("{} ", static_cast<int>(ErrorKind::Zip)));

  // No archive among the files: nothing is looked at, not even the downloads.
  work_ = scratch_ / "untouched";
  EXPECT_EQ(failure(make_release("1", "u", {{".mpq", zd}, {"a.dll", zd}}), {}), "(facts)");
  EXPECT_FALSE(fs::exists(work_));
}

}  // namespace
}  // namespace tarnwick::core::mods
