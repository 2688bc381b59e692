// The add-a-client form's handler: modes, fields, dialogs, the check of a
// folder and the download's conditions.
#include <gtest/gtest.h>

#include "src/clients/setup.h"
#include "tests/app/log_capture.h"
#include "tests/app/page_runner.h"
#include "tests/core/client_tree.h"
#include "tests/core/pe_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace tarnwick;
using tarnwick::core::testing::ClientTree;

using Runner = tests::PageRunner<SetupMessage>;

// Every dialog gives back the same stored answer. Folder and open-file dialogs also record their
// titles in order, so a test can read the latest one with titles.back(); the save dialog records
// no title.
struct FakePicker : platform::FilePicker {
  platform::Picked answer;
  std::vector<std::string> titles;
  explicit FakePicker(platform::Picked a) : answer(std::move(a)) {}
  // The comma operator records the title first and then returns answer by value, so the same
  // answer can be given again on a later call.
  platform::Picked folder(const std::string& t) override { return titles.push_back(t), answer; }
  platform::Picked open_file(const std::string& t, const platform::FileFilter&) override { return titles.push_back(t), answer; }
  platform::Picked save_file(const std::string&, const std::string&, const platform::FileFilter&) override { return answer; }
};

// Switching to torrent mode clears any shown error. Its task sends no message back; its only
// effect is the Focus operation on "setup-torrent", which the runner collects in r.operations.
TEST(SetupForm, ModesFieldsAndCancel) {
  Runner r;
  SetupForm form = new_setup_form(false);
  form.error = "old";
  auto mode = setup_update(form, setup_msg::SetMode{true});
  EXPECT_TRUE(form.torrent_mode);
  EXPECT_FALSE(form.error);
  EXPECT_FALSE(r.first(std::move(mode.task)));
  EXPECT_EQ(std::get<toolkit::widget::Focus>(std::get<toolkit::widget::Operation>(r.operations.at(0))).id.name, "setup-torrent");
  // Typing in any field removes the error shown.
  for (SetupMessage edit : {SetupMessage(setup_msg::FolderEdited{"/a"}), SetupMessage(setup_msg::TorrentEdited{"t"}),
                            SetupMessage(setup_msg::IntoEdited{"/i"})}) {
    // The error is set again before each edit, so each of the three edits is shown to clear it on
    // its own.
    form.error = "old";
    setup_update(form, edit);
    EXPECT_FALSE(form.error);
  }
  // All three fields keep what was typed into them during the loop.
  EXPECT_EQ(form.folder, "/a");
  EXPECT_EQ(form.torrent, "t");
  EXPECT_EQ(form.into, "/i");
  setup_update(form, setup_msg::ShowError{"shown"});
  EXPECT_EQ(form.error, "shown");
  // The form opened at start can't be cancelled; one opened from the window can.
  EXPECT_FALSE(setup_update(form, setup_msg::Cancel{}).outcome);
  form.can_cancel = true;
  EXPECT_TRUE(std::holds_alternative<setup_outcome::Close>(*setup_update(form, setup_msg::Cancel{}).outcome));
}

TEST(SetupForm, SubmitInTorrentMode) {
  SetupForm form = new_setup_form(true);
  form.torrent_mode = true;
  // A field of only spaces counts as empty, which is why the error on the second Submit asks for a
  // download folder.
  form.into = "  ";
  // An empty torrent field does nothing.
  EXPECT_FALSE(setup_update(form, setup_msg::Submit{}).outcome);
  EXPECT_FALSE(form.error);
  // Spaces around both fields are trimmed in the outcome: the source text is
  // "magnet:?xt=urn:btih:abc" and the folder is "/games". The "magnet:" text is read as a Magnet
  // source.
  form.torrent = "  magnet:?xt=urn:btih:abc  ";
  EXPECT_FALSE(setup_update(form, setup_msg::Submit{}).outcome);
  EXPECT_EQ(form.error, "Choose a folder to download into.");
  form.into = " /games ";
  auto result = setup_update(form, setup_msg::Submit{});
  ASSERT_TRUE(result.outcome);
  const auto& download = std::get<setup_outcome::Download>(*result.outcome);
  EXPECT_EQ(torrent_source_text(download.source), "magnet:?xt=urn:btih:abc");
  EXPECT_TRUE(std::holds_alternative<torrent_source::Magnet>(download.source));
  EXPECT_EQ(download.folder, "/games");
}

