// Quitting: the list of work under way, the quit messages, deleting what a
// new client's download left, and a quit that leaves running work behind.
#include <gtest/gtest.h>

#include <thread>

#include "src/app/quit.h"
#include "src/app/update.h"
#include "tests/app/app_harness.h"

using namespace app_tests;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Builds a download record at the given phase, purpose and progress, always for the client folder
// "/games/Northrend", so every line the tests expect names Northrend. The done and total counts
// feed the percentage: 999 of 1000 is expected as "99%", not "100%".
ClientDownload downloading(DownloadPhase phase, DownloadPurpose purpose, std::uint64_t done, std::uint64_t total) {
  ClientDownload r;
  r.phase = std::move(phase);
  r.purpose = std::move(purpose);
  r.client = "/games/Northrend";
  r.progress.done = done;
  r.progress.total = total;
  return r;
}

// Catalog installs under way by name, each downloading or being called off.
std::map<std::string, RunningInstall> installs(std::vector<std::pair<std::string, bool>> list) {
  std::map<std::string, RunningInstall> out;
  // Each name is keyed as "key " plus the name, so the map, and with it the listing order, follows
  // the names alphabetically. A true flag puts the install in the Cancelling stage; otherwise its
  // stage is left at its default.
  for (auto& [name, cancelling] : list) {
    RunningInstall running;
    running.name = name;
    if (cancelling) running.stage = InstallStage::Cancelling{};
    out.emplace("key " + name, std::move(running));
  }
  return out;
}

}  // namespace

// The expected order is: catalog installs (Alpha before Zeta, in map order), the install from a
// file, the mod job, the settings import, then the client download. "Gone" is being cancelled and
// gets no line.
TEST(AppQuit, TheWorkUnderWayIsListedInItsOrder) {
  Harness h;
  h.app.addons.installs = installs({{"Zeta", false}, {"Alpha", false}, {"Gone", true}});
  // Only the archive's file name, "Bags.zip", appears in the line, not its folder.
  h.app.addons.external = external_install::Installing{fs::path("/home/me/Bags.zip"), {}};
  // The mod job's line is its own third field, taken as written.
  h.app.clients.mods.job = ModJob{"/games/a", "hd", "Installing HD textures"};
  h.app.transfer = transfer_state::Restoring{};
  // A download for files is described as a repair. 999 of 1000 gives 99%, so the percentage rounds
  // down.
  h.app.download.download = downloading(phase::Downloading{}, purpose::Files{}, 999, 1000);
  EXPECT_EQ(activity_description(h.app),
            (std::vector<std::string>{"Installing Alpha", "Installing Zeta", "Installing from Bags.zip",
                                      "Installing HD textures", "Importing saved settings",
                                      "Repairing Northrend: 99%"}));
}

// Each case gives one phase and its expected line. Connecting with total 0 expects 0% although
// done is 5, so a zero total divides nothing. Readying at 1 of 3 gives 33%. Both Wow.exe phases
// ignore the progress counts. Comparing, Ready and Failed add no line at all.
TEST(AppQuit, EachDownloadPhaseGivesItsLine) {
  struct Case {
    DownloadPhase phase;
    DownloadPurpose purpose;
    std::uint64_t done, total;
    std::string line;  // empty: none
  };
  const std::vector<Case> cases = {
      {phase::Connecting{}, purpose::Resume{}, 5, 0, "Downloading Northrend: 0%"},
      {phase::Readying{}, purpose::Resume{}, 1, 3, "Downloading Northrend: 33%"},
      {phase::GettingExe{}, purpose::New{}, 0, 0, "Downloading Wow.exe of Northrend, to check its version"},
      {phase::ReadingExe{}, purpose::New{}, 0, 0, "Downloading Wow.exe of Northrend, to check its version"},
      {phase::Putting{}, purpose::Files{}, 1000, 1000, "Putting the files of Northrend in place: 100%"},
      {phase::Comparing{}, purpose::Files{}, 1, 2, ""},
      {phase::Ready{}, purpose::New{}, 1, 2, ""},
      {phase::Failed{"x"}, purpose::New{}, 1, 2, ""},
  };
  for (const auto& c : cases) {
    // The expected line labels each iteration; the three cases with no line show as an empty
    // trace.
    SCOPED_TRACE(c.line);
    Harness h;
    h.app.download.download = downloading(c.phase, c.purpose, c.done, c.total);
    auto lines = activity_description(h.app);
    if (c.line.empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{c.line});
    }
  }
}

