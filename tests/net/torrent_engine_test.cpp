// The engine runtime and bounded calls, sessions, adding, selecting and
// removing torrents, against real libtorrent peers on 127.0.0.1.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include <libtorrent/peer_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include "core/torrent/listing.h"
#include "src/i18n.h"
#include "src/torrent/engine.h"
#include "src/torrent/library.h"
#include "src/torrent/session_task.h"
#include "tests/net/env.h"
#include "tests/app/log_capture.h"
#include "tests/net/torrent_support.h"

namespace {

using namespace std::chrono_literals;
using tarnwick::call_engine;
using tarnwick::StuckFlag;

// A new clear flag, so each sequence of engine calls starts unstuck.
StuckFlag fresh_flag() { return std::make_shared<std::atomic<bool>>(false); }

// Counts matching log lines, used to check that a warning appears exactly once.
std::size_t count_containing(const std::vector<std::string>& lines, std::string_view part) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; }));
}

TEST(CallEngine, ValueInTimeStuckAfterTheLimitAndSilentAfterwards) {
  tests::LogCapture log("trace");
  auto stuck = fresh_flag();
  EXPECT_EQ(call_engine<int>(stuck, [] { return 7; }, 2000ms), 7);

  // The request sleeps 300ms against a 50ms limit: the call returns the stuck error, sets the
  // shared flag and logs one warning naming 50ms.
  std::atomic<bool> late_done{false};
  auto late = call_engine<int>(
      stuck,
      [&late_done] {
        std::this_thread::sleep_for(300ms);
        late_done = true;
        return 1;
      },
      50ms);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), tarnwick::message_text("torrent-stuck"));
  EXPECT_TRUE(stuck->load());
  EXPECT_EQ(count_containing(log.all(), "The BitTorrent engine took over 50ms to answer"), 1u);

  // With the flag already set, the call fails at once: its request never starts and no second
  // warning is logged, while the earlier late request still runs to its end.
  std::atomic<bool> started{false};
  auto after = call_engine<int>(stuck, [&] { started = true; return 2; }, 2000ms);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), tarnwick::message_text("torrent-stuck"));
  EXPECT_EQ(count_containing(log.all(), "took over"), 1u);  // the later failure is silent
  EXPECT_TRUE(tests::eventually([&] { return late_done.load(); }, 5s));  // the late request ran to its end
  EXPECT_FALSE(started.load());
}

TEST(CallEngine, ALateAnswerGoesToTheLateHandlerOnly) {
  auto stuck = fresh_flag();
  std::atomic<int> late_value{0};
  // The request answers 5 after 200ms against a 20ms limit, so the call fails and the late value
  // reaches only the handler.
  auto r = call_engine<int>(
      stuck, [] { std::this_thread::sleep_for(200ms); return 5; }, 20ms, [&](int& v) { late_value = v; });
  EXPECT_FALSE(r);
  EXPECT_TRUE(tests::eventually([&] { return late_value.load() == 5; }, 5s));
  // In time, the handler is not called.
  std::atomic<bool> called{false};
  EXPECT_EQ(call_engine<int>(fresh_flag(), [] { return 6; }, 2000ms, [&](int&) { called = true; }), 6);
  EXPECT_FALSE(called.load());
}

TEST(CallEngine, SecondsInTheWarnLineAndInnerResultsFlattened) {
  tests::LogCapture log("trace");
  auto stuck = fresh_flag();
  using Inner = std::expected<int, std::string>;
  // An inner std::expected error comes back as the call's own error, not wrapped; then 1200ms
  // against a 1000ms limit is logged as "1s".
  EXPECT_EQ(call_engine<Inner>(stuck, [] { return Inner(std::unexpect, "refused"); }, 1000ms).error(), "refused");
  auto r = call_engine<int>(stuck, [] { std::this_thread::sleep_for(1200ms); return 0; }, 1000ms);
  EXPECT_FALSE(r);
  EXPECT_EQ(count_containing(log.all(), "The BitTorrent engine took over 1s to answer"), 1u);
}

TEST(CallEngine, ThrowingRequestGivesTheRuntimesTextAndLeavesTheFlagClear) {
  auto stuck = fresh_flag();
  // A throw becomes an error carrying the runtime's "panicked with message" text and does not
  // count as stuck, so the flag stays clear.
  auto r = call_engine<int>(stuck, []() -> int { throw std::runtime_error("boom"); }, 2000ms);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("panicked with message \"boom\""), std::string::npos) << r.error();
  EXPECT_FALSE(stuck->load());
}

