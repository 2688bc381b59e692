// Client downloads, checks and repairs end to end on loopback: the real job
// start and download handler on the real runtime, a libtorrent session
// seeding fixture clients, and .torrent files served by cpp-httplib.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "core/clients/marker.h"
#include "src/app/jobs.h"
#include "src/download/files.h"
#include "src/download/handler.h"
#include "src/download/kept.h"
#include "src/download/setup.h"
#include "src/i18n.h"
#include "tests/app/app_harness.h"
#include "tests/net/env.h"
#include "tests/net/server.h"
#include "tests/net/torrent_support.h"

namespace {

using namespace app_tests;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarnwick::core::Locale;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void spit(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}
void flip_byte(const fs::path& p, std::size_t at) {
  std::string bytes = slurp(p);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  spit(p, bytes);
}

std::set<std::string> files_below(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) out.insert(fs::relative(it->path(), folder).generic_string());
  }
  return out;
}

// A fixture client seeded on loopback, with its .torrent served over http.
struct Rig {
  tests::EnvGuard env;
  tests::TempFolder root;
  std::string torrent;
  std::unique_ptr<lt::session> session;
  lt::torrent_handle handle;
  tests::TestServer server{false};
  std::mutex served_mutex;
  std::string served;  // what /client.torrent answers
  Harness h;

  explicit Rig(tarnwick::core::testing::FixtureClientOptions options = {{Locale::deDE, Locale::enUS}},
               std::optional<tarnwick::core::Version> version = std::nullopt) {
    env.set("TARNWICK_TORRENT_LOCAL", "1");
    tarnwick::core::testing::make_fixture_client(root.path / "Client", options);
    if (version) {
      tarnwick::core::testing::ExeSpec exe;
      exe.version = *version;
      tarnwick::core::testing::build_exe(root.path / "Client" / "Wow.exe", exe);
    }
    torrent = tarnwick::core::testing::make_torrent(root.path / "Client");
    served = torrent;
    session = std::make_unique<lt::session>(lt::session_params(tests::loopback_pack()));
    lt::add_torrent_params atp;
    atp.ti = std::make_shared<lt::torrent_info>(lt::span<const char>(torrent.data(), static_cast<long>(torrent.size())),
                                                lt::from_span);
    atp.save_path = root.path.string();
    atp.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
    handle = session->add_torrent(std::move(atp));
    EXPECT_TRUE(tests::eventually([&] { return handle.status().is_seeding; }));
    server.server().Get("/client.torrent", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(served_mutex);
      res.set_content(served, "application/x-bittorrent");
    });
    server.start();
    h.app.web_client = tarnwick::net::build_http_client(tarnwick::net::http_client_builder()).value();
    h.app.download.peers = {{"127.0.0.1", session->listen_port()}};
    h.app.download.kept_folder = h.dir.path / "kept";
  }
  ~Rig() { h.app.download.engine.reset(); }

  std::string url() const { return server.base() + "/client.torrent"; }
  std::string info_hash() const { return tarnwick::core::read_torrent_listing(torrent)->info_hash; }
  std::int64_t uploaded() const { return handle.status().total_payload_upload; }

  void start(DownloadJob job) {
    h.run(lift<msg::Download, Message>(
        start_download_job(h.app.download, std::move(job), h.app.config, h.app.web_client)));
  }
  // Feeds back results and ticks until `done` holds.
  bool until(const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      h.settle(60ms);
      if (done()) return true;
      if (h.app.download.download && phase_in(h.app.download.download->phase, ACTIVE_PHASES)) {
        h.send(msg::Download{download_msg::Tick{}});
      }
    }
    return true;
  }
  template <class P>
  bool until_phase(std::chrono::seconds limit = 60s) {
    return until([&] { return h.app.download.download && std::holds_alternative<P>(h.app.download.download->phase); },
                 limit);
  }
  std::string failure() const {
    if (!h.app.download.download) return "no record";
    if (auto* f = std::get_if<phase::Failed>(&h.app.download.download->phase)) return f->text;
    return "phase " + std::to_string(h.app.download.download->phase.index());
  }
  void send(DownloadMessage m) { h.send(msg::Download{std::move(m)}); }
};

