// Client downloads, checks and repairs end to end on loopback: the real job
// start and download handler on the real runtime, a libtorrent session
// seeding fixture clients, and .torrent files served by cpp-httplib.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include "core/clients/marker.h"
#include "core/torrent/held.h"
#include "src/app/jobs.h"
#include "src/config.h"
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
// Creates the parent folders first, so a test can write into folders the fixture client lacks,
// such as WTF/ or Interface/AddOns/Mine/; trunc replaces whatever the file held before.
void spit(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}
// XOR with the nonzero mask 0x5A always changes the byte, so the piece holding it no longer
// matches its hash; `at` must lie inside the file.
void flip_byte(const fs::path& p, std::size_t at) {
  std::string bytes = slurp(p);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  spit(p, bytes);
}

// Paths come back relative and with '/' separators, so they compare directly to torrent paths such
// as "Data/enUS/locale-enUS.MPQ". Errors end the walk through `ec` instead of throwing, so a
// folder that does not exist gives an empty set.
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
  // Sets TARNWICK_TORRENT_LOCAL for the rig; the constructor sets it before the fixture client or
  // torrent is made.
  tests::EnvGuard env;
  tests::TempFolder root;
  // The bytes of the .torrent made from root/Client, which the session seeds and the server first
  // serves.
  std::string torrent;
  std::unique_ptr<lt::session> session;
  lt::torrent_handle handle;
  tests::TestServer server{false};
  // The http handler runs on the server's thread while a test may swap `served`, so both sides
  // take this lock.
  std::mutex served_mutex;
  // Starts as `torrent`; a test can replace it to make the address stop serving the torrent.
  std::string served;  // what /client.torrent answers
  Harness h;

  // Steps run in a fixed order: the client is built, Wow.exe is optionally rebuilt with the given
  // version, then the torrent is made from those files. After that the files are seeded from
  // root.path, and the torrent is served before the app is pointed at both. The default options
  // offer deDE and enUS.
  explicit Rig(tarnwick::core::testing::FixtureClientOptions options = {{Locale::deDE, Locale::enUS}},
               std::optional<tarnwick::core::Version> version = std::nullopt) {
    env.set("TARNWICK_TORRENT_LOCAL", "1");
    tarnwick::core::testing::make_fixture_client(root.path / "Client", options);
    // Without a version the fixture's own Wow.exe stays; with one, the exe is rebuilt before the
    // torrent is made, so the torrent's hashes cover the new exe.
    if (version) {
      tarnwick::core::testing::ExeSpec exe;
      exe.version = *version;
      tarnwick::core::testing::build_exe(root.path / "Client" / "Wow.exe", exe);
    }
    torrent = tarnwick::core::testing::make_torrent(root.path / "Client");
    // Set before server.start, so the first request already gets the real torrent.
    served = torrent;
    session = std::make_unique<lt::session>(lt::session_params(tests::loopback_pack()));
    // The save path is root.path, the folder that holds Client, so the seeder finds the files at
    // the torrent's paths.
    handle = tests::seed(*session, torrent, root.path);
    server.server().Get("/client.torrent", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(served_mutex);
      res.set_content(served, "application/x-bittorrent");
    });
    server.start();
    // value() throws if the http client cannot be built, which fails the test at once.
    h.app.web_client = tarnwick::net::build_http_client(tarnwick::net::http_client_builder()).value();
    // The seeder is the app's only peer, so every byte the app fetches shows up in the seeder's
    // upload count.
    h.app.download.peers = {{"127.0.0.1", session->listen_port()}};
    h.app.download.kept_folder = h.dir.path / "kept";
  }
  // The body runs before any member is destroyed, so the app's engine is released while the
  // seeding session and server still exist.
  ~Rig() { h.app.download.engine.reset(); }

  std::string url() const { return server.base() + "/client.torrent"; }
  // A copy of the seeded client installed at <dir>/Games/Client, tied to its torrent.
  fs::path install_copy() {
    const fs::path client = h.dir.path / "Games" / "Client";
    fs::create_directories(client.parent_path());
    fs::copy(root.path / "Client", client, fs::copy_options::recursive);
    h.app.config.installations.push_back(client);
    // Ties the copy to this torrent by info hash and serving address; the remaining fields are
    // left empty and false.
    h.app.config.torrents[client] = tarnwick::core::ClientTorrent{"Client", info_hash(), url(), client, {}, false};
    return client;
  }
  // Parses the torrent on each call and dereferences the result, so the torrent bytes must parse.
  std::string info_hash() const { return tarnwick::core::read_torrent_listing(torrent)->info_hash; }
  // Counts payload bytes only. Because the seeder is the app's sole peer, the difference between
  // two readings is what the app fetched in between.
  std::int64_t uploaded() const { return handle.status().total_payload_upload; }

  // start_download_job returns a download command; lift wraps it into an app Message, and the
  // harness runs it.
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
  // Gives assertion messages a reason: the failure text, or the index of the phase variant when
  // the job did not fail.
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
    // Files ending in .parts are skipped when checking which client files have already been
    // fetched.
    if (!fs::path(f).filename().string().ends_with(".parts")) staged.insert(f);
  }
  EXPECT_EQ(staged, (std::set<std::string>{"Wow.exe"}));
  const auto& ready = std::get<phase::Ready>(rig.h.app.download.download->phase);
  EXPECT_EQ(tarnwick::core::version_text(ready.offer.version), "3.3.5.12340");
  EXPECT_EQ(ready.locales, (std::vector<Locale>{Locale::deDE, Locale::enUS}));
  EXPECT_TRUE(ready.chosen.empty());
  rig.send(download_msg::StartDownload{});  // two offered, none chosen: nothing
  EXPECT_TRUE(std::holds_alternative<phase::Ready>(rig.h.app.download.download->phase));
  // koKR is not among the offered locales, so this toggle must not add it to the choice.
  rig.send(download_msg::ToggleLanguage{true, Locale::koKR});  // not offered
  rig.send(download_msg::ToggleLanguage{true, Locale::enUS});
  rig.send(download_msg::StartDownload{});
  // The unfinished download is recorded before any further byte.
  ASSERT_EQ(rig.h.app.config.downloads.size(), 1u);
  EXPECT_EQ(rig.h.app.config.downloads[0].languages, (std::vector<Locale>{Locale::enUS}));
  EXPECT_EQ(rig.h.app.config.downloads[0].source, rig.url());
  EXPECT_TRUE(rig.h.app.config.downloads[0].made);
  // Either the kept copy of the torrent is already written, or the job is still connecting; both
  // outcomes are accepted.
  EXPECT_TRUE(fs::exists(rig.h.app.download.kept_folder / (rig.info_hash() + ".torrent")) ||
              std::holds_alternative<phase::Connecting>(rig.h.app.download.download->phase));

  // The record is cleared when the job ends, so its absence means the download finished.
  ASSERT_TRUE(rig.until([&] { return !rig.h.app.download.download; })) << rig.failure();
  EXPECT_EQ(rig.h.app.notice, "Downloaded Client: it is ready to play.");
  EXPECT_TRUE(rig.h.app.config.downloads.empty());
  // The torrent holds its client at its top: the chosen folder is the client.
  const fs::path client = dest;
  // deDE was offered but not chosen, so its folder must not be created.
  EXPECT_FALSE(fs::exists(client / "Data" / "deDE"));
  EXPECT_TRUE(slurp(client / "Data/enUS/locale-enUS.MPQ") == slurp(rig.root.path / "Client/Data/enUS/locale-enUS.MPQ"));
  EXPECT_FALSE(fs::exists(client / ".download"));
  const auto marker = tarnwick::core::read_client_marker(client);
  ASSERT_TRUE(marker.torrent);
  EXPECT_EQ(marker.torrent->info_hash, rig.info_hash());
  // An empty client path means the client sits at the top of the torrent; compare "Client/" in the
  // case test below.
  EXPECT_EQ(marker.torrent->client, "");
  ASSERT_TRUE(marker.verified);
  EXPECT_TRUE(marker.verified->files.contains("Wow.exe"));
  EXPECT_FALSE(marker.verified->files.contains("Data/deDE/locale-deDE.MPQ"));
  EXPECT_EQ(rig.h.app.config.torrents.size(), 1u);

  // A check of the new client finds it intact.
  rig.start(download_job::Check{fs::canonical(client), {}});
  ASSERT_TRUE(rig.until_phase<phase::Intact>()) << rig.failure();
  EXPECT_EQ(std::get<phase::Intact>(rig.h.app.download.download->phase).check.missing.size(), 0u);
}