TEST(CallEngine, TwoRequestsUnderWayWhenTheFirstTimesOut) {
  auto stuck = fresh_flag();
  std::expected<int, std::string> second;
  // Started about 10ms before the second call, with a 2000ms limit: though the other call times
  // out and sets the flag, this request, already under way, still returns 2.
  std::thread other([&] {
    second = call_engine<int>(stuck, [] { std::this_thread::sleep_for(150ms); return 2; }, 2000ms);
  });
  std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(call_engine<int>(stuck, [] { std::this_thread::sleep_for(400ms); return 1; }, 50ms));
  other.join();
  EXPECT_EQ(second, 2);
}

TEST(CallEngine, EngineThreadsAreNamedTorrent) {
  auto stuck = fresh_flag();
  ASSERT_EQ(call_engine<int>(stuck, [] { return 0; }, 2000ms), 0);
  std::size_t named = 0;
  // Reads each thread's name from /proc; after one call at least four threads are named "torrent".
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "torrent") ++named;
  }
  EXPECT_GE(named, 4u);
}

TEST(PeerList, ReadsHostsAndPortsAndSkipsTheRest) {
  using tarnwick::PeerAddress;
  // Kept are an IPv4 and a bracketed IPv6 address with valid ports; skipped are an entry with no
  // port, port 0, port 70000 (above 65535) and a host name.
  EXPECT_EQ(tarnwick::parse_peer_list("127.0.0.1:6881, [::1]:7000,bad,1.2.3.4:0,1.2.3.4:70000,host:1"),
            (std::vector<PeerAddress>{{"127.0.0.1", 6881}, {"::1", 7000}}));
  EXPECT_TRUE(tarnwick::parse_peer_list("").empty());
}

class EngineTest : public ::testing::Test {
 protected:
  // Every engine test runs with TARNWICK_TORRENT_LOCAL set to "1".
  void SetUp() override { env.set("TARNWICK_TORRENT_LOCAL", "1"); }
  tests::EnvGuard env;
};

// Regular files only, relative to `folder` with forward slashes, so they compare directly with
// listing paths.
std::set<std::string> files_below(const std::filesystem::path& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) out.insert(std::filesystem::relative(e.path(), folder).generic_string());
  }
  return out;
}

// The torrent's peer connections as the downloading session holds them: the
// two ends of each, the payload received over it and whether it runs over uTP.
struct PeerConnection {
  lt::tcp::endpoint remote;
  lt::tcp::endpoint local;
  std::int64_t received = 0;
  bool utp = false;
};
// Copies each peer's remote and local endpoints, payload received and uTP flag from libtorrent's
// peer list.
std::vector<PeerConnection> connections_of(const tarnwick::AddedTorrent& added) {
  std::vector<lt::peer_info> peers;
  added.handle->handle.get_peer_info(peers);
  std::vector<PeerConnection> out;
  for (const auto& p : peers) out.push_back({p.ip, p.local_endpoint, p.total_download, bool(p.flags & lt::peer_info::utp_socket)});
  return out;
}

// Returns files.size() when no file has that path; callers assert against that value.
std::size_t index_of(const tarnwick::core::TorrentListing& listing, std::string_view path) {
  for (std::size_t i = 0; i < listing.files.size(); ++i) {
    if (listing.files[i].path == path) return i;
  }
  return listing.files.size();
}

