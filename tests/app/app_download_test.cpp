// The client download record as the loop handles it: the progress copy,
// stopping by phase, tidying up an abandoned staging folder, and the
// one-download rule.
#include <gtest/gtest.h>

#include <thread>

#include "src/download/handler.h"
#include "src/download/tidy.h"
#include "tests/app/app_harness.h"

using namespace app_tests;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A writer thread flips the shared `down` figure between 300 and 301 under the same mutex while
// the Tick runs. The copy must hold one of the two values and every other figure unchanged, so no
// half-written set of figures may be read.
TEST(AppDownload, TheTickCopiesTheNineFiguresUnderTheLock) {
  auto shared = std::make_shared<DownloadProgress>();
  shared->figures = ProgressCopy{"tracker down", 5, 10, 300, 20, 4, 2, true, false};
  shared->generation = 9;
  Harness h;
  ClientDownload record;
  record.phase = phase::Downloading{};
  record.added = AddedTorrent{nullptr, nullptr, shared};
  h.app.download.download = record;
  // A writer keeps changing it meanwhile.
  std::jthread writer([shared](std::stop_token stop) {
    while (!stop.stop_requested()) {
      std::lock_guard lock(shared->mutex);
      shared->figures.down = shared->figures.down == 300 ? 301 : 300;
    }
  });
  h.send(msg::Download{download_msg::Tick{}});
  writer.request_stop();
  writer.join();
  ProgressCopy copy = h.app.download.download->progress;
  EXPECT_TRUE(copy.down == 300 || copy.down == 301);
  // `down` is set back to 300 so the whole copy can be compared with the starting figures in one
  // check.
  copy.down = 300;
  EXPECT_EQ(copy, (ProgressCopy{"tracker down", 5, 10, 300, 20, 4, 2, true, false}));

  // A record waiting for a choice is not ticked.
  h.app.download.download->phase = phase::Ready{};
  // `done` changes from 5 to 7 while the phase is Ready, so a tick that copied the figures would
  // show up as 7.
  shared->figures.done = 7;
  h.send(msg::Download{download_msg::Tick{}});
  EXPECT_EQ(h.app.download.download->progress.done, 5u);
}

TEST(AppDownload, StopEndsTheRecordOrWaitsForTheStepUnderWay) {
  struct Case {
    DownloadPhase phase;
    bool removed;
  };
  // Connecting, Comparing and Putting are the phases with a step under way: the record stays and
  // is marked as stopping. Every other phase listed here drops the record at once.
  const std::vector<Case> cases = {
      {phase::Finding{}, true},    {phase::Connecting{}, false}, {phase::Ready{}, true},
      {phase::Comparing{}, false}, {phase::Putting{}, false},    {phase::Languages{}, true},
      {phase::Failed{"x"}, true},
  };
  for (const auto& c : cases) {
    // The variant index names the failing phase in the test output.
    SCOPED_TRACE(c.phase.index());
    Harness h;
    ClientDownload record;
    record.phase = c.phase;
    h.app.download.download = record;
    h.send(msg::Download{download_msg::Stop{}});
    EXPECT_EQ(!h.app.download.download.has_value(), c.removed);
    // `stopping` is checked only when the record was kept, since the optional is empty otherwise.
    if (!c.removed) EXPECT_TRUE(h.app.download.download->stopping);
  }
  // Hide and Show without a record change nothing.
  Harness h;
  h.send(msg::Download{download_msg::Hide{}});
  h.send(msg::Download{download_msg::Show{}});
  EXPECT_FALSE(h.app.download.download.has_value());
}

TEST(AppDownload, StoppingAnOfferDeletesWhatItFetched) {
  Harness h;
  const fs::path client = h.dir.path / "Northrend";
  fs::create_directories(client / ".download");
  tests::spit(client / ".download" / "Wow.exe", "MZ");
  ClientDownload record;
  record.purpose = purpose::New{};
  record.phase = phase::Ready{};
  record.staging = client / ".download";
  record.found = FoundTorrent{};
  record.found->made = true;
  h.app.download.download = record;
  h.send(msg::Download{download_msg::Stop{}});
  // The tidy-up runs as a task, so the folder is gone only once its single reply has arrived and
  // been fed back through `update`.
  EXPECT_EQ(h.pump(1).size(), 1u);  // Tidied
  EXPECT_FALSE(fs::exists(client));
  EXPECT_TRUE(h.app.errors.empty());
}

TEST(AppDownload, RemovingAStagingFolderKeepsWhatIsNotOurs) {
  tests::TempDir dir;
  const fs::path client = dir.path / "WoW";
  fs::create_directories(client / ".download" / "Data");
  tests::spit(client / "Wow.exe", "MZ");
  // The staging folder and its `Data` subfolder go, while `Wow.exe` beside it in the client folder
  // stays.
  EXPECT_TRUE(remove_staging_folder(client / ".download", true));
  EXPECT_FALSE(fs::exists(client / ".download"));
  EXPECT_TRUE(fs::exists(client / "Wow.exe"));
  // Already gone: no error.
  EXPECT_TRUE(remove_staging_folder(client / ".download", true));
  // A staging folder that can't be deleted names itself (permissions don't hold back root).
  if (::geteuid() == 0) return;
  fs::create_directories(client / "locked" / ".download" / "x");
  // Without write permission on `.download`, its child `x` cannot be unlinked, so the removal
  // fails.
  fs::permissions(client / "locked" / ".download", fs::perms::owner_read | fs::perms::owner_exec);
  auto failed = remove_staging_folder(client / "locked" / ".download", false);
  // Permissions are restored before the assertions, so an aborting ASSERT still leaves a tree that
  // TempDir can delete.
  fs::permissions(client / "locked" / ".download", fs::perms::owner_all);
  ASSERT_FALSE(failed);
  // The error text starts with the folder's path and ": ", so the message names the folder it
  // could not delete.
  EXPECT_TRUE(failed.error().starts_with((client / "locked" / ".download").string() + ": ")) << failed.error();
}

TEST(AppDownload, ANewDownloadWaitsForTheJobUnderWay) {
  Harness h;
  h.app.config.installations = {"/games/a"};
  h.app.setup = new_setup_form(true);
  ClientDownload check;
  check.purpose = purpose::Files{};
  check.phase = phase::Comparing{};
  check.client = "/games/a";
  h.app.download.download = check;
  // A Files check that is still Comparing blocks a new job. Once it reaches Intact, a job may
  // start.
  EXPECT_FALSE(may_start_download_job(h.app.download));
  h.app.download.download->phase = phase::Intact{};
  EXPECT_TRUE(may_start_download_job(h.app.download));
  (void)start_download_job(h.app.download, download_job::New{"/games/b", parse_torrent_source("magnet:?xt=urn:btih:x")}, h.app.config,
                           h.app.web_client);
  // The new job replaces the finished check record: its purpose is New and its job number is 1.
  ASSERT_TRUE(h.app.download.download);
  EXPECT_TRUE(is_new(h.app.download.download->purpose));
  EXPECT_EQ(h.app.download.download->job, 1u);
}