TEST(ClientDownload, AnUnsupportedWowExeIsRefusedAtTheOffer) {
  // Builds Wow.exe as version 3.0.9.9551 for a client offering only enUS.
  Rig rig({{Locale::enUS}}, tarnwick::core::Version{3, 0, 9, 9551});
  const fs::path dest = rig.h.dir.path / "Old";
  rig.start(download_job::New{dest, tarnwick::torrent_source::Url{rig.url()}});
  ASSERT_TRUE(rig.until_phase<phase::Failed>());
  EXPECT_TRUE(rig.failure().starts_with("This is not a client the launcher supports: ")) << rig.failure();
  // The refusal must name the exe's version.
  EXPECT_NE(rig.failure().find("3.0.9"), std::string::npos) << rig.failure();
  // Failing the first stage leaves nothing of the new client behind.
  EXPECT_TRUE(tests::eventually([&] { return !fs::exists(dest); }, 10s));
}

TEST(ClientDownload, DamagedFilesAreRepairedFetchingLittleMoreThanTheBadPieces) {
  Rig rig({{Locale::deDE, Locale::enUS}});
  const fs::path client = rig.install_copy();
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
  // One missing file (Scan.dll), two differing files (the two flipped ones), and only notes.txt
  // counts as unexpected; the other player files are not reported.
  EXPECT_EQ(check.missing.size(), 1u);
  EXPECT_EQ(check.different.size(), 2u);
  EXPECT_EQ(check.unexpected, (std::vector<std::string>{"notes.txt"}));
  // The check result is remembered per client folder, and the repair later replaces it.
  ASSERT_TRUE(rig.h.app.download.client_checks.contains(client));

  const auto uploaded_before = rig.uploaded();
  rig.send(download_msg::Repair{});
  ASSERT_TRUE(rig.until([&] { return !rig.h.app.download.download; })) << rig.failure();
  EXPECT_EQ(rig.h.app.notice, "Repaired Client: 3 files downloaded.");
  EXPECT_TRUE(std::holds_alternative<client_check::Repaired>(rig.h.app.download.client_checks.at(client)));
  // The deleted file (9000 bytes, at most two pieces) and one piece of each
  // damaged file; two pieces of slack.
  EXPECT_TRUE(tests::eventually([&] { return rig.uploaded() > uploaded_before; }, 5s));
  // 6 * 16384 = 98304 bytes, the budget the comment above describes in pieces.
  EXPECT_LE(rig.uploaded() - uploaded_before, 6 * 16384);
  for (const auto& f : own) EXPECT_EQ(slurp(client / f), before[f]) << f;
  EXPECT_TRUE(slurp(client / "Scan.dll") == slurp(rig.root.path / "Client/Scan.dll"));
  EXPECT_FALSE(fs::exists(client / ".download"));
  // The files just put are stamped, so the next check does not read them again.
  const auto verified = tarnwick::core::read_client_marker(client).verified;
  ASSERT_TRUE(verified);
  // Each repaired file must be stamped in the marker's verified list.
  for (const auto* f : {"Scan.dll", "Data/common.MPQ", "Data/deDE/locale-deDE.MPQ"}) {
    EXPECT_TRUE(verified->files.contains(f)) << f;
  }

  rig.start(download_job::Check{client, {}});
  ASSERT_TRUE(rig.until_phase<phase::Intact>()) << rig.failure();
  for (const auto& f : own) EXPECT_EQ(slurp(client / f), before[f]) << f;
}