TEST_F(EngineTest, DownloadsWowExeThenEverythingThenRemovesKeepingTheFiles) {
  tests::Seeder seeder;
  const auto listing = *tarnwick::core::read_torrent_listing(seeder.torrent);
  tests::TempFolder target;
  const auto staging = target.path / "new" / ".download";
  const auto exe = index_of(listing, "Wow.exe");
  ASSERT_LT(exe, listing.files.size());

  // No engine is passed, so one is started; only Wow.exe's index is selected and the seeder is the
  // single peer.
  auto started = tarnwick::run_session_task({std::nullopt, seeder.bytes(), staging, {exe}, {seeder.peer()}});
  ASSERT_TRUE(started) << started.error();
  auto& [engine, added] = *started;
  const auto progress = added.progress;
  ASSERT_TRUE(tests::eventually([&] { return tarnwick::snapshot_download_progress(*progress).finished; }));
  // Only Wow.exe, at its listing path with no "<name>/" folder, beside the library's part file.
  auto on_disk = files_below(staging);
  EXPECT_TRUE(on_disk.contains("Wow.exe"));
  // Anything else in staging may only be the library's ".parts" file.
  for (const auto& f : on_disk) EXPECT_TRUE(f == "Wow.exe" || f.ends_with(".parts")) << f;
  EXPECT_EQ(tarnwick::snapshot_download_progress(*progress).total, listing.files[exe].length);
  const auto first = connections_of(added);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_FALSE(first[0].utp);  // our connections go out over TCP

  std::vector<std::size_t> all(listing.files.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  // Reselecting every file bumps the record's generation to 1, clears finished and raises total to
  // the whole listing, checked under the record's mutex.
  ASSERT_TRUE(tarnwick::select_files_bounded(engine, added, all));
  {
    std::lock_guard lock(progress->mutex);
    EXPECT_EQ(progress->generation, 1u);
    EXPECT_FALSE(progress->figures.finished);
    EXPECT_EQ(progress->figures.total, tarnwick::core::listing_total_length(listing));
  }
  ASSERT_TRUE(tests::eventually([&] { return tarnwick::snapshot_download_progress(*progress).finished; }));
  on_disk = files_below(staging);
  for (const auto& f : seeder.files) {
    EXPECT_TRUE(on_disk.contains(f)) << f;
  }
  // The rest came over the connection that brought Wow.exe: kept open once
  // that selection was complete, not dropped and made again.
  const auto last = connections_of(added);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].remote, first[0].remote);
  EXPECT_EQ(last[0].local, first[0].local);
  EXPECT_GE(last[0].received, static_cast<std::int64_t>(tarnwick::core::listing_total_length(listing)));

  // A second removal of the same torrent fails with a nonempty error, and removing never deletes
  // the downloaded files.
  ASSERT_TRUE(tarnwick::remove_torrent_bounded(engine, added));
  auto again = tarnwick::remove_torrent_bounded(engine, added);
  ASSERT_FALSE(again);
  EXPECT_FALSE(again.error().empty());
  for (const auto& f : seeder.files) EXPECT_TRUE(std::filesystem::exists(staging / f)) << f;

  // An index past the file count is refused, and the engine stays usable.
  auto readded = tarnwick::run_session_task({engine, seeder.bytes(), staging, {exe}, {}});
  ASSERT_TRUE(readded) << readded.error();
  EXPECT_EQ(readded->first.session, engine.session);  // the session is reused
  EXPECT_FALSE(tarnwick::select_files_bounded(engine, readded->second, {listing.files.size()}));
  EXPECT_TRUE(tarnwick::remove_torrent_bounded(engine, readded->second));
}

TEST_F(EngineTest, TheSameTorrentAddedTwiceSharesItsHandleWithAFreshRecord) {
  tests::Seeder seeder;
  tests::TempFolder target;
  auto engine = tarnwick::start_torrent_session();
  ASSERT_TRUE(engine) << engine.error();
  tarnwick::TorrentAddOptions options;
  // An empty only_files list, so both adds select nothing.
  options.only_files = std::vector<std::size_t>{};
  options.output_folder = target.path.string();
  auto first = tarnwick::add_torrent_to_session(engine->session, seeder.bytes(), options);
  auto second = tarnwick::add_torrent_to_session(engine->session, seeder.bytes(), options);
  ASSERT_TRUE(first && second);
  // Two adds of the same bytes share one libtorrent handle but get separate progress records; with
  // list_only set the add is refused instead.
  EXPECT_EQ(first->handle->handle, second->handle->handle);
  EXPECT_NE(first->progress, second->progress);
  options.list_only = true;
  EXPECT_EQ(tarnwick::add_torrent_to_session(engine->session, seeder.bytes(), options).error(),
            tarnwick::message_text("torrent-only-listed"));
}

