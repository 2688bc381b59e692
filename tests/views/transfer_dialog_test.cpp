// The import dialog: its sections, notes and buttons for the previews a user
// meets, and renders of each in English, Spanish and Catalan at 1x and 2x.
#include <gtest/gtest.h>

#include "src/transfer/view.h"
#include "tests/views/support.h"

namespace {

namespace tk = toolkit;
using namespace tarnwick;
using namespace tk::widget;
using views_tests::English;

// A listed item that has only its title; its other fields are left empty.
core::Listed listed(std::string title) { return core::Listed{std::move(title), {}, std::nullopt}; }

// An entry that has only its name set.
core::Entry entry(std::string name) {
  core::Entry e;
  e.name = std::move(name);
  return e;
}

// The base preview: a path and no groups, so each section count is zero and no saved files come
// with it.
ImportPreview nothing_to_install() {
  ImportPreview p;
  p.path = "/home/me/backups/mine.zip";
  return p;
}

// Builds on the empty preview: 3 to install, 2 already here, 1 unavailable and 2 manual, so each
// section shows a different count.
ImportPreview three_to_install() {
  ImportPreview p = nothing_to_install();
  p.to_install = {entry("Bagnon"), entry("Deadly Boss Mods"), entry("Questie")};
  p.already_here = {listed("Auctionator"), listed("WeakAuras")};
  p.unavailable = {listed("Old Bars")};
  p.manual = {listed("My Macros"), listed("Guild Notes")};
  return p;
}

ImportPreview replacing_files() {
  ImportPreview p = three_to_install();
  // Five saved files, so the plural note applies.
  for (const char* name : {"Bagnon.lua", "Bagnon.lua.bak", "DBM-Core.lua", "Questie.lua", "WeakAuras.lua"}) {
    p.saved_files.push_back(std::filesystem::path("WTF/Account/ME/SavedVariables") / name);
  }
  // Two of the five saved files are replaced; their paths are spelled out to equal those pushed
  // above.
  p.replacing = {"WTF/Account/ME/SavedVariables/Bagnon.lua", "WTF/Account/ME/SavedVariables/DBM-Core.lua"};
  return p;
}

ImportPreview one_replacing() {
  ImportPreview p = nothing_to_install();
  p.saved_files = {"WTF/Account/ME/SavedVariables/Foo.lua"};
  // The single saved file is also the one replaced, so both the restore note and the replace note
  // use the singular.
  p.replacing = p.saved_files;
  return p;
}

// Builds the dialog for a waiting preview in a 700 × 640 simulator; `game_running` goes straight
// to the view.
tk::Simulator<TransferMessage> simulate(const ImportPreview& preview, bool game_running) {
  auto dialog = view_transfer_dialog(transfer_state::Preview{preview}, game_running);
  EXPECT_TRUE(dialog);
  return views_tests::simulate(std::move(*dialog), {700, 640});
}

using ImportDialog = English;

TEST_F(ImportDialog, ShowsOnlyWhileAPreviewWaits) {
  // Only a `Preview` state yields a dialog; Idle, Busy and Restoring give none.
  EXPECT_FALSE(view_transfer_dialog(transfer_state::Idle{}, false));
  EXPECT_FALSE(view_transfer_dialog(transfer_state::Busy{}, false));
  EXPECT_FALSE(view_transfer_dialog(transfer_state::Restoring{}, false));
}

TEST_F(ImportDialog, NothingToInstallLeavesTheEmptySectionsOut) {
  // The game is running here on purpose: with no saved files to replace, its warning is absent and
  // Import still sends its message.
  auto sim = simulate(nothing_to_install(), true);
  EXPECT_TRUE(sim.find_text("Import mine.zip?"));
  EXPECT_TRUE(sim.find_text("To install (0)"));
  EXPECT_TRUE(sim.find_text("Nothing to install."));
  EXPECT_TRUE(sim.find_text("It holds no saved settings."));
  for (const char* absent : {"Already here, left as they are (0)", "No longer available, so not installed (0)",
                             "Saved settings already here, replaced (0)", "Close the game first: it rewrites saved settings when you log out."}) {
    EXPECT_FALSE(sim.find_text(absent)) << absent;
  }
  EXPECT_EQ(sim.click("Import").size(), 1u) << "nothing the game holds: Import works while it runs";
}

TEST_F(ImportDialog, ListsEachGroupWithItsCount) {
  auto sim = simulate(three_to_install(), false);
  EXPECT_TRUE(sim.find_text("To install (3)"));
  // Names are joined by ", " in the order the preview holds them.
  EXPECT_TRUE(sim.find_text("Bagnon, Deadly Boss Mods, Questie"));
  EXPECT_TRUE(sim.find_text("Already here, left as they are (2)"));
  EXPECT_TRUE(sim.find_text("Auctionator, WeakAuras"));
  EXPECT_TRUE(sim.find_text("No longer available, so not installed (1)"));
  EXPECT_TRUE(sim.find_text("Installed by hand on the other computer: install these yourself (2)"));
}

TEST_F(ImportDialog, ReplacedFilesAndThePluralNotes) {
  auto one = simulate(one_replacing(), false);
  // One file takes the singular forms ("file", "replaces", "it holds"); the five-file preview
  // below, with two replaced, takes the plural ones.
  EXPECT_TRUE(one.find_text("Restores 1 saved settings file."));
  EXPECT_TRUE(one.find_text("1 of them replaces a file already here, and the settings it holds."));
  EXPECT_TRUE(one.find_text("Saved settings already here, replaced (1)"));
  EXPECT_TRUE(one.find_text("WTF/Account/ME/SavedVariables/Foo.lua"));
  auto five = simulate(replacing_files(), false);
  EXPECT_TRUE(five.find_text("Restores 5 saved settings files."));
  EXPECT_TRUE(five.find_text("2 of them replace files already here, and the settings they hold."));
}

TEST_F(ImportDialog, TheRunningGameDisablesImportButNotCancel) {
  auto sim = simulate(one_replacing(), true);
  EXPECT_TRUE(sim.find_text("Close the game first: it rewrites saved settings when you log out."));
  // With the game running, clicking Import yields no message at all, while Cancel still sends
  // `CancelImport`.
  EXPECT_TRUE(sim.click("Import").empty());
  const auto cancel = sim.click("Cancel");
  ASSERT_EQ(cancel.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<transfer_msg::CancelImport>(cancel[0]));
  auto free = simulate(one_replacing(), false);
  const auto confirm = free.click("Import");
  ASSERT_EQ(confirm.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<transfer_msg::ConfirmImport>(confirm[0]));
}

TEST(Renders, ImportDialog) {
  const std::pair<const char*, std::function<ImportPreview()>> scenes[] = {
      {"import-nothing", nothing_to_install}, {"import-three", three_to_install}, {"import-replacing", replacing_files}};
  // Each scene is rendered with the game not running; only "import-blocked" below sets it to
  // running, so the warning appears there.
  for (const auto& [name, make] : scenes) {
    views_tests::expect_renders<TransferMessage>(
        name, [&] { return tk::Element<TransferMessage>(container(*view_transfer_dialog(transfer_state::Preview{make()}, false)).padding(12)); },
        {660, 600});
  }
  views_tests::expect_renders<TransferMessage>(
      "import-blocked", [] { return tk::Element<TransferMessage>(container(*view_transfer_dialog(transfer_state::Preview{one_replacing()}, true)).padding(12)); },
      {660, 600});
}

}  // namespace