// Records a test failure on a missing path and returns 0 so the test can go on.
std::size_t index_of(const tarnwick::core::TorrentListing& listing, std::string_view path) {
  for (std::size_t i = 0; i < listing.files.size(); ++i) {
    if (listing.files[i].path == path) return i;
  }
  ADD_FAILURE() << path;
  return 0;
}

TEST(ClientDownload, ReadyingJudgesEachStagedPieceByItsOwnHashNeverOnTheClientsWord) {
  tests::TempFolder dir;
  tarnwick::core::testing::make_fixture_client(dir.path / "Client", {{Locale::deDE, Locale::enUS}, false, 4, false});
  const auto listing = *tarnwick::core::read_torrent_listing(tarnwick::core::testing::make_torrent(dir.path / "Client"));
  // offsets[i] is where file i starts in the torrent's concatenated bytes.
  const auto offsets = tarnwick::core::file_offsets(listing);
  const std::uint64_t piece = listing.piece_length;
  const std::size_t common = index_of(listing, "Data/common.MPQ");
  const std::size_t locale = index_of(listing, "Data/deDE/locale-deDE.MPQ");
  const std::size_t patch = index_of(listing, "Data/patch.MPQ");
  const std::size_t scan = index_of(listing, "Scan.dll");
  ASSERT_EQ(locale, common + 1);
  const auto first_piece = [&](std::size_t i) { return offsets[i] / piece; };
  // For example, with a piece length of 16384, a file at offset 40000 with length 9000 has first
  // piece 40000/16384 = 2 and last piece 48999/16384 = 2.
  const auto last_piece = [&](std::size_t i) { return (offsets[i] + listing.files[i].length - 1) / piece; };
  // The files' edges fall inside pieces shared with their neighbours.
  ASSERT_NE(offsets[locale] % piece, 0u);
  // More than 3 bytes into its first piece, so the byte 3 before patch.MPQ's start, flipped below,
  // lies in patch.MPQ's first piece.
  ASSERT_GT(offsets[patch] % piece, 3u);

  // common.MPQ: a byte flipped in a piece of its own. patch.MPQ: intact, but
  // the bytes of the file before it that its first piece holds are damaged.
  // Scan.dll: staged before, wrongly.
  const std::uint64_t flipped = 5 * piece + 100;
  flip_byte(dir.path / "Client/Data/common.MPQ", flipped);
  const fs::path before_patch = dir.path / "Client" / listing.files[patch - 1].path;
  // Damages the previous file's third-to-last byte: patch.MPQ stays intact, but its first piece
  // fails its hash.
  flip_byte(before_patch, fs::file_size(before_patch) - 3);
  const fs::path staging = dir.path / "Client/.download" / listing.info_hash;
  // A staged Scan.dll of the right length but all 'x', so every piece covering it fails its hash.
  spit(staging / "Scan.dll", std::string(listing.files[scan].length, 'x'));

  const std::vector<std::uint64_t> files = {common, patch, scan};
  // Returns one held flag per piece of the torrent, for the chosen files' pieces only.
  const auto held = tarnwick::ready_staging_folder_for_repair(staging, dir.path / "Client", listing, files);
  ASSERT_TRUE(held) << tarnwick::core::core_error_display(held.error());
  ASSERT_EQ(held->size(), listing.pieces.size());
  // The flipped byte's piece is common.MPQ's first piece plus 5. patch.MPQ's first piece is bad
  // through its neighbour's byte, and below, every Scan.dll piece is bad.
  std::set<std::uint64_t> expected_bad = {offsets[common] / piece + (flipped / piece), first_piece(patch)};
  for (std::uint64_t p = first_piece(scan); p <= last_piece(scan); ++p) expected_bad.insert(p);
  // A piece is held exactly when it overlaps a chosen file and is not expected bad; pieces of
  // files not chosen are never held.
  for (std::uint64_t p = 0; p < held->size(); ++p) {
    const bool of_chosen = std::any_of(files.begin(), files.end(),
                                       [&](std::uint64_t i) { return p >= first_piece(i) && p <= last_piece(i); });
    EXPECT_EQ((*held)[p], of_chosen && !expected_bad.contains(p)) << "piece " << p;
  }
  // The last piece of common.MPQ is held through the neighbour's bytes,
  // copied at their offset into a file of its own in the staging folder.
  EXPECT_TRUE((*held)[last_piece(common)]);
  const fs::path neighbour = staging / listing.files[locale].path;
  ASSERT_TRUE(fs::exists(neighbour));
  // Only the bytes the shared piece needs are copied, so the file holds at most one piece.
  EXPECT_LE(fs::file_size(neighbour), piece);
  // The staged Scan.dll is kept as it was; the client keeps its own files.
  EXPECT_EQ(slurp(staging / "Scan.dll"), std::string(listing.files[scan].length, 'x'));
}