TEST(ClientDownload, NewClientFromAnAddressOfferedThenDownloadedInItsLanguageAndIntact) {
  Rig rig;
  const fs::path dest = rig.h.dir.path / "Games";
  rig.start(download_job::New{dest, tarnwick::torrent_source::Url{rig.url()}});
  ASSERT_TRUE(rig.until_phase<phase::Ready>()) << rig.failure();
  // Only Wow.exe arrived before the offer (besides the engine's own part file).
  const fs::path staging = dest / ".download" / rig.info_hash();
  std::set<std::string> staged;
  for (const auto& f : files_below(staging)) {
    if (!fs::path(f).filename().string().ends_with(".parts")) staged.insert(f);
  }
  EXPECT_EQ(staged, (std::set<std::string>{"Client/Wow.exe"}));
  const auto& ready = std::get<phase::Ready>(rig.h.app.download.download->phase);
  EXPECT_EQ(tarnwick::core::version_text(ready.offer.version), "3.3.5.12340");
  EXPECT_EQ(ready.locales, (std::vector<Locale>{Locale::deDE, Locale::enUS}));
  EXPECT_TRUE(ready.chosen.empty());
  rig.send(download_msg::StartDownload{});  // two offered, none chosen: nothing
  EXPECT_TRUE(std::holds_alternative<phase::Ready>(rig.h.app.download.download->phase));
  rig.send(download_msg::ToggleLanguage{true, Locale::koKR});  // not offered
  rig.send(download_msg::ToggleLanguage{true, Locale::enUS});
  rig.send(download_msg::StartDownload{});
  // The unfinished download is recorded before any further byte.
  ASSERT_EQ(rig.h.app.config.downloads.size(), 1u);
  EXPECT_EQ(rig.h.app.config.downloads[0].languages, (std::vector<Locale>{Locale::enUS}));
  EXPECT_EQ(rig.h.app.config.downloads[0].source, rig.url());
  EXPECT_TRUE(rig.h.app.config.downloads[0].made);
  EXPECT_TRUE(fs::exists(rig.h.app.download.kept_folder / (rig.info_hash() + ".torrent")) ||
              std::holds_alternative<phase::Connecting>(rig.h.app.download.download->phase));

  ASSERT_TRUE(rig.until([&] { return !rig.h.app.download.download; })) << rig.failure();
  EXPECT_EQ(rig.h.app.notice, "Downloaded Client: it is ready to play.");
  EXPECT_TRUE(rig.h.app.config.downloads.empty());
  const fs::path client = dest / "Client";
  EXPECT_FALSE(fs::exists(client / "Data" / "deDE"));
  EXPECT_EQ(slurp(client / "Data/enUS/locale-enUS.MPQ"), slurp(rig.root.path / "Client/Data/enUS/locale-enUS.MPQ"));
  EXPECT_FALSE(fs::exists(dest / ".download"));
  const auto marker = tarnwick::core::read_client_marker(client);
  ASSERT_TRUE(marker.torrent);
  EXPECT_EQ(marker.torrent->info_hash, rig.info_hash());
  EXPECT_EQ(marker.torrent->client, "Client/");
  ASSERT_TRUE(marker.verified);
  EXPECT_TRUE(marker.verified->files.contains("Client/Wow.exe"));
  EXPECT_EQ(rig.h.app.config.torrents.size(), 1u);

  // A check of the new client finds it intact.
  rig.start(download_job::Check{fs::canonical(client), {}});
  ASSERT_TRUE(rig.until_phase<phase::Intact>()) << rig.failure();
  EXPECT_EQ(std::get<phase::Intact>(rig.h.app.download.download->phase).check.missing.size(), 0u);
}

TEST(ClientDownload, AnUnsupportedWowExeIsRefusedAtTheOffer) {
  Rig rig({{Locale::enUS}}, tarnwick::core::Version{3, 0, 9, 9551});
  const fs::path dest = rig.h.dir.path / "Old";
  rig.start(download_job::New{dest, tarnwick::torrent_source::Url{rig.url()}});
  ASSERT_TRUE(rig.until_phase<phase::Failed>());
  EXPECT_TRUE(rig.failure().starts_with("This is not a client the launcher supports: ")) << rig.failure();
  EXPECT_NE(rig.failure().find("3.0.9"), std::string::npos) << rig.failure();
  // Failing the first stage leaves nothing of the new client behind.
  EXPECT_TRUE(tests::eventually([&] { return !fs::exists(dest); }, 10s));
}