// Name precedence: a recorded torrent's name wins over the found listing's name, and with neither
// of them the text is "the torrent", whatever the client path holds.
TEST(AppQuit, TheDownloadsNameFallsBackToTheTorrent) {
  ClientDownload r;
  r.client = fs::path("/games/\xff\xfe");
  EXPECT_EQ(client_download_name(r), "the torrent");
  r.found = FoundTorrent{};
  r.found->listing = std::make_shared<const TorrentListing>(TorrentListing{"Listed", "", {}});
  EXPECT_EQ(client_download_name(r), "Listed");
  r.torrent = ClientTorrent{};
  r.torrent->name = "Recorded";
  EXPECT_EQ(client_download_name(r), "Recorded");
}

// With nothing under way, a quit request exits once and issues exactly one window Close. With work
// under way, it only sets the quitting flag and waits for the user's choice.
TEST(AppQuit, QuittingAsksOnlyWhileWorkIsUnderWay) {
  Harness h;
  h.send(msg::QuitRequested{});
  EXPECT_EQ(h.exits, 1);
  EXPECT_EQ(h.operations_of<toolkit::window::Close>().size(), 1u);

  Harness busy;
  busy.app.addons.installs = installs({{"Alpha", false}});
  busy.send(msg::QuitRequested{});
  EXPECT_TRUE(busy.app.quitting);
  EXPECT_EQ(busy.exits, 0);
  // KeepOpen takes back the question, and nothing exits.
  busy.send(msg::KeepOpen{});
  EXPECT_FALSE(busy.app.quitting);
  // The question is asked again, and QuitAnyway then ends the app even though the install is still
  // listed.
  busy.send(msg::QuitRequested{});
  busy.send(msg::QuitAnyway{});
  EXPECT_EQ(busy.exits, 1);

  // A cancelled install winding down asks nothing.
  Harness cancelled;
  cancelled.app.addons.installs = installs({{"Alpha", true}});
  cancelled.send(msg::QuitRequested{});
  EXPECT_EQ(cancelled.exits, 1);
  // No question is raised, so the quitting flag stays unset.
  EXPECT_FALSE(cancelled.app.quitting);
}

