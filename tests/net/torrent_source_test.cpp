// Torrent sources: telling them apart, and fetching a file, an address on a
// loopback HTTP server, and a magnet link from a loopback seeder.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "core/torrent/listing.h"
#include "src/i18n.h"
#include "src/torrent/library.h"
#include "src/torrent/source.h"
#include "tests/net/env.h"
#include "tests/net/server.h"
#include "tests/net/torrent_support.h"

namespace {

using namespace std::chrono_literals;
using namespace tarnwick::torrent_source;
using tarnwick::TorrentSource;

TEST(ParseTorrentSource, TellsTheKindsApart) {
  const struct {
    std::string text;
    TorrentSource want;
  } cases[] = {
      {"", File{}},
      {" \t\n ", File{}},
      {"\u00A0\u3000", File{}},
      {"magnet:", Magnet{"magnet:"}},
      {"  magnet:?xt=urn:btih:ab cd  \n", Magnet{"magnet:?xt=urn:btih:ab cd"}},
      {"http://host/c.torrent", Url{"http://host/c.torrent"}},
      {"\u2003https://host/c.torrent ", Url{"https://host/c.torrent"}},
      {"file://", File{}},
      {"file:///home/u/c%20d.torrent", File{"/home/u/c%20d.torrent"}},
      {"file://rel\\x.torrent", File{"rel\\x.torrent"}},
      {"HTTP://host/c.torrent", File{"HTTP://host/c.torrent"}},
      {"Magnet:?xt=1", File{"Magnet:?xt=1"}},
      {"FILE:///x", File{"FILE:///x"}},
      {"ftp://host/x", File{"ftp://host/x"}},
      {" /tmp/c.torrent ", File{"/tmp/c.torrent"}},
  };
  // Besides the direct parse, each expected source is turned back into text and parsed again, so
  // torrent_source_text and parse_torrent_source must round-trip every kind, the default File
  // included.
  for (const auto& c : cases) {
    EXPECT_EQ(tarnwick::parse_torrent_source(c.text), c.want) << c.text;
    EXPECT_EQ(tarnwick::parse_torrent_source(tarnwick::torrent_source_text(c.want)), c.want) << c.text;
  }
}

// Copies the bytes into a string so comparisons and failure messages show readable text.
std::string bytes_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A local file is read whole even though the client slot holds only an error, so reading a file
// needs no web client.
TEST(FetchTorrentFile, FromAFile) {
  tests::TempFolder folder;
  std::ofstream(folder.path / "c.torrent", std::ios::binary) << "d4:infoe";
  auto engine = tarnwick::TorrentEngine{};
  auto got = tarnwick::fetch_torrent_file({}, std::unexpected("no client"), File{folder.path / "c.torrent"}, engine);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(bytes_text(got->bytes), "d4:infoe");
  ASSERT_TRUE(got->engine);
  // stuck is a shared pointer, so this compares identity: the very engine passed in comes back,
  // not a fresh one.
  EXPECT_EQ(got->engine->stuck, engine.stuck);  // handed back unchanged
  auto missing = tarnwick::fetch_torrent_file({}, std::unexpected("no client"), File{folder.path / "gone"}, {});
  // A missing file's error is its path followed by the system's error text.
  EXPECT_EQ(missing.error(), (folder.path / "gone").string() + ": No such file or directory");
}

// The size cap is checked when the body length is known up front and when it only shows while
// streaming, then for an HTTP error and for a missing client.
TEST(FetchTorrentFile, FromAnAddress) {
  constexpr std::size_t limit = tarnwick::MAX_TORRENT_BYTES;
  tests::TestServer server(false);
  std::atomic<std::size_t> streamed{0};
  auto& s = server.server();
  s.Get("/exact", [](const httplib::Request&, httplib::Response& res) {
    // A body of exactly MAX_TORRENT_BYTES must be accepted.
    res.set_content(std::string(limit, 'e'), "application/x-bittorrent");
  });
  s.Get("/declared-over", [](const httplib::Request&, httplib::Response& res) {
    // One byte over, sent with set_content, so the length is known before any body arrives.
    res.set_content(std::string(limit + 1, 'o'), "application/x-bittorrent");
  });
  s.Get("/streamed-over", [&streamed](const httplib::Request&, httplib::Response& res) {
    // A chunked body has no declared length, so the cap can only be found by counting. The loop
    // sends 1 MiB blocks until at least limit bytes have gone, then one more byte, so the body
    // always exceeds the limit. A false write means the connection can take no more, and the
    // provider then stops early.
    res.set_chunked_content_provider("application/x-bittorrent", [&streamed](std::size_t, httplib::DataSink& sink) {
      const std::string block(1 << 20, 's');
      for (std::size_t sent = 0; sent < limit; sent += block.size()) {
        if (!sink.write(block.data(), block.size())) return false;
        streamed += block.size();
      }
      sink.write("!", 1);
      sink.done();
      return true;
    });
  });
  s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  server.start();
  auto client = tarnwick::net::build_http_client(tarnwick::net::http_client_builder());
  ASSERT_TRUE(client);
  const tarnwick::TorrentWebClient web = *client;
  const auto url = [&](std::string_view path) { return server.base() + std::string(path); };
  // Builds the translated oversize message naming the URL, the text both over-limit fetches must
  // return.
  const auto too_big = [](const std::string& u) {
    return tarnwick::message_text_with("torrent-too-big", {{"url", tarnwick::MessageValue(u)}});
  };

  auto exact = tarnwick::fetch_torrent_file({}, web, Url{url("/exact")}, {});
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->bytes.size(), limit);
  EXPECT_EQ(tarnwick::fetch_torrent_file({}, web, Url{url("/declared-over")}, {}).error(), too_big(url("/declared-over")));
  EXPECT_EQ(tarnwick::fetch_torrent_file({}, web, Url{url("/streamed-over")}, {}).error(), too_big(url("/streamed-over")));
  auto missing = tarnwick::fetch_torrent_file({}, web, Url{url("/missing")}, {});
  ASSERT_FALSE(missing);
  // Only the status text is looked for inside the error, whatever else it holds.
  EXPECT_NE(missing.error().find("404 Not Found"), std::string::npos) << missing.error();
  // Without a client its own text comes back, whatever else is given.
  auto engine = tarnwick::TorrentEngine{};
  // Even with a peer and an engine given, an errored client slot's own text is the entire error
  // for an address.
  EXPECT_EQ(tarnwick::fetch_torrent_file({{"127.0.0.1", 1}}, std::unexpected("no web today"), Url{url("/exact")}, engine)
                .error(),
            "no web today");
}