// A torrent given peers calls them once its check is over and its finish
// reaches the shared record with every byte counted. (How soon is the repair
// benchmark's business: a test here would only time the machine.)
TEST_F(EngineTest, PeersAreCalledOnceCheckedAndTheFinishIsReported) {
  tests::Seeder seeder;
  const auto listing = *tarnwick::core::read_torrent_listing(seeder.torrent);
  tests::TempFolder target;
  std::vector<std::size_t> all(listing.files.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  auto started = tarnwick::run_session_task({std::nullopt, seeder.bytes(), target.path, all, {seeder.peer()}});
  ASSERT_TRUE(started) << started.error();
  const auto& added = started->second;
  const auto& handle = added.handle->handle;
  bool connected = false;
  std::optional<tarnwick::ProgressCopy> reported;
  const auto end = std::chrono::steady_clock::now() + 60s;
  // Polls every 5ms for up to 60s, noting any moment with a peer, since the peer count may drop
  // again once the download finishes.
  while (!reported && std::chrono::steady_clock::now() < end) {
    connected = connected || handle.status().num_peers > 0;
    if (auto copy = tarnwick::snapshot_download_progress(*added.progress); copy.finished) reported = copy;
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(reported) << "the finish never reached the record";
  EXPECT_TRUE(connected);
  EXPECT_GT(reported->total, 0u);
  EXPECT_EQ(reported->done, reported->total);
  EXPECT_FALSE(reported->error);
  EXPECT_TRUE(tarnwick::remove_torrent_bounded(started->first, added));
}

TEST_F(EngineTest, TorrentsTooLargeToShareGoToTheUnsharedSession) {
  tests::TempFolder target;
  auto engine = tarnwick::start_torrent_session();
  ASSERT_TRUE(engine) << engine.error();
  struct Case {
    std::size_t pieces;
    bool unshared;
  };
  // The cases straddle the piece count at which the task moves a torrent to the unshared session:
  // 131,960 pieces stay shared, 131,961 and 131,962 go unshared, each logging one line.
  for (const Case c : {Case{131'960, false}, Case{131'961, true}, Case{131'962, true}}) {
    tests::LogCapture log("trace");
    auto started = tarnwick::run_session_task({*engine, tests::hand_made_torrent(c.pieces), target.path, {}, {}});
    ASSERT_TRUE(started) << started.error();
    const auto& session = started->second.session;
    EXPECT_EQ(session != engine->session, c.unshared) << c.pieces;
    EXPECT_EQ(count_containing(log.all(), "Huge has too many pieces to share: downloading it sharing nothing"),
              c.unshared ? 1u : 0u);
    // Both unshared cases land in the same session held by the engine.
    if (c.unshared) EXPECT_EQ(session, engine->unshared_session->session);  // made once, then reused
    EXPECT_TRUE(tarnwick::remove_torrent_bounded(*engine, started->second));
  }
}

TEST_F(EngineTest, SessionTaskFailures) {
  tests::TempFolder target;
  auto engine = tarnwick::start_torrent_session();
  ASSERT_TRUE(engine);
  // A staging folder that can't be made: the plain path and system error.
  std::ofstream(target.path / "file") << "x";
  auto blocked = tarnwick::run_session_task({*engine, tests::hand_made_torrent(1), target.path / "file" / "s", {}, {}});
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), (target.path / "file" / "s").string() + ": Not a directory");
  // Bytes that are no torrent.
  auto bad = tarnwick::run_session_task({*engine, {'x'}, target.path, {}, {}});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("Could not begin downloading: ")) << bad.error();
  // Piece digests with bytes past the last whole one pass the listing and
  // are refused by the engine at the add.
  auto odd = tests::hand_made_torrent(2);
  const std::string text(odd.begin(), odd.end());
  std::string cut = text;
  // The two-piece torrent's digest string declares 45 bytes and gets five more inserted two
  // characters before the end: two whole 20-byte digests plus five extra.
  cut.replace(cut.find("6:pieces40:"), 11, "6:pieces45:");
  cut.insert(cut.size() - 2, "12345");
  ASSERT_TRUE(tarnwick::core::read_torrent_listing(cut)) << "the listing takes it";
  auto refused = tarnwick::run_session_task({*engine, {cut.begin(), cut.end()}, target.path, {}, {}});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Could not begin downloading: ")) << refused.error();
  // A stuck handle is replaced by a new engine, handed back.
  auto stuck = *engine;
  stuck.stuck = std::make_shared<std::atomic<bool>>(true);
  auto fresh = tarnwick::run_session_task({stuck, tests::hand_made_torrent(1), target.path, {}, {}});
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_NE(fresh->first.session, engine->session);
  EXPECT_FALSE(fresh->first.stuck->load());
}

TEST_F(EngineTest, AnUnsharedSessionGivesNoPiece) {
  tests::Seeder source;
  // Our unshared session seeds the data already in its folder...
  tarnwick::SessionOptions options{.share = false, .local = true};
  auto session = tarnwick::create_session(options);
  ASSERT_TRUE(session) << session.error();
  tarnwick::TorrentAddOptions add;
  add.overwrite = true;
  add.output_folder = (source.root.path / "Client").string();
  auto added = tarnwick::add_torrent_to_session(*session, source.bytes(), add);
  ASSERT_TRUE(added) << added.error();
  ASSERT_TRUE(tests::eventually([&] { return tarnwick::snapshot_download_progress(*added->progress).finished; }));
  // ...and a downloader connected to it gets nothing.
  source.session->remove_torrent(source.handle);
  tests::TempFolder target;
  lt::session downloader(lt::session_params(tests::loopback_pack()));
  lt::add_torrent_params atp;
  atp.ti = std::make_shared<lt::torrent_info>(
      lt::span<const char>(source.torrent.data(), static_cast<long>(source.torrent.size())), lt::from_span);
  atp.save_path = target.path.string();
  // Cleared so the torrent starts at once instead of waiting paused or queued.
  atp.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
  atp.peers.emplace_back(lt::make_address("127.0.0.1"), (*session)->session->listen_port());
  auto handle = downloader.add_torrent(std::move(atp));
  ASSERT_TRUE(tests::eventually([&] { return handle.status().num_peers > 0; }));
  // Three seconds after connecting the downloader still has no piece.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(handle.status().num_pieces, 0);
}

}  // namespace