// The table sets which parts of a download record are present and expects the on-disk result. The
// staging folder goes only for a New download that was staged and never recorded its torrent. The
// client folder also goes only when the download made that folder and it holds nothing else.
TEST(AppQuit, OnlyANewClientsDownloadThatNeverRecordedItsTorrentIsDeleted) {
  struct Case {
    const char* what;
    DownloadPurpose purpose;
    bool staged;       // the download made its staging folder
    bool recorded;     // its ClientTorrent was recorded
    bool made;         // it created the client folder
    bool other_files;  // the client folder holds files of its own
    bool staging_gone, folder_gone;
  };
  const std::vector<Case> cases = {
      {"still finding its torrent", purpose::New{}, false, false, true, false, false, false},
      {"Wow.exe fetched into a folder it made", purpose::New{}, true, false, true, false, true, true},
      {"Wow.exe fetched into the user's folder", purpose::New{}, true, false, false, false, true, false},
      {"a folder it made that holds other files", purpose::New{}, true, false, true, true, true, false},
      {"its torrent recorded", purpose::New{}, true, true, true, false, false, false},
      {"a resumed download", purpose::Resume{}, true, false, true, false, false, false},
      {"a repair", purpose::Files{}, true, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tests::TempDir dir;
    const fs::path client = dir.path / "Northrend";
    const fs::path staging = client / ".download";
    // The staging folder holds a file, so deleting it must remove a folder that is not empty.
    fs::create_directories(staging);
    tests::spit(staging / "Wow.exe", "MZ");
    if (c.other_files) tests::spit(client / "notes.txt", "mine");
    DownloadState state;
    ClientDownload record;
    record.purpose = c.purpose;
    record.phase = phase::Ready{};
    // With no staging path on the record (the first case), nothing on disk is touched, although
    // the folder exists.
    if (c.staged) record.staging = staging;
    if (c.recorded) record.torrent = ClientTorrent{};
    record.found = FoundTorrent{};
    record.found->folder = client;
    record.found->made = c.made;
    state.download = record;
    delete_undownloaded_client(state);
    // Whatever happens on disk, the record itself is always cleared.
    EXPECT_FALSE(state.download.has_value());
    EXPECT_EQ(!fs::exists(staging), c.staging_gone);
    EXPECT_EQ(!fs::exists(client), c.folder_gone);
    // A folder spared because it holds the user's files keeps those files.
    if (c.other_files) EXPECT_TRUE(fs::exists(client / "notes.txt"));
  }
  // A staging folder the user removed by hand is no error.
  DownloadState state;
  // The record has no found torrent and a staging path that does not exist; the call must still
  // clear the record.
  ClientDownload record;
  record.purpose = purpose::New{};
  record.staging = "/nonexistent/tarnwick/.download";
  state.download = record;
  delete_undownloaded_client(state);
  EXPECT_FALSE(state.download.has_value());
}

// Only a game that a launcher started and that is still running blocks the update; games not
// started by a launcher, or not running, do not.
TEST(AppQuit, TheUpdateIsBlockedByWorkOrByAGameALauncherStarted) {
  Harness h;
  EXPECT_FALSE(describe_update_block(h.app));
  h.app.games["/games/a"] = GameRun{.from_launcher = false, .running = true};
  EXPECT_FALSE(describe_update_block(h.app));
  h.app.games["/games/b"] = GameRun{.from_launcher = true, .running = false};
  EXPECT_FALSE(describe_update_block(h.app));
  h.app.games["/games/b"].running = true;
  EXPECT_EQ(describe_update_block(h.app),
            "Close the game first: Windows keeps the launcher's file while the game runs.");
  h.app.addons.installs = installs({{"Alpha", false}, {"Beta", false}});
  EXPECT_EQ(describe_update_block(h.app), "Finish or stop what is under way first: Installing Alpha, Installing Beta");
}

// wait returns true at once when no save has begun, even with a zero timeout. After begin, it
// returns false only after the full timeout has passed.
TEST(AppQuit, QuittingWaitsForTheSaveUnderWayOnly) {
  SettingsSaver saver;
  EXPECT_TRUE(saver.wait(0ms));
  saver.begin();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(saver.wait(50ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  // end is called from another thread 30 ms in, so the 5 s wait returns true long before its
  // limit.
  std::thread ender([&] {
    std::this_thread::sleep_for(30ms);
    saver.end();
  });
  EXPECT_TRUE(saver.wait(5s));
  ender.join();
}

namespace {

// The quit of a real loop: a job sleeps a minute, the state holds an object
// whose destructor blocks, a settings change was just made. The process
// must end at once with status 0 once the change is on disk.
[[noreturn]] void quit_while_work_runs(const fs::path& settings) {
  auto runtime = toolkit::Runtime::start().value();
  auto box = std::make_shared<toolkit::Mailbox>();
  toolkit::Executor executor(*runtime, box);
  App app;
  app.settings_path = settings;
  app.download.engine = TorrentEngine{};
  // A shared_ptr built from a null pointer with a custom deleter still runs that deleter when its
  // last owner goes. Destroying the app state would therefore sleep a minute, so a quick exit
  // shows the state was never destroyed.
  app.download.engine->session = std::shared_ptr<EngineSession>(static_cast<EngineSession*>(nullptr),
                                                                [](EngineSession*) { std::this_thread::sleep_for(60s); });
  // This task would block a worker for a minute before answering Refresh, so a quit that waited
  // for running jobs would take far too long.
  executor.run(toolkit::Task<Message>::blocking(
                   [] {
                     std::this_thread::sleep_for(60s);
                     return 0;
                   },
                   [](toolkit::Outcome<int>) -> Message { return msg::Refresh{}; })
                   .into_core());
  app.config.discord = true;
  // The save must be started before the quit, so that the quit has a save under way to wait for.
  executor.run(save_settings(app).into_core());
  executor.run(update(app, msg::QuitRequested{}).into_core());
  // Reaching this line would give status 3, which fails the ExitedWithCode(0) check.
  std::_Exit(3);  // not reached: the quit ends the process
}

}  // namespace

TEST(AppQuitDeathTest, QuittingEndsAtOnceAfterTheSaveUnderWay) {
  // Forked, so that the child writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  tests::TempDir dir;
  const fs::path settings = dir.path / "config.toml";
  const auto start = std::chrono::steady_clock::now();
  // The empty pattern matches any stderr output, so only the exit status is checked.
  EXPECT_EXIT(quit_while_work_runs(settings), ::testing::ExitedWithCode(0), "");
  // Well under a second, while both the job and the deleter sleep 60 s, so neither was waited on.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // The parent reads the file the forked child wrote, which shows the save finished before the
  // child exited.
  auto saved = read_settings(settings);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->discord);
}