TEST(ClientDownload, ARepairFetchesThePiecesItsOwnHashFindsBadAndNoOther) {
  Rig rig({{Locale::deDE, Locale::enUS}, false, 4, false});
  const fs::path client = rig.install_copy();
  const auto listing = *tarnwick::core::read_torrent_listing(rig.torrent);
  const std::uint64_t piece = listing.piece_length;
  // A byte flipped inside common.MPQ and one at the start of patch.MPQ, in
  // the piece it shares with the file before it; each file has edge pieces
  // shared with files the repair leaves alone.
  flip_byte(client / "Data/common.MPQ", 3 * piece + 7);
  // Byte 1 of patch.MPQ sits in the piece it shares with the file before it.
  flip_byte(client / "Data/patch.MPQ", 1);

  rig.start(download_job::Check{client, {}});
  ASSERT_TRUE(rig.until_phase<phase::Damaged>()) << rig.failure();
  // The piece patch.MPQ shares is judged against both of its files.
  EXPECT_EQ(std::get<phase::Damaged>(rig.h.app.download.download->phase).check.different.size(), 3u);

  const auto uploaded_before = rig.uploaded();
  rig.send(download_msg::Repair{});
  ASSERT_TRUE(rig.until([&] { return !rig.h.app.download.download; })) << rig.failure();
  EXPECT_EQ(rig.h.app.notice, "Repaired Client: 3 files downloaded.");
  // The two bad pieces and nothing else: the intact pieces the three files
  // share with files left alone stay.
  EXPECT_TRUE(tests::eventually([&] { return rig.uploaded() - uploaded_before >= std::int64_t(2 * piece); }, 5s));
  // Lets any further traffic reach the count, so the bound below sees it.
  rig.h.settle(300ms);
  // Fewer than three pieces means nothing beyond the two bad ones was fetched.
  EXPECT_LT(rig.uploaded() - uploaded_before, std::int64_t(3 * piece));
  for (const auto* f : {"Data/common.MPQ", "Data/patch.MPQ", "Data/deDE/patch-deDE.MPQ", "Data/enUS/patch-enUS.MPQ"}) {
    EXPECT_TRUE(slurp(client / f) == slurp(rig.root.path / "Client" / f)) << f;
  }
  EXPECT_FALSE(fs::exists(client / ".download"));
  rig.start(download_job::Check{client, {}});
  ASSERT_TRUE(rig.until_phase<phase::Intact>()) << rig.failure();
}

