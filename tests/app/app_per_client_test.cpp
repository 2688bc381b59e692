// Per-client state: following the patch inspections by the report's
// identity, stopping a forgotten client's download, and forgetting an
// unfinished download.
#include <gtest/gtest.h>

#include "src/app/per_client.h"
#include "tests/app/app_harness.h"

using namespace app_tests;
namespace fs = std::filesystem;

namespace {
// A scan of the current client ends with a new result object.
std::shared_ptr<const PatchInspection> inspected(Harness& h, const fs::path& folder) {
  h.app.patches.current = folder;
  h.app.patches.entries[folder].state = scan_state::Started{};
  auto report = std::make_shared<PatchInspection>();
  report->order = std::make_shared<const core::mpq::LoadOrder>();
  h.send(msg::Patches{patch_msg::Inspected{folder, report}});
  return report;
}
}  // namespace

TEST(AppPerClient, TheModsPageFollowsThePatchInspectionsByTheReportsIdentity) {
  Harness h;
  const fs::path a = "/games/a";
  h.open(a);
  auto& mods = h.app.clients.mods;
  mods.cache_folder = h.dir.path / "mpq";
  mods.statuses[a] = {};
  auto looks = [&] { return mods.look_generations[a]; };

  // The inspection runs: the client's patches are being looked at; no look of its mods.
  h.app.patches.entries[a].state = scan_state::Started{};
  (void)sync_patch_state(h.app);
  EXPECT_EQ(looks(), 0u);
  EXPECT_TRUE(h.app.clients.inspecting.contains(a));
  EXPECT_TRUE(mods.patch_looks.contains(a));

  // It finishes: the page holds it with the client's locale, and its mods are looked at once.
  auto report = inspected(h, a);
  EXPECT_EQ(looks(), 1u);
  EXPECT_FALSE(mods.patch_looks.contains(a));
  EXPECT_EQ(mods.inspections.at(a).inspection, report);
  // The same report again starts nothing; an equal report in a new object does.
  (void)sync_patch_state(h.app);
  EXPECT_EQ(looks(), 1u);
  inspected(h, a);
  EXPECT_EQ(looks(), 2u);

  // Another client opened: only its inspection is held; a running one drops it.
  const fs::path b = "/games/b";
  h.open(b);
  inspected(h, b);
  EXPECT_FALSE(mods.inspections.contains(a));
  EXPECT_TRUE(mods.inspections.contains(b));
  h.app.patches.entries[b] = ClientPatches{scan_state::Started{}};
  (void)sync_patch_state(h.app);
  EXPECT_FALSE(mods.inspections.contains(b));
  EXPECT_TRUE(mods.patch_looks.contains(b));
}

TEST(AppPerClient, StoppingAForgottenClientsDownloadFollowsItsPhase) {
  struct Case {
    DownloadPhase phase;
    bool removed;
  };
  const std::vector<Case> cases = {
      {phase::Finding{}, true},     {phase::Connecting{}, false},  {phase::GettingExe{}, true},
      {phase::ReadingExe{}, false}, {phase::Ready{}, true},        {phase::Comparing{}, false},
      {phase::CheckingMods{}, false}, {phase::Checked{}, true},    {phase::Intact{}, true},
      {phase::Damaged{}, true},     {phase::Languages{}, true},    {phase::Languages{{}, true}, false},
      {phase::Readying{}, false},   {phase::Downloading{}, true},  {phase::Putting{}, false},
      {phase::Failed{"x"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase.index());
    DownloadState state;
    ClientDownload record;
    record.client = "C:\\Games\\WoW";
    record.phase = c.phase;
    state.download = record;
    // Another client's forgetting leaves the record alone.
    EXPECT_TRUE(stop_download_for_client(state, "/games/other").is_none());
    EXPECT_FALSE(state.download->stopping);
    (void)stop_download_for_client(state, "C:/Games/WoW/");
    EXPECT_EQ(!state.download.has_value(), c.removed);
    if (!c.removed) EXPECT_TRUE(state.download->stopping);
  }
  // A running comparison is asked to stop.
  DownloadState state;
  phase::Comparing comparing;
  state.download = ClientDownload{};
  state.download->client = "/games/a";
  state.download->phase = comparing;
  (void)stop_download_for_client(state, "/games/a");
  EXPECT_TRUE(comparing.stop->load());
}

TEST(AppPerClient, ForgettingAnUnfinishedDownloadMatchesItsInfoHashExactly) {
  Config config;
  ClientTorrent a, b, c;
  a.info_hash = "abcd";
  b.info_hash = "ABCD";
  c.info_hash = "abcd";
  c.name = "second";
  config.downloads = {a, b, c};
  forget_unfinished_download(config, "ABCD");
  ASSERT_EQ(config.downloads.size(), 2u);
  EXPECT_EQ(config.downloads[0].info_hash, "abcd");
  forget_unfinished_download(config, "abcd");
  EXPECT_TRUE(config.downloads.empty());
}

TEST(AppPerClient, FilesChangedMarkAFolderAndReadItWhenShown) {
  Harness h;
  const fs::path folder = h.dir.path;
  h.open(folder);
  h.send(msg::SelectTab{Tab::Clients});
  EXPECT_EQ(h.pump(1).size(), 1u);
  ASSERT_EQ(h.app.clients.reads[folder], 1u);
  // Another folder is only marked.
  (void)client_files_changed(h.app, "/games/other");
  EXPECT_TRUE(h.app.clients.stale_clients.contains("/games/other"));
  EXPECT_FALSE(h.app.clients.reads.contains("/games/other"));
  // The selected one shown is read at once.
  h.run(client_files_changed(h.app, folder));
  EXPECT_EQ(h.app.clients.reads[folder], 2u);
  EXPECT_FALSE(h.app.clients.stale_clients.contains(folder));
}
