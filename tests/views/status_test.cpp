// The Clients tab's status line, the self-update control and the hidden
// download's summary line, as tables of states and their texts.
#include <gtest/gtest.h>

#include "src/download/view.h"
#include "src/views/download_summary.h"
#include "src/views/status.h"
#include "tests/views/support.h"

namespace {

namespace tk = toolkit;
using namespace tarnwick;
using views_tests::English;

const std::filesystem::path FOLDER = "/games/wotlk";

// Builds a download record for FOLDER with the given purpose, phase and progress. Any other field
// a test needs, such as hidden or the bytes down, is set afterwards.
ClientDownload record(DownloadPurpose purpose, DownloadPhase phase, std::uint64_t done = 0, std::uint64_t total = 0) {
  ClientDownload r;
  r.client = FOLDER;
  r.purpose = std::move(purpose);
  r.phase = std::move(phase);
  r.progress.done = done;
  r.progress.total = total;
  return r;
}

App app_with_client() {
  App app;
  // The Opening state is enough to give the status line a selected folder.
  app.client = client_state::Opening{FOLDER};
  return app;
}

using StatusLine = English;

TEST_F(StatusLine, RepairPhasesGiveTheirLine) {
  struct Case {
    DownloadPhase phase;
    std::uint64_t done, total;
    std::optional<std::string> line;
  };
  // The percentage is done times 100 over total, rounded down: 1 of 3 gives 33 and 3 of 8 gives
  // 37. Comparing and CheckingMods say Checking, and the download phases say Repairing. Connecting
  // and Readying show 0% whatever the progress.
  const Case cases[] = {
      {phase::Finding{}, 0, 0, "Finding its torrent…"},
      {phase::Comparing{}, 1, 3, "Checking: 33%"},
      {phase::CheckingMods{}, 9, 8, "Checking: 100%"},  // done may pass the total
      {phase::Connecting{}, 0, 0, "Repairing: 0%"},
      {phase::Readying{}, 0, 0, "Repairing: 0%"},
      {phase::Downloading{}, 3, 8, "Repairing: 37%"},
      {phase::Putting{}, 8, 8, "Repairing: 100%"},
      {phase::Checked{}, 0, 0, std::nullopt},  // goes on to the stored outcome: none here
  };
  for (const auto& c : cases) {
    App app = app_with_client();
    app.download.download = record(purpose::Files{}, c.phase, c.done, c.total);
    EXPECT_EQ(clients_status_line(app), c.line) << c.phase.index();
  }
}

TEST_F(StatusLine, OtherFolderOrPurposeShowsTheStoredOutcome) {
  for (bool other_folder : {true, false}) {
    App app = app_with_client();
    // A repair line is given only for a Files download of the selected folder. Resume, or a Files
    // download of another folder, falls through to the stored check.
    app.download.download = record(other_folder ? DownloadPurpose(purpose::Files{}) : DownloadPurpose(purpose::Resume{}),
                                   phase::Downloading{}, 3, 8);
    if (other_folder) app.download.download->client = "/games/other";
    app.download.client_checks[FOLDER] = client_check::Intact{0};
    EXPECT_EQ(clients_status_line(app), "Every file is intact.");
  }
}

TEST_F(StatusLine, FileAndPatchLinesJoinedByOneSpace) {
  struct Case {
    std::optional<ClientCheck> check;
    std::optional<std::uint64_t> things;
    std::optional<std::string> line;
  };
  // The check sentence and the reports sentence are joined by one space. A report count of 0 gives
  // the sentence that nothing is wrong with the patches, while a missing count gives no second
  // sentence. Counts of 1 take the singular form (file, thing).
  const Case cases[] = {
      {client_check::Damaged{3, 2}, 0,
       "3 files are missing or changed; 2 that mods replaced are left alone. Nothing is wrong with its patches."},
      {client_check::Intact{0}, std::nullopt, "Every file is intact."},
      {client_check::Repaired{1}, 2,
       "Repaired: every file is intact; 1 that a mod replaced is left alone. 2 things to look at: see the check."},
      {client_check::Damaged{1, 0}, std::nullopt, "1 file is missing or changed."},
      {std::nullopt, 1, "1 thing to look at: see the check."},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    App app = app_with_client();
    // A path written with the other separator is the same folder.
    if (c.check) app.download.client_checks["\\games\\wotlk"] = *c.check;
    if (c.things) app.download.client_reports[FOLDER] = *c.things;
    EXPECT_EQ(clients_status_line(app), c.line);
  }
  // An App with no client has no status line at all.
  EXPECT_EQ(clients_status_line(App{}), std::nullopt) << "no selected client";
}

using UpdateBlock = English;

// What the update block showed: the link's text, the control's text and, for buttons only, whether
// a click went through.
struct UpdateView {
  std::optional<std::string> link;
  std::optional<std::string> control;
  std::optional<bool> enabled;
};

UpdateView look(const App& app, bool replaceable) {
  // The lambda answers whether the program file can be replaced. When the block is absent, every
  // field stays empty.
  auto block = view_update_block(app, [replaceable] { return replaceable; });
  if (!block) return {};
  auto sim = views_tests::simulate(std::move(*block), {300, 200});
  UpdateView out;
  if (auto link = sim.find_text("New version 2.3.0 ↗")) out.link = std::string(*link->text());
  // Each candidate text is tried in turn, and the last one found is kept as the control.
  for (const char* text : {"Update", "Restart to update", "Downloading… 50%", "Downloading… 100%", "Downloading… 0%"}) {
    if (sim.find_text(text)) out.control = text;
  }
  // A download in progress is text only, so no click is tried and enabled stays empty.
  if (out.control && out.control->starts_with("Downloading")) return out;
  // Buttons: the enabled state of the one holding the control's text.
  if (out.control) {
    const auto found = sim.find_text(*out.control);
    const auto clicked = sim.click(*found);
    // Enabled is judged by whether the click yielded a message.
    out.enabled = !clicked.empty();
  }
  return out;
}

TEST_F(UpdateBlock, ShowsWhatTheReleaseAndProgramFileAllow) {
  const NewerRelease with_exe{"2.3.0", Binary{"https://example.invalid/tarnwick", "", 0}};
  const NewerRelease without_exe{"2.3.0", std::nullopt};
  struct Case {
    const char* name;
    std::optional<NewerRelease> newer;
    UpdateDownload download;
    bool replaceable;
    std::optional<std::string> control;
  };
  // The link appears whenever a newer release exists. The control appears only when that release
  // has an executable and the file is replaceable. A size of 0 shows 0%, and 150 of 100 is capped
  // at 100%.
  const Case cases[] = {
      {"no newer release", std::nullopt, update_download::NotStarted{}, true, std::nullopt},
      {"no executable", without_exe, update_download::NotStarted{}, true, std::nullopt},
      {"not writable", with_exe, update_download::NotStarted{}, false, std::nullopt},
      {"idle", with_exe, update_download::NotStarted{}, true, "Update"},
      {"half", with_exe, update_download::Downloading{50, 100}, true, "Downloading… 50%"},
      {"size 0", with_exe, update_download::Downloading{0, 0}, true, "Downloading… 0%"},
      {"more than the size", with_exe, update_download::Downloading{150, 100}, true, "Downloading… 100%"},
      {"ready", with_exe, update_download::Ready{"/tmp/new"}, true, "Restart to update"},
  };
  for (const auto& c : cases) {
    App app;
    app.self_update.newer = c.newer;
    app.self_update.download = c.download;
    const auto seen = look(app, c.replaceable);
    EXPECT_EQ(seen.link.has_value(), c.newer.has_value()) << c.name;
    EXPECT_EQ(seen.control, c.control) << c.name;
  }
}

TEST_F(UpdateBlock, RestartDisabledWithTheBlockAsTooltip) {
  App app;
  app.self_update.newer = NewerRelease{"2.3.0", Binary{"https://example.invalid/tarnwick", "", 0}};
  app.self_update.download = update_download::Ready{"/tmp/new"};
  // GameRun{true, true} marks a game this launcher started that is still running. While it runs,
  // the restart button is disabled.
  app.games[FOLDER] = GameRun{true, true};
  auto block = view_update_block(app, [] { return true; });
  ASSERT_TRUE(block);
  // The control is the block's second child: the button inside its tooltip.
  const auto& tip = block->widget().child(1).child(1);
  ASSERT_TRUE(tip.shown_text());
  EXPECT_EQ(*tip.shown_text(), "Close the game first: Windows keeps the launcher's file while the game runs.");
  auto sim = views_tests::simulate(std::move(*block), {400, 300});
  auto restart = sim.find_text("Restart to update");
  ASSERT_TRUE(restart);
  EXPECT_TRUE(sim.click(*restart).empty());

  // A game started elsewhere does not block it.
  app.games[FOLDER] = GameRun{false, true};
  // view_update_block is dereferenced directly: with a newer release, an executable and a
  // replaceable file, the block is present.
  auto free = views_tests::simulate(std::move(*view_update_block(app, [] { return true; })), {400, 300});
  const auto messages = free.click("Restart to update");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<update_msg::Restart>(std::get<msg::Update>(messages[0]).message));
}

