// Release downloads and kept copies: progress by the 64 KiB rule, GitHub
// redirects, failures, copies read back, their names and their clean-up.
#include <gtest/gtest.h>

#include "src/mods/release_downloads.h"
#include "tests/app/log_capture.h"
#include "tests/net/mod_jobs_support.h"

namespace mod_jobs_tests {
namespace {

// A body handed over in pieces of the given sizes.
BodyPieces pieces(std::vector<std::size_t> sizes) {
  // Calls `take` once per size with that many 'b' bytes, in order; a false return stops the body
  // at once with the error "stopped", and an empty list simply succeeds.
  return [sizes = std::move(sizes)](const std::function<bool(std::string_view)>& take)
             -> std::expected<void, std::string> {
    for (const auto n : sizes) {
      if (!take(std::string(n, 'b'))) return std::unexpected(std::string("stopped"));
    }
    return {};
  };
}

TEST(ModDownloads, ProgressComesAtTheStartAndEvery64KiB) {
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;
    std::optional<std::uint64_t> total;
    std::vector<std::uint64_t> told;
  };
  // The expected counts fit a report of 0 at the start, then one whenever a piece takes the count
  // 65,536 bytes or more past the last report. So 1,000-byte pieces report at 66,000, then at
  // 132,000 if enough arrive, and 100,000 bytes in such pieces never report their end, while one
  // 100,000-byte piece does. With no pieces only the start is told.
  const std::vector<Case> cases{
      {"one piece", {100'000}, 100'000, {0, 100'000}},
      {"1,000-byte pieces", std::vector<std::size_t>(100, 1'000), 100'000, {0, 66'000}},
      {"no length", std::vector<std::size_t>(150, 1'000), std::nullopt, {0, 66'000, 132'000}},
      {"empty", {}, 0, {0}},
  };
  for (const auto& c : cases) {
    Steps steps;
    auto body = read_release_body(pieces(c.sizes), c.total, steps.sender());
    ASSERT_TRUE(body) << c.name;
    std::uint64_t length = 0;
    for (auto n : c.sizes) length += n;
    EXPECT_EQ((*body)->size(), length) << c.name;
    EXPECT_EQ(steps.received(), c.told) << c.name;
    // Every step must be Downloading, since std::get throws on any other kind, and each carries
    // the total as given, nullopt included.
    for (const auto& s : steps.items) EXPECT_EQ(std::get<mod_step::Downloading>(s).total, c.total) << c.name;
  }
}

// The github.com address is answered with a redirect to /release/hd.zip on another host, both
// served by the loopback server; the tokened pass adds GitHub credentials with a client that does
// not follow redirects.
TEST(ModDownloads, GitHubRedirectsWithAndWithoutAToken) {
  ReleaseServer server;
  for (bool token : {false, true}) {
    Steps steps;
    auto body = download_release_file(ReleaseServer::RELEASE, server.access(token), steps.sender());
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>((*body)->data()), (*body)->size()), server.zip);
    // The first step comes before any byte, with the zip's full length as its total.
    ASSERT_FALSE(steps.items.empty());
    EXPECT_EQ(std::get<mod_step::Downloading>(steps.items.front()),
              (mod_step::Downloading{0, server.zip.size()}));
  }
  // One request per pass, so both passes end at the same file.
  EXPECT_EQ(server.hit("/release/hd.zip"), 2);
}

TEST(ModDownloads, AFailedDownloadEndsTheFetch) {
  ReleaseServer server;
  const std::string base = server.tls.base();
  Steps steps;
  // The second address answers 404, so the fetch fails there and its error carries the status.
  auto fetched = fetch_release_files({base + "/file/10", base + "/missing", base + "/file/20"}, {}, std::nullopt, "hd",
                                     "1.0", server.access(), steps.sender());
  ASSERT_FALSE(fetched);
  EXPECT_NE(fetched.error().find("404"), std::string::npos) << fetched.error();
  // /file/20 is never requested: files after a failure are not fetched.
  EXPECT_EQ(server.hit("/file/20"), 0);
}

TEST(ModDownloads, TheCapOnMemoryFailsALargerDownload) {
  ReleaseServer server;
  auto access = server.access();
  // /file/1000 serves 1,000 bytes plus its path, well over this 100-byte cap.
  access.max_body = 100;
  Steps steps;
  auto body = download_release_file(server.tls.base() + "/file/1000", access, steps.sender());
  ASSERT_FALSE(body);
  EXPECT_NE(body.error().find("too large"), std::string::npos) << body.error();
}

TEST(ModDownloads, KnownThenKeptThenDownloaded) {
  ReleaseServer server;
  tests::TempDir kept;
  const std::string base = server.tls.base();
  const std::vector<std::string> addresses{base + "/file/1", base + "/file/2", base + "/file/3"};

  Steps first;
  auto fetched = fetch_release_files(addresses, {}, kept.path, "hd", "1.0", server.access(), first.sender());
  ASSERT_TRUE(fetched) << fetched.error();
  EXPECT_TRUE(fetched->as_kept.empty());
  // The first fetch finds nothing kept; keeping then writes all three files and returns their
  // addresses.
  EXPECT_EQ(keep_release_files(addresses, fetched->files, kept.path, "hd", "1.0"), addresses);

  // The second copy goes missing; the first is held in memory.
  fs::remove(download_file_name(kept.path, "hd", "1.0", addresses[1]));
  // The first file comes from memory; the "unused" entry, null and not among the addresses, must
  // not reach the result.
  ReleaseFiles known{{addresses[0], fetched->files.at(addresses[0])}, {"unused", nullptr}};
  tests::LogCapture log("trace");
  Steps second;
  auto again = fetch_release_files(addresses, known, kept.path, "hd", "1.0", server.access(), second.sender());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->as_kept, std::vector<std::string>{addresses[2]});
  EXPECT_EQ(again->files.size(), 3u);
  EXPECT_FALSE(again->files.contains("unused"));
  // After the second fetch: file 1 gains no hit (from memory), file 2 one more (its copy was
  // removed), file 3 none (read back, listed in as_kept and logged once).
  EXPECT_EQ(server.hit("/file/1"), 1);
  EXPECT_EQ(server.hit("/file/2"), 2);
  EXPECT_EQ(server.hit("/file/3"), 1);
  EXPECT_EQ(log.count(addresses[2] + ": as kept"), 1u);

  // Without a kept-copies folder, everything is downloaded.
  Steps third;
  // With no folder given, file 3 is downloaded a second time.
  auto plain = fetch_release_files(addresses, {}, std::nullopt, "hd", "1.0", server.access(), third.sender());
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->as_kept.empty());
  EXPECT_EQ(server.hit("/file/3"), 2);
}

TEST(ModDownloads, KeptCopyNames) {
  const fs::path kept = "/k";
  // Traced: "2.1 beta" becomes "2.1_beta"; the "#top" fragment is dropped and ' ', '(' and ')'
  // each become '_' while '+' and '.' stay, giving "Big+Mod__eu_.zip".
  EXPECT_EQ(download_file_name(kept, "big-mod", "2.1 beta", "https://h/dl/Big+Mod (eu).zip#top"),
            kept / "big-mod" / "2.1_beta-Big+Mod__eu_.zip");
  // An address whose last path segment is empty falls back to "download".
  EXPECT_EQ(download_file_name(kept, "big-mod", "2.1 beta", "https://h/files/?id=7"),
            kept / "big-mod" / "2.1_beta-download");
  // The leading dot of a hidden name is dropped.
  EXPECT_EQ(download_file_name(kept, "big-mod", "2.1 beta", "https://h/.hidden.zip"),
            kept / "big-mod" / "2.1_beta-hidden.zip");
  // Each of the three characters, both accented letters and the slash, becomes one '_'.
  EXPECT_EQ(safe_file_name("é/ü"), "___");
}

TEST(ModDownloads, KeepingAVersionCleansTheOthers) {
  tests::TempDir kept;
  const auto folder = kept.path / "hd";
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  auto keep = [&](const std::string& version, const std::string& name) {
    // Each keep writes the bytes and removes the folder's other files whose names do not start
    // with the version plus "-"; folders are left alone.
    keep_release_file(folder / (version + "-" + name), bytes, version);
  };
  auto names = [&] {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
  };
  keep("1.0", "a.zip");
  tests::spit(folder / "1.0-b.zip.partial", "left over");
  fs::create_directories(folder / "a-folder");
  keep("1.2-beta", "a.zip");
  // Keeping 1.2-beta removed the 1.0 copy and the 1.0 .partial leftover.
  EXPECT_EQ(names(), (std::set<std::string>{"1.2-beta-a.zip", "a-folder"}));
  keep("1.2", "a.zip");
  // 1.2-beta's copies begin with "1.2-" and stay.
  EXPECT_EQ(names(), (std::set<std::string>{"1.2-a.zip", "1.2-beta-a.zip", "a-folder"}));
  keep("1.2-beta", "b.zip");
  // Keeping 1.2-beta again removes 1.2-a.zip, which lacks the "1.2-beta-" start.
  EXPECT_EQ(names(), (std::set<std::string>{"1.2-beta-a.zip", "1.2-beta-b.zip", "a-folder"}));
  EXPECT_EQ(tests::slurp(folder / "1.2-beta-b.zip"), std::string("\1\2\3"));
}

TEST(ModDownloads, AKeepThatCannotWriteIsLoggedOnce) {
  tests::TempDir kept;
  // A plain file named hd stands where the mod's folder must be made, so the keep cannot write.
  tests::spit(kept.path / "hd", "a file where the folder should be");
  tests::LogCapture log("trace");
  const auto path = kept.path / "hd" / "1.0-a.zip";
  keep_release_file(path, std::vector<std::uint8_t>{1}, "1.0");
  const auto lines = log.all();
  const auto warned = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Could not keep "); });
  // The failure is logged exactly once, nothing is thrown, and the blocking file keeps its
  // content.
  EXPECT_EQ(warned, 1);
  EXPECT_EQ(tests::slurp(kept.path / "hd"), "a file where the folder should be");
}

}  // namespace
}  // namespace mod_jobs_tests