TEST(ClientDownload, DamagedFilesAreRepairedFetchingLittleMoreThanTheBadPieces) {
  Rig rig({{Locale::deDE, Locale::enUS}});
  // The installed client: a copy of the seeded one, tied to its torrent.
  const fs::path games = rig.h.dir.path / "Games";
  fs::create_directories(games);
  fs::copy(rig.root.path / "Client", games / "Client", fs::copy_options::recursive);
  const fs::path client = games / "Client";
  rig.h.app.config.installations.push_back(client);
  rig.h.app.config.torrents[client] =
      tarnwick::core::ClientTorrent{"Client", rig.info_hash(), rig.url(), games, {}, false};
  // The player's own files and a file not from the torrent.
  spit(client / "WTF/Config.wtf", "SET locale \"deDE\"\r\nSET realmName \"Mine\"\r\n");
  spit(client / "Data/enUS/realmlist.wtf", "set realmlist my.server\r\n");
  spit(client / "Interface/AddOns/Mine/Mine.toc", "## Title: Mine\n");
  spit(client / "notes.txt", "mine");
  const std::vector<std::string> own = {"WTF/Config.wtf", "Data/enUS/realmlist.wtf", "Interface/AddOns/Mine/Mine.toc",
                                        "notes.txt"};
  std::map<std::string, std::string> before;
  for (const auto& f : own) before[f] = slurp(client / f);
  // Two files with a byte flipped in a piece of their own, one deleted.
  flip_byte(client / "Data/common.MPQ", 40000);
  flip_byte(client / "Data/deDE/locale-deDE.MPQ", 30000);
  fs::remove(client / "Scan.dll");

  rig.start(download_job::Check{client, {}});
  ASSERT_TRUE(rig.until_phase<phase::Damaged>()) << rig.failure();
  const auto check = std::get<phase::Damaged>(rig.h.app.download.download->phase).check;
  EXPECT_EQ(check.missing.size(), 1u);
  EXPECT_EQ(check.different.size(), 2u);
  EXPECT_EQ(check.unexpected, (std::vector<std::string>{"notes.txt"}));
  ASSERT_TRUE(rig.h.app.download.client_checks.contains(client));

  const auto uploaded_before = rig.uploaded();
  rig.send(download_msg::Repair{});
  ASSERT_TRUE(rig.until([&] { return !rig.h.app.download.download; })) << rig.failure();
  EXPECT_EQ(rig.h.app.notice, "Repaired Client: 3 files downloaded.");
  EXPECT_TRUE(std::holds_alternative<client_check::Repaired>(rig.h.app.download.client_checks.at(client)));
  // The deleted file (9000 bytes, at most two pieces) and one piece of each
  // damaged file; two pieces of slack.
  EXPECT_TRUE(tests::eventually([&] { return rig.uploaded() > uploaded_before; }, 5s));
  EXPECT_LE(rig.uploaded() - uploaded_before, 6 * 16384);
  for (const auto& f : own) EXPECT_EQ(slurp(client / f), before[f]) << f;
  EXPECT_EQ(slurp(client / "Scan.dll"), slurp(rig.root.path / "Client/Scan.dll"));
  EXPECT_FALSE(fs::exists(games / ".download"));

  rig.start(download_job::Check{client, {}});
  ASSERT_TRUE(rig.until_phase<phase::Intact>()) << rig.failure();
  for (const auto& f : own) EXPECT_EQ(slurp(client / f), before[f]) << f;
}

