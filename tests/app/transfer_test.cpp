// The transfer handler: its states, log lines, toasts and outcomes, table by
// table, and an export and an import run through the application loop with
// a picker that answers at once.
#include <gtest/gtest.h>

#include "core/transfer/export.h"
#include "src/app/quit.h"
#include "src/transfer/handler.h"
#include "tests/app/app_harness.h"
#include "tests/app/log_capture.h"
#include "tests/core/transfer_support.h"

namespace {

namespace fs = std::filesystem;
using namespace tarnwick;
using app_tests::Harness;

// Answers every dialog with the path it was given (none: cancelled) and counts the questions.
struct AnsweringPicker : platform::FilePicker {
  // An empty answer stands for a cancelled dialog.
  std::optional<fs::path> answer;
  // asked counts calls to all three dialogs. last_title is set only by the open and save dialogs.
  int asked = 0;
  std::string last_title;
  platform::Picked folder(const std::string&) override { return ++asked, answer; }
  platform::Picked open_file(const std::string& title, const platform::FileFilter& filter) override {
    ++asked;
    last_title = title;
    // This check sits inside the picker, so any open dialog asked for with a filter other than zip
    // alone fails the running test.
    EXPECT_EQ(filter.extensions, std::vector<std::string>{"zip"});
    return answer;
  }
  platform::Picked save_file(const std::string& title, const std::string& name, const platform::FileFilter&) override {
    ++asked;
    last_title = title;
    // The save dialog must be offered this default file name.
    EXPECT_EQ(name, "tarnwick-addons.zip");
    return answer;
  }
};

// The preview always uses the path "/backups/mine.zip". For example, preview_with(2, {"Bags",
// "Atlas"}) lists WTF/Account/ME/SavedVariables/F0.lua and F1.lua, plus two entries named Bags and
// Atlas.
ImportPreview preview_with(std::size_t saved_files, std::vector<std::string> installs = {}) {
  ImportPreview p;
  p.path = "/backups/mine.zip";
  for (std::size_t i = 0; i < saved_files; ++i) p.saved_files.push_back(fmt::format("WTF/Account/ME/SavedVariables/F{}.lua", i));
  for (auto& name : installs) {
    core::Entry e;
    e.name = name;
    // Each entry gets one download that lists one folder named like the entry.
    e.downloads.push_back(core::Download{"gh", name, "u", {}, {core::Folder{name, {}, {}, {}}}, {}, {}, {}});
    p.to_install.push_back(std::move(e));
  }
  return p;
}

// One row of the handler table: the state and message to start from, whether a client is open,
// whether the game runs, and then the expected results.
struct Step {
  TransferState state;
  TransferMessage message;
  bool client = true;
  bool game_running = false;
  // What follows.
  std::size_t state_index;
  // task tells whether a non-empty task is expected, toasts how many toasts are expected, and
  // outcome whether an outcome is expected. what labels the row in failure traces.
  bool task;
  std::size_t toasts;
  bool outcome;
  const char* what;
};

TEST(TransferHandler, StatesTasksToastsAndOutcomes) {
  using namespace transfer_msg;
  namespace st = transfer_state;
  const core::AddonScan scan;
  const core::Catalog catalog;
  // These constants assume TransferState lists its alternatives as Idle, Busy, Preview, Restoring.
  const std::size_t IDLE = 0, BUSY = 1, PREVIEW = 2, RESTORING = 3;
  // The two "game running" rows show that a running game only blocks a confirm when there are
  // saved files. A preview with 2 files stays in Preview with no task, while one with 0 files goes
  // to Restoring and starts its task.
  const Step steps[] = {
      {st::Idle{}, Export{}, true, false, BUSY, true, 0, false, "Export opens the save dialog"},
      {st::Busy{}, Export{}, true, false, BUSY, false, 0, false, "Export pressed again is ignored"},
      {st::Preview{preview_with(1)}, Import{}, true, false, PREVIEW, false, 0, false, "Import while a preview shows"},
      {st::Busy{}, ExportTo{}, true, false, IDLE, false, 0, false, "a cancelled save dialog is silent"},
      {st::Busy{}, ImportFrom{}, true, false, IDLE, false, 0, false, "a cancelled open dialog is silent"},
      {st::Busy{}, ExportTo{fs::path("/x.zip"), {}}, false, false, IDLE, false, 0, false, "no client any more"},
      {st::Busy{}, ExportTo{{}, "no file chooser"}, true, false, IDLE, false, 1, false, "a dialog that failed"},
      {st::Busy{}, ExportTo{fs::path("/x.zip"), {}}, true, false, BUSY, true, 0, false, "the export job starts"},
      {st::Busy{}, ImportFrom{fs::path("/x.zip"), {}}, true, false, BUSY, true, 0, false, "the preview job starts"},
      {st::Idle{}, ExportTo{fs::path("/x.zip"), {}}, true, false, IDLE, false, 0, false, "a stray dialog answer"},
      {st::Busy{}, Exported{"/x.zip", core::ExportCounts{3, 5}}, true, false, IDLE, false, 0, true, "exported"},
      {st::Busy{}, Exported{"/x.zip", std::unexpected("disk full")}, true, false, IDLE, false, 1, false, "failed export"},
      {st::Busy{}, Previewed{std::unexpected("not a zip")}, true, false, IDLE, false, 1, false, "failed preview"},
      {st::Busy{}, Previewed{preview_with(2)}, true, false, PREVIEW, false, 0, false, "the dialog shows"},
      {st::Preview{preview_with(2)}, ConfirmImport{}, true, true, PREVIEW, false, 0, false, "the game holds the files"},
      {st::Preview{preview_with(0)}, ConfirmImport{}, true, true, RESTORING, true, 0, false, "nothing the game holds"},
      {st::Preview{preview_with(2)}, ConfirmImport{}, false, false, PREVIEW, false, 0, false, "no client"},
      {st::Preview{preview_with(2)}, ConfirmImport{}, true, false, RESTORING, true, 0, false, "the restore starts"},
      {st::Preview{preview_with(2)}, CancelImport{}, true, false, IDLE, false, 0, false, "Cancel drops the preview"},
      {st::Restoring{}, CancelImport{}, true, false, RESTORING, false, 0, false, "Cancel while restoring"},
      {st::Restoring{}, Restored{2}, true, false, IDLE, false, 0, true, "restored"},
      {st::Restoring{}, Restored{std::unexpected("disk full")}, true, false, IDLE, false, 1, false, "failed restore"},
      {st::Busy{}, Restored{2}, true, false, IDLE, false, 0, false, "a stray Restored"},
  };
  auto picker = std::make_shared<AnsweringPicker>();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // Each row works on its own copy of the state and a fresh toasts list, so one row never
    // affects the next.
    TransferState state = s.state;
    Toasts toasts;
    // Without a client, both the folder and the scan pointer are empty. The "no client" rows show
    // that ExportTo and ConfirmImport then do nothing and raise no toast.
    const TransferContext context{catalog, s.client ? std::optional<fs::path>("/games/wotlk") : std::nullopt,
                                  s.client ? &scan : nullptr, s.game_running, picker};
    // transfer_update changes state and toasts in place and returns the task together with an
    // optional outcome.
    auto [task, outcome] = transfer_update(state, s.message, context, toasts);
    EXPECT_EQ(state.index(), s.state_index);
    EXPECT_EQ(!task.is_none(), s.task);
    EXPECT_EQ(toasts.size(), s.toasts);
    EXPECT_EQ(outcome.has_value(), s.outcome);
  }
}