namespace {

// aria2c seeding the fixture client on 127.0.0.1 with DHT, discovery and
// peer exchange off; ended at the end of the test.
struct Aria2Seeder {
  pid_t pid = -1;
  // Runs aria2c in a child process; if execv fails the child exits with 127 and never returns into
  // the test.
  Aria2Seeder(const std::filesystem::path& torrent, const std::filesystem::path& folder, int port) {
    const std::vector<std::string> args = {"aria2c", "--interface=127.0.0.1", "--enable-dht=false",
                                           "--enable-dht6=false", "--bt-enable-lpd=false",
                                           "--enable-peer-exchange=false", "--check-integrity=true",
                                           "--seed-ratio=0.0", "--quiet=true", "--listen-port=" + std::to_string(port),
                                           "--bt-external-ip=127.0.0.1", "--dir=" + folder.string(), torrent.string()};
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid = ::fork();
    if (pid == 0) {
      ::execv("/usr/bin/aria2c", argv.data());
      ::_exit(127);
    }
  }
  // The seeder is stopped with SIGTERM and waited for, so no child outlives the test.
  ~Aria2Seeder() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

TEST_F(EngineTest, DownloadsWowExeFromAria2) {
  if (!std::filesystem::exists("/usr/bin/aria2c")) GTEST_SKIP() << "aria2c is not installed";
  tests::TempFolder root;
  tarnwick::core::testing::make_fixture_client(root.path / "Client");
  const auto torrent = tarnwick::core::testing::make_torrent(root.path / "Client");
  std::ofstream(root.path / "c.torrent", std::ios::binary) << torrent;
  // A port from 20000 to 39999 chosen by the process id, so test processes running together are
  // likely to differ.
  const int port = 20000 + static_cast<int>(::getpid() % 20000);
  Aria2Seeder seeder(root.path / "c.torrent", root.path, port);
  const auto listing = *tarnwick::core::read_torrent_listing(torrent);
  tests::TempFolder target;
  const auto staging = target.path / ".download";
  // A fixed second for aria2c's integrity check before the download starts.
  std::this_thread::sleep_for(1s);  // aria2c checks the files before it seeds
  // Only Wow.exe is selected, with aria2c as the single peer; the finished file must equal the
  // fixture's byte for byte.
  auto started = tarnwick::run_session_task({std::nullopt, std::vector<std::uint8_t>(torrent.begin(), torrent.end()),
                                             staging, {index_of(listing, "Wow.exe")},
                                             {{"127.0.0.1", static_cast<std::uint16_t>(port)}}});
  ASSERT_TRUE(started) << started.error();
  const auto progress = started->second.progress;
  ASSERT_TRUE(tests::eventually([&] { return tarnwick::snapshot_download_progress(*progress).finished; }, 60s));
  std::ifstream got(staging / "Wow.exe", std::ios::binary), want(root.path / "Client" / "Wow.exe", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(got), {}), std::string(std::istreambuf_iterator<char>(want), {}));
  EXPECT_TRUE(tarnwick::remove_torrent_bounded(started->first, started->second));
}

}  // namespace