TEST_F(UpdateBlock, LinkOpensThePage) {
  App app;
  app.self_update.newer = NewerRelease{"2.3.0", std::nullopt};
  auto sim = views_tests::simulate(std::move(*view_update_block(app, [] { return true; })), {400, 300});
  const auto messages = sim.click("New version 2.3.0 ↗");
  ASSERT_EQ(messages.size(), 1u);
  // The link sends OpenPage even without an executable, when no control is shown.
  EXPECT_TRUE(std::holds_alternative<update_msg::OpenPage>(std::get<msg::Update>(messages[0]).message));
}

using DownloadSummary = English;

TEST_F(DownloadSummary, EachPhaseHasItsSentence) {
  struct Case {
    DownloadPhase phase;
    const char* text;
  };
  // The folder's last component, wotlk, names the client in every sentence. Progress 1 of 3 gives
  // 33%, and 1023 bytes shows as 1 KB/s. Connecting and Readying share one sentence.
  const Case cases[] = {
      {phase::Finding{}, "Looking at wotlk…"},
      {phase::Connecting{}, "Downloading wotlk…"},
      {phase::GettingExe{}, "Downloading Wow.exe of wotlk…"},
      {phase::ReadingExe{}, "Looking at wotlk…"},
      {phase::Ready{}, "wotlk is ready to download."},
      {phase::Comparing{}, "Checking the files of wotlk: 33%"},
      {phase::CheckingMods{}, "Checking the mods of wotlk: 33%"},
      {phase::Checked{}, "wotlk was checked."},
      {phase::Intact{}, "Every file of wotlk is intact."},
      {phase::Damaged{}, "Files of wotlk are missing or changed."},
      {phase::Languages{}, "The languages of wotlk."},
      {phase::Readying{}, "Downloading wotlk…"},
      {phase::Downloading{}, "Downloading wotlk: 33%, 1 KB/s"},
      {phase::Putting{}, "Putting the files of wotlk in place: 33%"},
      {phase::Failed{"the disk is full"}, "wotlk: the disk is full"},
  };
  for (const auto& c : cases) {
    // Resume is the purpose here, so the download phases use the verb Downloading. Files would use
    // Repairing.
    auto r = record(purpose::Resume{}, c.phase, 1, 3);
    r.progress.down = 1023;
    EXPECT_EQ(download_summary_text(r), c.text) << c.phase.index();
  }
}