TEST(ClientDownload, ALanguageIsDeletedAndDownloadedAgain) {
  Rig rig({{Locale::deDE, Locale::enUS}});
  const fs::path client = rig.install_copy();
  spit(client / "WTF/Config.wtf", "SET locale \"enUS\"\r\n");
  const std::string realmlist = slurp(client / "Data/enUS/realmlist.wtf");

  // The client has deDE and enUS, and enUS is the locale being played.
  rig.start(download_job::Languages{client, {Locale::deDE, Locale::enUS}, Locale::enUS});
  ASSERT_TRUE(rig.until_phase<phase::Languages>()) << rig.failure();
  // The played locale is refused.
  rig.send(download_msg::AskDeleteLanguage{Locale::enUS});
  rig.send(download_msg::DeleteLanguage{});
  // Deleting runs in the background; the flag clears when it ends.
  ASSERT_TRUE(rig.until([&] { return !std::get<phase::Languages>(rig.h.app.download.download->phase).deleting; }));
  // The refused delete reports exactly one error.
  ASSERT_EQ(rig.h.app.errors.size(), 1u);
  EXPECT_NE(rig.h.app.errors.back().find("Could not delete enUS"), std::string::npos) << rig.h.app.errors.back();
  EXPECT_TRUE(fs::exists(client / "Data/enUS"));

  rig.send(download_msg::AskDeleteLanguage{Locale::deDE});
  rig.send(download_msg::DeleteLanguage{});
  ASSERT_TRUE(rig.until([&] { return !std::get<phase::Languages>(rig.h.app.download.download->phase).deleting; }));
  EXPECT_FALSE(fs::exists(client / "Data/deDE"));
  // After the delete, only enUS remains in the listed locales.
  EXPECT_EQ(std::get<phase::Languages>(rig.h.app.download.download->phase).locales, (std::vector<Locale>{Locale::enUS}));

  rig.send(download_msg::DownloadLanguage{Locale::deDE});
  ASSERT_TRUE(rig.until([&] { return !rig.h.app.download.download; })) << rig.failure();
  EXPECT_EQ(rig.h.app.notice, "Downloaded deDE for Client.");
  EXPECT_TRUE(slurp(client / "Data/deDE/locale-deDE.MPQ") == slurp(rig.root.path / "Client/Data/deDE/locale-deDE.MPQ"));
  // Downloading a language back leaves the player's realmlist and Config.wtf as they were.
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
  // Stop clears the record at once, while the unfinished download stays in the config.
  rig.send(download_msg::Stop{});
  EXPECT_FALSE(rig.h.app.download.download);
  // Gives the stop time to finish before the saved entry is checked.
  rig.h.settle(200ms);
  ASSERT_EQ(rig.h.app.config.downloads.size(), 1u);
  // A single offered locale is stored as an empty language list.
  EXPECT_TRUE(rig.h.app.config.downloads[0].languages.empty());
  // The address no longer serves the torrent: the resume works from the kept copy.
  {
    std::lock_guard lock(rig.served_mutex);
    rig.served = "<html>gone</html>";
  }
  rig.send(download_msg::ResumeDownload{rig.info_hash()});
  ASSERT_TRUE(rig.until([&] { return !rig.h.app.download.download; })) << rig.failure();
  EXPECT_EQ(rig.h.app.notice, "Downloaded Client: it is ready to play.");
  EXPECT_EQ(files_below(dest).size(), files_below(rig.root.path / "Client").size() + 1);  // + the marker
}