// One log capture and one toasts list are shared by the whole test, so the toast check at the end
// sees all three failures in the order they happened.
TEST(TransferHandler, OutcomesAndToastsCarryTheirValues) {
  const core::AddonScan scan;
  const core::Catalog catalog;
  const TransferContext context{catalog, fs::path("/games/wotlk"), &scan, false, nullptr};
  tests::LogCapture log;
  Toasts toasts;

  TransferState state = transfer_state::Busy{};
  // ExportCounts{3, 5} comes back as 3 addons and 5 files, both in the outcome and in the log
  // line.
  auto exported = transfer_update(state, transfer_msg::Exported{"/b/x.zip", core::ExportCounts{3, 5}}, context, toasts);
  const auto& e = std::get<transfer_outcome::Exported>(*exported.outcome);
  EXPECT_EQ(e.file, fs::path("/b/x.zip"));
  EXPECT_EQ(e.addons, 3u);
  EXPECT_EQ(e.files, 5u);
  EXPECT_TRUE(log.has("Exported 3 addons and 5 saved settings files"));

  // ConfirmImport moves to Restoring and keeps the entries to install. Restored{2} then hands them
  // back in the outcome, together with the file count.
  state = transfer_state::Preview{preview_with(2, {"Bags", "Atlas"})};
  (void)transfer_update(state, transfer_msg::ConfirmImport{}, context, toasts);
  EXPECT_TRUE(log.has("Restoring 2 saved settings files from /backups/mine.zip"));
  auto restored = transfer_update(state, transfer_msg::Restored{2}, context, toasts);
  const auto& r = std::get<transfer_outcome::Restored>(*restored.outcome);
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[0].name, "Bags");
  EXPECT_EQ(r.files, 2u);
  EXPECT_TRUE(log.has("Restored 2 saved settings files; 2 addons to install"));

  // A Restoring state built straight from the entries, when its restore fails, gives a toast and
  // no outcome, so none of those entries reach an install.
  state = transfer_state::Restoring{preview_with(0, {"Bags"}).to_install};
  auto failed = transfer_update(state, transfer_msg::Restored{std::unexpected("disk full")}, context, toasts);
  EXPECT_FALSE(failed.outcome);
  state = transfer_state::Busy{};
  (void)transfer_update(state, transfer_msg::Exported{"/b/x.zip", std::unexpected("disk full")}, context, toasts);
  (void)transfer_update(state, transfer_msg::Previewed{std::unexpected("not a zip")}, context, toasts);
  EXPECT_EQ(toasts, (Toasts{"Could not restore the saved settings, so nothing was installed either: disk full",
                            "Could not export to /b/x.zip: disk full", "Could not import: not a zip"}));
}