// A typed folder goes Idle → Checking → Idle, and a failure becomes the form's error. A picked
// folder goes Choosing → Checking → AddClient without a second Submit.
TEST(SetupForm, AFolderIsCheckedOnceAndAddedOrRefused) {
  ClientTree good;
  // good gets a Wow.exe that the check accepts, and the test stops here if building it failed. bad
  // is left without one.
  core::testing::build_exe(good / "Wow.exe", core::testing::ExeSpec{});
  ASSERT_FALSE(HasFatalFailure());
  ClientTree bad;
  tests::LogCapture log;
  Runner r;
  SetupForm form = new_setup_form(true);
  // Blanks only: nothing, not even an error.
  form.folder = " \t ";
  auto blank = setup_update(form, setup_msg::Submit{});
  EXPECT_TRUE(blank.task.is_none());
  EXPECT_EQ(form.busy, SetupBusy::Idle);
  EXPECT_FALSE(form.error);

  // The check and the log use the trimmed path, but the field itself keeps the spaces, as the
  // check on form.folder below shows.
  form.folder = " " + bad.root().string() + " ";
  auto check = setup_update(form, setup_msg::Submit{});
  EXPECT_EQ(form.busy, SetupBusy::Checking);
  EXPECT_TRUE(log.has(fmt::format("Checking {} for a 3.3.5a client", bad.root().string())));
  // A second Submit while checking does nothing.
  EXPECT_TRUE(setup_update(form, setup_msg::Submit{}).task.is_none());
  // Running the check task gives one message carrying its result, and that message is fed back
  // through setup_update.
  auto checked = r.first(std::move(check.task));
  ASSERT_TRUE(checked);
  EXPECT_FALSE(setup_update(form, std::move(*checked)).outcome);
  EXPECT_EQ(form.busy, SetupBusy::Idle);
  EXPECT_EQ(form.error, fmt::format("no Wow.exe found in {}", bad.root().string()));
  EXPECT_TRUE(log.has(fmt::format("Not a usable client: no Wow.exe found in {}", bad.root().string())));
  EXPECT_EQ(form.folder, " " + bad.root().string() + " ");

  // Picking a folder checks it at once.
  auto picker = std::make_shared<FakePicker>(std::optional<fs::path>(good.root()));
  form.picker = picker;
  auto browse = setup_update(form, setup_msg::BrowseFolder{});
  // The form stays Choosing while the dialog is open, which also stops may_submit.
  EXPECT_EQ(form.busy, SetupBusy::Choosing);
  auto picked = r.first(std::move(browse.task));
  EXPECT_EQ(picker->titles.back(), "Select your WoW 3.3.5a folder (the one with Wow.exe)");
  // The picked path replaces the folder field and starts the check at once.
  auto after_pick = setup_update(form, std::move(*picked));
  EXPECT_EQ(form.folder, good.root().string());
  EXPECT_EQ(form.busy, SetupBusy::Checking);
  auto added = setup_update(form, std::move(*r.first(std::move(after_pick.task))));
  ASSERT_TRUE(added.outcome);
  // The added client holds the canonical form of the picked folder, not the path as it was typed
  // or picked.
  EXPECT_EQ(std::get<setup_outcome::AddClient>(*added.outcome).client.folder, fs::canonical(good.root()));
  EXPECT_TRUE(log.has(fmt::format("Adding the client at {}, version 3.3.5.12340", fs::canonical(good.root()).string())));
}

// Each Browse message opens a dialog and marks the form busy. Its answer always returns the form
// to Idle, whether the dialog was cancelled, gave a path or failed.
TEST(SetupForm, DialogsEndTheirBusyStateWhateverTheyGive) {
  Runner r;
  // An empty optional stands for a dialog closed without a choice.
  auto picker = std::make_shared<FakePicker>(std::optional<fs::path>());
  SetupForm form = new_setup_form(true);
  form.picker = picker;
  form.torrent_mode = true;
  form.torrent = "kept";
  // Closed without a choice: nothing changes.
  setup_update(form, std::move(*r.first(setup_update(form, setup_msg::BrowseTorrent{}).task)));
  EXPECT_EQ(form.busy, SetupBusy::Idle);
  EXPECT_EQ(form.torrent, "kept");
  EXPECT_EQ(picker->titles.back(), "Select the client's .torrent file");
  picker->answer = std::optional<fs::path>("/downloads");
  form.error = "old";
  setup_update(form, std::move(*r.first(setup_update(form, setup_msg::BrowseInto{}).task)));
  EXPECT_EQ(picker->titles.back(), "Select where to download the client");
  EXPECT_EQ(form.into, "/downloads");
  EXPECT_FALSE(form.error);
  // A NoChooser failure with an empty detail becomes a fixed sentence that names the choosers to
  // install.
  picker->answer = std::unexpected(platform::PickError{platform::PickError::Kind::NoChooser, ""});
  setup_update(form, std::move(*r.first(setup_update(form, setup_msg::BrowseFolder{}).task)));
  EXPECT_EQ(form.busy, SetupBusy::Idle);
  EXPECT_EQ(form.error, "No file chooser is available: install xdg-desktop-portal, zenity or kdialog.");
}

// In folder mode, may_submit needs a folder field that is not blank and an Idle form. In torrent
// mode it needs the torrent field instead.
TEST(SetupForm, MaySubmitFollowsTheModesField) {
  SetupForm form = new_setup_form(true);
  EXPECT_FALSE(may_submit(form));
  form.folder = "   ";
  EXPECT_FALSE(may_submit(form));
  form.folder = "/games";
  EXPECT_TRUE(may_submit(form));
  // Any busy state other than Idle blocks submitting, even when the fields are filled.
  form.busy = SetupBusy::Choosing;
  EXPECT_FALSE(may_submit(form));
  form.busy = SetupBusy::Idle;
  form.torrent_mode = true;
  EXPECT_FALSE(may_submit(form));
  form.torrent = "magnet:?xt=1";
  EXPECT_TRUE(may_submit(form));  // the download-into field doesn't gate it
}

}  // namespace