TEST(ClientDownload, RefetchFollowsANewerTorrentRefusesAMovedOneAndFallsBackOnAnErrorPage) {
  tests::EnvGuard env;
  env.set("TARNWICK_TORRENT_LOCAL", "1");
  tests::TempFolder root;
  // A torrent of a pack that holds the client in its folder Client/.
  const fs::path pack = root.path / "Pack";
  tarnwick::core::testing::make_fixture_client(pack / "Client");
  const std::string first = tarnwick::core::testing::make_torrent(pack);
  // The newer torrent adds extra.MPQ, so its info hash differs from the first.
  spit(pack / "Client/Data/extra.MPQ", "more");
  const std::string newer = tarnwick::core::testing::make_torrent(pack);
  // The moved torrent has the same files but under Other/; renaming back leaves Client on disk
  // with extra.MPQ.
  fs::rename(pack / "Client", pack / "Other");
  const std::string moved = tarnwick::core::testing::make_torrent(pack);
  fs::rename(pack / "Other", pack / "Client");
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
  const tarnwick::core::ClientTorrent torrent{"Pack", first_listing.info_hash, server.base() + "/t", pack, {}, false};
  const fs::path client = pack / "Client";
  // Only the first torrent is kept locally, as the recorded copy.
  ASSERT_TRUE(tarnwick::write_kept_torrent(*tarnwick::kept_copy_path(kept, first_listing.info_hash),
                                           std::make_shared<std::vector<std::uint8_t>>(first.begin(), first.end())));

  serve(newer);
  // Fetches what the address now serves: the newer torrent is adopted, kept, and written into the
  // client's marker.
  auto adopted = tarnwick::refetch_client_torrent(torrent, client, kept, {}, web, std::nullopt);
  ASSERT_TRUE(adopted) << adopted.error();
  ASSERT_TRUE(adopted->torrent);
  const auto newer_hash = tarnwick::core::read_torrent_listing(newer)->info_hash;
  EXPECT_EQ(adopted->torrent->info_hash, newer_hash);
  EXPECT_TRUE(fs::exists(kept / (newer_hash + ".torrent")));
  EXPECT_TRUE(fs::exists(kept / (first_listing.info_hash + ".torrent")));  // the old copy stays
  EXPECT_EQ(tarnwick::core::read_client_marker(client).torrent->info_hash, newer_hash);

  serve(moved);
  // The served torrent no longer has a Client/ folder, so it is refused.
  auto refused = tarnwick::refetch_client_torrent(torrent, client, kept, {}, web, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The torrent of Pack changed, and holds the client elsewhere now: add it as a new client.");

  serve("<html>502 Bad Gateway</html>");
  // An error page is not a torrent, so the kept copy of the recorded torrent is used instead.
  auto fallback = tarnwick::refetch_client_torrent(torrent, client, kept, {}, web, std::nullopt);
  ASSERT_TRUE(fallback) << fallback.error();
  EXPECT_EQ(fallback->listing->info_hash, first_listing.info_hash);
  EXPECT_FALSE(fallback->torrent);  // the same torrent as recorded
}

TEST(ClientDownload, CheckAgainstATorrentWhoseClientFolderDiffersInCase) {
  tests::TempFolder root;
  const fs::path pack = root.path / "Pack";
  tarnwick::core::testing::make_fixture_client(pack / "Client");
  spit(root.path / "c.torrent", tarnwick::core::testing::make_torrent(pack));
  // The torrent was made while the folder was named Client; only the case changes.
  fs::rename(pack / "Client", pack / "client");
  const fs::path kept = root.path / "kept";
  auto refused = tarnwick::set_up_check_against(pack / "client", kept, {}, std::unexpected("no web"),
                                                tarnwick::torrent_source::File{root.path / "c.torrent"}, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "This torrent has the client in a folder named Client: give " +
                                 (pack / "client").string() + " that name to check it against this torrent.");
  // A refused check writes no kept copy.
  EXPECT_FALSE(fs::exists(kept));
  fs::rename(pack / "client", pack / "Client");
  // There is no web client here, so the torrent can only come from the file.
  auto tied = tarnwick::set_up_check_against(pack / "Client", kept, {}, std::unexpected("no web"),
                                             tarnwick::torrent_source::File{root.path / "c.torrent"}, std::nullopt);
  ASSERT_TRUE(tied) << tied.error();
  // The tied folder is the torrent's top, the pack, not the client inside it.
  EXPECT_EQ(tied->folder, pack);
  ASSERT_TRUE(tied->torrent);
  // With no address, the source is a magnet link built from the info hash and the name Pack.
  EXPECT_TRUE(tied->torrent->source.starts_with("magnet:?xt=urn:btih:" + tied->listing->info_hash + "&dn=Pack&tr="));
  EXPECT_TRUE(fs::exists(kept / (tied->listing->info_hash + ".torrent")));
  // The marker records where the client sits inside the torrent.
  EXPECT_EQ(tarnwick::core::read_client_marker(pack / "Client").torrent->client, "Client/");
}

}  // namespace