// The harness opens a fixture client and puts its scan into the open client's slot, so transfers
// see the fixture's addons. It also installs a picker that answers at once.
struct LoopFixture : ::testing::Test {
  Harness h;
  std::shared_ptr<AnsweringPicker> picker = std::make_shared<AnsweringPicker>();
  fs::path client;

  void SetUp() override {
    client = h.dir.path / "client";
    auto scan = test::make_fixture_client(client);
    h.open(client);
    std::get<OpenClient>(h.app.client).scan = ScanSlot{std::move(scan)};
    h.app.picker = picker;
  }
};

// The second Export arrives while the state is Busy and is ignored, so the picker is asked only
// once. The two pump rounds then carry the dialog's answer and the export's result.
TEST_F(LoopFixture, ExportThroughTheLoopSetsTheNotice) {
  tests::LogCapture log;
  picker->answer = h.dir.path / "out.zip";
  h.send(msg::Transfer{transfer_msg::Export{}});
  h.send(msg::Transfer{transfer_msg::Export{}});
  h.pump(1);
  h.pump(1);
  EXPECT_EQ(picker->asked, 1);
  EXPECT_EQ(picker->last_title, "Export the addons and their saved settings");
  EXPECT_TRUE(std::holds_alternative<transfer_state::Idle>(h.app.transfer));
  // The fixture client holds 3 addons and 4 saved settings files, and both counts appear in the
  // notice.
  EXPECT_EQ(h.app.notice, "Exported 3 addons and 4 saved settings files to " + (h.dir.path / "out.zip").string() + ".");
  EXPECT_TRUE(log.has("Exporting to " + (h.dir.path / "out.zip").string()));
  EXPECT_TRUE(fs::is_regular_file(h.dir.path / "out.zip"));
}

// Another fixture client exports to e.zip. This client's WTF folder is removed first, so the
// Bagnon file that is read at the end can only have come from the import.
TEST_F(LoopFixture, ImportThroughTheLoopRestoresAndRescans) {
  const auto scan = test::make_fixture_client(h.dir.path / "other");
  ASSERT_TRUE(core::write_export(h.dir.path / "other", scan, h.dir.path / "e.zip"));
  fs::remove_all(client / "WTF");
  picker->answer = h.dir.path / "e.zip";
  h.send(msg::Transfer{transfer_msg::Import{}});
  h.pump(1);
  h.pump(1);
  ASSERT_TRUE(std::holds_alternative<transfer_state::Preview>(h.app.transfer));
  EXPECT_EQ(picker->last_title, "Import addons and saved settings");
  // A game recorded for this client makes ConfirmImport keep the preview, because the preview
  // holds saved files. Once the game entry is cleared, the same message starts the restore.
  h.app.games.insert_or_assign(client, GameRun{});
  h.send(msg::Transfer{transfer_msg::ConfirmImport{}});
  EXPECT_TRUE(std::holds_alternative<transfer_state::Preview>(h.app.transfer)) << "the running game holds the files";
  h.app.games.clear();
  h.send(msg::Transfer{transfer_msg::ConfirmImport{}});
  ASSERT_TRUE(std::holds_alternative<transfer_state::Restoring>(h.app.transfer));
  // While the state is Restoring, the activity list shows exactly one item for the import.
  EXPECT_EQ(activity_description(h.app), std::vector<std::string>{"Importing saved settings"});
  h.pump(1);
  EXPECT_TRUE(std::holds_alternative<transfer_state::Idle>(h.app.transfer));
  EXPECT_EQ(h.app.notice, "Restored 4 saved settings files.");
  EXPECT_EQ(test::read_file(client / "WTF/Account/ME/SavedVariables/Bagnon.lua"), "BagnonDB = { bags = 4 }\n");
}

// Escape drops an open import preview and returns the state to Idle.
TEST_F(LoopFixture, EscapeClosesTheImportDialog) {
  h.app.transfer = transfer_state::Preview{preview_with(1)};
  h.send(msg::Escape{});
  EXPECT_TRUE(std::holds_alternative<transfer_state::Idle>(h.app.transfer));
}

}  // namespace