// Each test runs with TARNWICK_TORRENT_LOCAL set to 1, the variable under which sessions get the
// loopback settings that the seeder uses too.
class MagnetTest : public ::testing::Test {
 protected:
  void SetUp() override { env.set("TARNWICK_TORRENT_LOCAL", "1"); }
  tests::EnvGuard env;
};

TEST_F(MagnetTest, MetadataFromTheSeederWithTheMagnetsTrackersAndNothingKept) {
  tests::Seeder seeder;
  const auto hash = seeder.info_hash();
  // The tracker is percent-encoded in the link, and the listing below must hold it decoded.
  const std::string magnet = "magnet:?xt=urn:btih:" + hash + "&dn=Client&tr=http%3A%2F%2F127.0.0.1%3A9%2Fannounce";
  // A stuck handle is dropped for a new engine, which the result carries.
  tarnwick::TorrentEngine stuck;
  // Setting the shared flag marks this engine stuck, so the fetch must replace it rather than use
  // it.
  stuck.stuck = std::make_shared<std::atomic<bool>>(true);
  auto got = tarnwick::fetch_torrent_file({seeder.peer()}, std::unexpected("no client"), Magnet{magnet}, stuck);
  ASSERT_TRUE(got) << got.error();
  const auto listing = tarnwick::core::read_torrent_listing(std::span<const std::uint8_t>(got->bytes));
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->info_hash, hash);
  EXPECT_EQ(listing->trackers, std::vector<std::string>{"http://127.0.0.1:9/announce"});
  ASSERT_TRUE(got->engine && got->engine->session);
  // A different flag pointer shows the result carries a new engine.
  EXPECT_NE(got->engine->stuck, stuck.stuck);
  // After the metadata has been fetched, the session holds no torrents.
  EXPECT_FALSE(got->engine->session->session->get_torrents().size());

  // The same engine again; a torrent the session holds is not listed.
  tests::TempFolder target;
  tarnwick::TorrentAddOptions options;
  options.only_files = std::vector<std::size_t>{};
  options.output_folder = target.path.string();
  // The seeder's own torrent is added to the returned engine's session, with an empty file
  // selection and a temporary output folder.
  ASSERT_TRUE(tarnwick::add_torrent_to_session(got->engine->session, seeder.bytes(), options));
  // Fetching the same magnet again on that engine must fail with torrent-not-listed instead of
  // fetching metadata.
  auto again = tarnwick::fetch_torrent_file({seeder.peer()}, std::unexpected(""), Magnet{magnet}, got->engine);
  EXPECT_EQ(again.error(), tarnwick::message_text("torrent-not-listed"));
}

TEST_F(MagnetTest, NobodySharingItAndABadLink) {
  tarnwick::EngineLimits limits;
  limits.nobody = 1s;
  const std::string magnet = "magnet:?xt=urn:btih:" + std::string(40, 'a');
  // No peers, no engine and a one-second nobody limit: a fresh session finds nobody sharing this
  // hash and reports torrent-nobody.
  auto got = tarnwick::fetch_torrent_file({}, std::unexpected(""), Magnet{magnet}, std::nullopt, limits);
  EXPECT_EQ(got.error(), tarnwick::message_text("torrent-nobody"));
  auto bad = tarnwick::fetch_torrent_file({}, std::unexpected(""), Magnet{"magnet:"}, std::nullopt, limits);
  ASSERT_FALSE(bad);
  // A bare "magnet:" with no hash only has to fail with some text.
  EXPECT_FALSE(bad.error().empty());
}

TEST_F(MagnetTest, AStuckMetadataWaitMarksTheEngine) {
  tarnwick::EngineLimits limits;
  limits.nobody = 2s;
  limits.metadata = 100ms;
  // The metadata limit is shorter than the nobody limit, so the metadata wait times out first.
  auto engine = tarnwick::start_torrent_session(limits);
  ASSERT_TRUE(engine);
  const std::string magnet = "magnet:?xt=urn:btih:" + std::string(40, 'b');
  auto got = tarnwick::fetch_torrent_file({}, std::unexpected(""), Magnet{magnet}, *engine, limits);
  EXPECT_EQ(got.error(), tarnwick::message_text("torrent-stuck"));
  // The flag set during the failed fetch is visible through the caller's handle because the
  // pointer is shared.
  EXPECT_TRUE(engine->stuck->load());
  // The next fetch with that handle starts a new engine instead of failing at once.
  limits.metadata = 5s;
  limits.nobody = 200ms;
  auto next = tarnwick::fetch_torrent_file({}, std::unexpected(""), Magnet{magnet}, *engine, limits);
  EXPECT_EQ(next.error(), tarnwick::message_text("torrent-nobody"));
}

}  // namespace