namespace {

// The child side of the kill test: downloads a new client until it is killed.
TEST(ClientDownloadChild, DISABLED_DownloadsUntilKilled) {
  // The parent sets all three; without them the child test skips, so a normal run does nothing.
  const char* url = std::getenv("TARNWICK_TEST_DOWNLOAD_URL");
  const char* dest = std::getenv("TARNWICK_TEST_DOWNLOAD_INTO");
  const char* settings = std::getenv("TARNWICK_TEST_DOWNLOAD_SETTINGS");
  if (!url || !dest || !settings) GTEST_SKIP();
  Harness h;
  h.app.settings_path = settings;
  h.app.web_client = tarnwick::net::build_http_client(tarnwick::net::http_client_builder()).value();
  // Reads TARNWICK_PEERS, which the parent points at its seeder.
  h.app.download.peers = tarnwick::peers_from_environment();
  // The kept folder sits beside the settings, where the parent looks for it later.
  h.app.download.kept_folder = fs::path(settings).parent_path() / "kept";
  h.run(lift<msg::Download, Message>(start_download_job(
      h.app.download, download_job::New{dest, tarnwick::torrent_source::Url{url}}, h.app.config, h.app.web_client)));
  // Starts the download once it is Ready and ticks while it is active; it returns only if the job
  // ends, and otherwise runs until killed.
  for (;;) {
    h.settle(60ms);
    if (!h.app.download.download) return;
    if (std::holds_alternative<phase::Ready>(h.app.download.download->phase)) {
      h.send(msg::Download{download_msg::StartDownload{}});
    } else if (phase_in(h.app.download.download->phase, ACTIVE_PHASES)) {
      h.send(msg::Download{download_msg::Tick{}});
    }
  }
}

TEST(ClientDownload, AKilledDownloadResumesInANewProcessWithoutFetchingVerifiedPiecesAgain) {
  Rig rig({{Locale::enUS}, false, 100});
  // Total bytes of all files in the torrent.
  const std::uint64_t size = tarnwick::core::listing_total_length(*tarnwick::core::read_torrent_listing(rig.torrent));
  // Caps the seeder at 2 MiB/s so the kill lands partway through the download.
  rig.handle.set_upload_limit(2 * 1024 * 1024);
  const fs::path dest = rig.h.dir.path / "Games";
  const fs::path settings = rig.h.dir.path / "child" / "config.toml";
  fs::create_directories(settings.parent_path());
  // Set before fork, so the exec'd child inherits them.
  rig.env.set("TARNWICK_PEERS", "127.0.0.1:" + std::to_string(rig.session->listen_port()));
  rig.env.set("TARNWICK_TEST_DOWNLOAD_URL", rig.url());
  rig.env.set("TARNWICK_TEST_DOWNLOAD_INTO", dest.string());
  rig.env.set("TARNWICK_TEST_DOWNLOAD_SETTINGS", settings.string());
  // Re-runs this same test binary in the child.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child runs only the disabled child test; _exit(127) ends it if exec fails.
  if (child == 0) {
    ::execl(self.c_str(), self.c_str(), "--gtest_also_run_disabled_tests",
            "--gtest_filter=ClientDownloadChild.DISABLED_DownloadsUntilKilled", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Waits until two fifths of the client has been sent.
  const bool halfway = tests::eventually(
      [&] { return rig.uploaded() >= static_cast<std::int64_t>(size * 2 / 5); }, 120s);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(halfway);
  ASSERT_LT(rig.uploaded(), static_cast<std::int64_t>(size));  // killed before the end
  // A limit of 0 removes the cap for the resume.
  rig.handle.set_upload_limit(0);

  // A new process: the settings as the killed one saved them, and its banner's message.
  auto saved = tarnwick::read_settings(settings);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->downloads.size(), 1u);
  rig.h.app.config = *saved;
  rig.h.app.download.kept_folder = settings.parent_path() / "kept";
  rig.send(download_msg::ResumeDownload{rig.info_hash()});
  ASSERT_TRUE(rig.until([&] { return !rig.h.app.download.download; })) << rig.failure();
  EXPECT_EQ(rig.h.app.notice, "Downloaded Client: it is ready to play.");
  // Over both runs the seeder sent the client once, give or take the pieces
  // that were on their way when the first process died (a few hundred KiB;
  // fetching its verified pieces again would add megabytes).
  EXPECT_LE(rig.uploaded(), static_cast<std::int64_t>(size + 64 * 16384));
  rig.start(download_job::Check{fs::canonical(dest), {}});
  ASSERT_TRUE(rig.until_phase<phase::Intact>()) << rig.failure();
}

}  // namespace