TEST(ClientDownload, ALanguageIsDeletedAndDownloadedAgain) {
  Rig rig({{Locale::deDE, Locale::enUS}});
  const fs::path games = rig.h.dir.path / "Games";
  fs::create_directories(games);
  fs::copy(rig.root.path / "Client", games / "Client", fs::copy_options::recursive);
  const fs::path client = games / "Client";
  rig.h.app.config.installations.push_back(client);
  rig.h.app.config.torrents[client] =
      tarnwick::core::ClientTorrent{"Client", rig.info_hash(), rig.url(), games, {}, false};
  spit(client / "WTF/Config.wtf", "SET locale \"enUS\"\r\n");
  const std::string realmlist = slurp(client / "Data/enUS/realmlist.wtf");

  rig.start(download_job::Languages{client, {Locale::deDE, Locale::enUS}, Locale::enUS});
  ASSERT_TRUE(rig.until_phase<phase::Languages>()) << rig.failure();
  // The played locale is refused.
  rig.send(download_msg::AskDeleteLanguage{Locale::enUS});
  rig.send(download_msg::DeleteLanguage{});
  ASSERT_TRUE(rig.until([&] { return !std::get<phase::Languages>(rig.h.app.download.download->phase).deleting; }));
  ASSERT_EQ(rig.h.app.errors.size(), 1u);
  EXPECT_NE(rig.h.app.errors.back().find("Could not delete enUS"), std::string::npos) << rig.h.app.errors.back();
  EXPECT_TRUE(fs::exists(client / "Data/enUS"));

  rig.send(download_msg::AskDeleteLanguage{Locale::deDE});
  rig.send(download_msg::DeleteLanguage{});
  ASSERT_TRUE(rig.until([&] { return !std::get<phase::Languages>(rig.h.app.download.download->phase).deleting; }));
  EXPECT_FALSE(fs::exists(client / "Data/deDE"));
  EXPECT_EQ(std::get<phase::Languages>(rig.h.app.download.download->phase).locales, (std::vector<Locale>{Locale::enUS}));

  rig.send(download_msg::DownloadLanguage{Locale::deDE});
  ASSERT_TRUE(rig.until([&] { return !rig.h.app.download.download; })) << rig.failure();
  EXPECT_EQ(rig.h.app.notice, "Downloaded deDE for Client.");
  EXPECT_EQ(slurp(client / "Data/deDE/locale-deDE.MPQ"), slurp(rig.root.path / "Client/Data/deDE/locale-deDE.MPQ"));
  EXPECT_EQ(slurp(client / "Data/enUS/realmlist.wtf"), realmlist);
  EXPECT_EQ(slurp(client / "WTF/Config.wtf"), "SET locale \"enUS\"\r\n");
}

TEST(ClientDownload, StoppedDownloadResumesFromItsKeptCopy) {
  Rig rig({{Locale::enUS}});
  const fs::path dest = rig.h.dir.path / "Games";
  rig.start(download_job::New{dest, tarnwick::torrent_source::Url{rig.url()}});
  ASSERT_TRUE(rig.until_phase<phase::Ready>()) << rig.failure();
  rig.send(download_msg::StartDownload{});  // one locale offered: every file
  ASSERT_TRUE(rig.until_phase<phase::Downloading>()) << rig.failure();
  rig.send(download_msg::Stop{});
  EXPECT_FALSE(rig.h.app.download.download);
  rig.h.settle(200ms);
  ASSERT_EQ(rig.h.app.config.downloads.size(), 1u);
  EXPECT_TRUE(rig.h.app.config.downloads[0].languages.empty());
  // The address no longer serves the torrent: the resume works from the kept copy.
  {
    std::lock_guard lock(rig.served_mutex);
    rig.served = "<html>gone</html>";
  }
  rig.send(download_msg::ResumeDownload{rig.info_hash()});
  ASSERT_TRUE(rig.until([&] { return !rig.h.app.download.download; })) << rig.failure();
  EXPECT_EQ(rig.h.app.notice, "Downloaded Client: it is ready to play.");
  EXPECT_EQ(files_below(dest / "Client").size(), files_below(rig.root.path / "Client").size() + 1);  // + the marker
}