TEST_F(DownloadSummary, RepairVerbSpeedsAndPercentEdges) {
  auto r = record(purpose::Files{}, phase::Downloading{}, 3, 3);
  r.progress.down = 1048576;
  // 1048576 bytes shows as 1.0 MB/s, one decimal place, and 3 of 3 gives 100%.
  EXPECT_EQ(download_summary_text(r), "Repairing wotlk: 100%, 1.0 MB/s");
  r.phase = phase::Readying{};
  EXPECT_EQ(download_summary_text(r), "Repairing wotlk…");
  r = record(purpose::Files{}, phase::Comparing{}, 5, 0);
  // A total of 0 gives 0% even with 5 done, so there is no division by zero.
  EXPECT_EQ(download_summary_text(r), "Checking the files of wotlk: 0%");
}

TEST_F(DownloadSummary, OnlyAHiddenRecordGivesTheLine) {
  EXPECT_FALSE(view_download_summary(std::nullopt, {}));
  auto r = record(purpose::Files{}, phase::Checked{});
  // A record that is not hidden has its own dialog, so no summary line is given.
  EXPECT_FALSE(view_download_summary(r, {}));
  r.hidden = true;
  auto sim = views_tests::simulate(std::move(*view_download_summary(r, {})), {600, 100});
  EXPECT_TRUE(sim.find_text("wotlk was checked."));
  const auto messages = sim.click("Show");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<download_msg::Show>(std::get<msg::Download>(messages[0]).message));
}

TEST_F(DownloadSummary, SparedFilesSuffix) {
  // Nothing is added for 0. One and more than one take the singular and plural wording.
  EXPECT_EQ(spared_files_text(0), "");
  EXPECT_EQ(spared_files_text(1), "; 1 that a mod replaced is left alone");
  EXPECT_EQ(spared_files_text(4), "; 4 that mods replaced are left alone");
}

}  // namespace