TEST(ClientDownload, RefetchFollowsANewerTorrentRefusesAMovedOneAndFallsBackOnAnErrorPage) {
  tests::EnvGuard env;
  env.set("TARNWICK_TORRENT_LOCAL", "1");
  tests::TempFolder root;
  tarnwick::core::testing::make_fixture_client(root.path / "Client");
  const std::string first = tarnwick::core::testing::make_torrent(root.path / "Client");
  spit(root.path / "Client/Data/extra.MPQ", "more");
  const std::string newer = tarnwick::core::testing::make_torrent(root.path / "Client");
  fs::rename(root.path / "Client", root.path / "Other");
  const std::string moved = tarnwick::core::testing::make_torrent(root.path / "Other");
  fs::rename(root.path / "Other", root.path / "Client");
  tests::TestServer server(false);
  std::mutex m;
  std::string served;
  server.server().Get("/t", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(m);
    res.set_content(served, "application/x-bittorrent");
  });
  server.start();
  const auto serve = [&](const std::string& bytes) {
    std::lock_guard lock(m);
    served = bytes;
  };
  const tarnwick::TorrentWebClient web = tarnwick::net::build_http_client(tarnwick::net::http_client_builder()).value();
  const fs::path kept = root.path / "kept";
  const auto first_listing = *tarnwick::core::read_torrent_listing(first);
  const tarnwick::core::ClientTorrent torrent{"Client", first_listing.info_hash, server.base() + "/t", root.path, {},
                                              false};
  const fs::path client = root.path / "Client";
  ASSERT_TRUE(tarnwick::write_kept_torrent(*tarnwick::kept_copy_path(kept, first_listing.info_hash),
                                           std::make_shared<std::vector<std::uint8_t>>(first.begin(), first.end())));

  serve(newer);
  auto adopted = tarnwick::refetch_client_torrent(torrent, client, kept, {}, web, std::nullopt);
  ASSERT_TRUE(adopted) << adopted.error();
  ASSERT_TRUE(adopted->torrent);
  const auto newer_hash = tarnwick::core::read_torrent_listing(newer)->info_hash;
  EXPECT_EQ(adopted->torrent->info_hash, newer_hash);
  EXPECT_TRUE(fs::exists(kept / (newer_hash + ".torrent")));
  EXPECT_TRUE(fs::exists(kept / (first_listing.info_hash + ".torrent")));  // the old copy stays
  EXPECT_EQ(tarnwick::core::read_client_marker(client).torrent->info_hash, newer_hash);

  serve(moved);
  auto refused = tarnwick::refetch_client_torrent(torrent, client, kept, {}, web, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The torrent of Client changed, and holds the client elsewhere now: add it as a new client.");

  serve("<html>502 Bad Gateway</html>");
  auto fallback = tarnwick::refetch_client_torrent(torrent, client, kept, {}, web, std::nullopt);
  ASSERT_TRUE(fallback) << fallback.error();
  EXPECT_EQ(fallback->listing->info_hash, first_listing.info_hash);
  EXPECT_FALSE(fallback->torrent);  // the same torrent as recorded
}

TEST(ClientDownload, CheckAgainstATorrentWhoseClientFolderDiffersInCase) {
  tests::TempFolder root;
  tarnwick::core::testing::make_fixture_client(root.path / "Client");
  const std::string bytes = tarnwick::core::testing::make_torrent(root.path / "Client");
  spit(root.path / "c.torrent", bytes);
  fs::rename(root.path / "Client", root.path / "client");
  const fs::path kept = root.path / "kept";
  auto refused = tarnwick::set_up_check_against(root.path / "client", kept, {}, std::unexpected("no web"),
                                                tarnwick::torrent_source::File{root.path / "c.torrent"}, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "This torrent has the client in a folder named Client: give " +
                                 (root.path / "client").string() + " that name to check it against this torrent.");
  EXPECT_FALSE(fs::exists(kept));
  fs::rename(root.path / "client", root.path / "Client");
  auto tied = tarnwick::set_up_check_against(root.path / "Client", kept, {}, std::unexpected("no web"),
                                             tarnwick::torrent_source::File{root.path / "c.torrent"}, std::nullopt);
  ASSERT_TRUE(tied) << tied.error();
  EXPECT_EQ(tied->folder, root.path);
  ASSERT_TRUE(tied->torrent);
  EXPECT_TRUE(tied->torrent->source.starts_with("magnet:?xt=urn:btih:" + tied->listing->info_hash + "&dn=Client&tr="));
  EXPECT_TRUE(fs::exists(kept / (tied->listing->info_hash + ".torrent")));
  EXPECT_EQ(tarnwick::core::read_client_marker(root.path / "Client").torrent->client, "Client/");
}

}  // namespace
