// The Addons page's handler, message by message: the install queue and its
// refusals, the replace and action confirmations, the end of installs and
// actions, the external-install dialog and the AddOns folder lock.
#include <gtest/gtest.h>

#include "core/addons/sources.h"
#include "src/addons/filters.h"
#include "src/addons/plan.h"
#include "src/addons/texts.h"
#include "src/addons/update.h"
#include "src/net/http.h"
#include "tests/app/log_capture.h"

using namespace tarnwick;
namespace fs = std::filesystem;
using namespace addons_msg;

namespace {

// A catalog download folder given by name only; the three optional fields stay empty.
core::Folder folder(std::string name) { return core::Folder{std::move(name), std::nullopt, std::nullopt, std::nullopt}; }

core::Entry entry(std::string name, std::string source, std::vector<std::string> folders) {
  core::Download d;
  d.source = std::move(source);
  d.name = name;
  d.url = "https://example.org/" + name + ".zip";
  for (auto& f : folders) d.folders.push_back(folder(std::move(f)));
  core::Entry e;
  e.name = std::move(name);
  e.downloads.push_back(std::move(d));
  return e;
}

// An installed folder under the fixture client's AddOns path, always with a `.toc`. An empty title
// leaves the `.toc` title unset, and `requires_` become its dependencies, which plans use to name
// the addons that a replacement would leave broken (Bank, in the plans below).
core::InstalledFolder installed(std::string name, std::optional<core::Marker> marker = std::nullopt,
                                std::string title = {}, std::vector<std::string> requires_ = {}) {
  core::InstalledFolder f;
  f.name = name;
  f.raw_name = name;
  f.path = fs::path("/games/wow/Interface/AddOns") / name;
  f.toc = core::Toc{};
  if (!title.empty()) f.toc->title = std::move(title);
  f.toc->dependencies = std::move(requires_);
  f.marker = std::move(marker);
  return f;
}

// The marker that an install of the entry's first download leaves: its source, name and URL. A
// scanned folder carrying it counts as the entry's own, so plan(0) is empty.
core::Marker marker_of(const core::Entry& e) {
  const auto& d = e.downloads.front();
  return core::Marker{d.source, d.name, d.url};
}

// A catalog of four addons; Bagnon is installed from the catalog, a bag
// library by hand, and Bank requires Bagnon_Config.
struct Page : ::testing::Test {
  // Every argument that addons_update takes lives here, so a test can change the catalog, web
  // client, client or game flag between messages; page, folders and toasts carry over from one
  // message to the next.
  AddonsPage page;
  AddonFolderLock folders;
  Catalog catalog;
  // Starts as an error; the constructor replaces it when an HTTP client builds, and the tests that
  // need downloads assert it first.
  WebClientSlot web = std::unexpected(std::string("unused"));
  std::optional<net::GitHubCredentials> credentials;
  // The same folder that installed() puts addons under, so the plans' paths agree with the scan.
  std::optional<fs::path> client = fs::path("/games/wow");
  std::optional<core::AddonScan> scan;
  // Whether the game runs: while true, an uninstall keeps saved settings and a Clean waits.
  bool game = false;
  Toasts toasts;

  // BagLib's download comes from "wowi", which is not in catalog.sources, so that source id stays
  // bare in texts.
  Page() {
    auto built = net::build_http_client(net::http_client_builder());
    if (built) web = *built;
    catalog.sources = {{"github", "GitHub", "https://github.com"}};
    catalog.entries = {entry("Bagnon", "github", {"Bagnon", "Bagnon_Config"}),
                       entry("BagnonLite", "github", {"bagnon"}),  // a lower-case folder of Bagnon's
                       entry("Quartz", "github", {"Quartz"}),
                       entry("BagLib", "wowi", {"BagLib"}),
                       entry("Atlas", "github", {"Atlas"})};
    // Bagnon and Bagnon_Config carry Bagnon's marker. BagLib has no marker, so it counts as
    // installed by hand and is named by its `.toc` title. Bank has no marker and depends on
    // Bagnon_Config.
    scan = core::AddonScan{};
    scan->folders = {installed("Bagnon", marker_of(catalog.entries[0])),
                     installed("Bagnon_Config", marker_of(catalog.entries[0])),
                     installed("BagLib", std::nullopt, "Bag Library"),
                     installed("Bank", std::nullopt, "", {"Bagnon_Config"})};
  }

  // Runs one message through addons_update with the fixture's state. A reset scan is passed as
  // nullptr.
  AddonsResult send(AddonsMessage m) {
    return addons_update(page, folders, std::move(m), catalog, web, credentials, client, scan ? &*scan : nullptr, game,
                         toasts, nullptr);
  }
  // The key is derived from the entry's downloads. The page keys its running installs by it: for
  // Quartz the tests expect "quartz".
  static std::string key(const core::Entry& e) { return core::download_folder_key(e.downloads); }
  std::string key(std::size_t i) const { return key(catalog.entries[i]); }
  // True only when the result carries an outcome and that outcome is the Rescan alternative.
  static bool rescan(const AddonsResult& r) {
    return r.outcome && std::holds_alternative<addons_outcome::Rescan>(*r.outcome);
  }
};

// Uninstalls Bagnon's two folders and one saved-settings file; that file is what "and 1 file of
// saved settings" counts in the running text.
const addon_action::Uninstall bagnon_uninstall{"Bagnon", {"Bagnon", "Bagnon_Config"}, {"/games/wow/WTF/Account/A/SavedVariables/Bagnon.lua"}, {}, {}, true};

}  // namespace

// Nothing occupies Quartz's folder, so the install starts at once. It is recorded as Downloading
// from the source's display name, with 0 bytes and no total, and it holds its folder. The held
// check ignores case, which is why "QUARTZ" matches.
TEST_F(Page, AnInstallWithAnEmptyPlanStartsAndHoldsItsFolders) {
  ASSERT_TRUE(web);
  auto r = send(Install{key(2)});
  EXPECT_FALSE(r.task.is_none());
  ASSERT_TRUE(page.installs.contains("quartz"));
  const auto& running = page.installs.at("quartz");
  EXPECT_EQ(running.name, "Quartz");
  EXPECT_EQ(running.stage, InstallStage(InstallStage::Downloading{"GitHub", 0, std::nullopt}));
  EXPECT_TRUE(is_folder_held(folders, "QUARTZ"));
  // The same key again while it runs, or after it ended until the rescan: silent.
  EXPECT_TRUE(send(Install{key(2)}).task.is_none());
  // A reinstall of Bagnon replaces only its own folders; an unknown source id shows bare.
  EXPECT_FALSE(send(Install{key(0)}).task.is_none());
  EXPECT_FALSE(page.pending_replace);
  // BagLib's only folder is the hand-installed one, so the install waits for a replace
  // confirmation. It gives no task and, as a question rather than a refusal, no toast.
  EXPECT_EQ(send(Install{key(3)}).task.is_none(), true) << "BagLib's folder is installed by hand: it waits";
  ASSERT_TRUE(page.pending_replace);
  EXPECT_TRUE(toasts.empty());
}

// An InstallDone carrying folders moves the key from installs to finished, releases the folders
// and asks for a rescan. The key stays in finished, so the same install stays refused until the
// scan comes back.
TEST_F(Page, TheEndOfAnInstallReleasesItsFoldersAndWaitsForTheRescan) {
  send(Install{key(2)});
  auto r = send(InstallDone{"quartz", std::vector<std::string>{"Quartz"}});
  EXPECT_TRUE(rescan(r));
  EXPECT_FALSE(page.installs.contains("quartz"));
  EXPECT_TRUE(page.finished.contains("quartz"));
  EXPECT_FALSE(is_folder_held(folders, "Quartz"));
  EXPECT_TRUE(send(Install{key(2)}).task.is_none()) << "busy until the scan comes back";
  EXPECT_TRUE(toasts.empty());

  // An unknown key is "an addon" in the toast.
  r = send(InstallDone{"gone", std::string("GitHub: 404 Not Found")});
  EXPECT_TRUE(rescan(r));
  // The toast reads "Could not install " followed by the name, or "an addon" for an unknown key,
  // then ": " and the error text, as it was given.
  EXPECT_EQ(toasts, Toasts{"Could not install an addon: GitHub: 404 Not Found"});
}

// The cancel flag is taken before any message, so its later value shows what CancelInstall did. In
// the Installing stage a cancel is ignored. In Downloading it sets the flag, and the stage becomes
// Cancelling, which later progress does not replace.
TEST_F(Page, CancellingStopsOnlyADownloadAndLeavesNoToastOrRescan) {
  send(Install{key(2)});
  auto cancel = page.installs.at("quartz").cancel;
  send(InstallProgress{"quartz", InstallStage::Installing{}});
  send(CancelInstall{"quartz"});
  EXPECT_FALSE(cancel->load()) << "an install being put in place goes on";
  EXPECT_EQ(page.installs.at("quartz").stage, InstallStage(InstallStage::Installing{}));

  send(InstallProgress{"quartz", InstallStage::Downloading{"GitHub", 10, 100}});
  send(CancelInstall{"quartz"});
  EXPECT_TRUE(cancel->load());
  send(InstallProgress{"quartz", InstallStage::Downloading{"GitHub", 20, 100}});
  EXPECT_EQ(page.installs.at("quartz").stage, InstallStage(InstallStage::Cancelling{})) << "progress never overwrites it";

  tests::LogCapture log;
  // A Cancelled result gives no outcome, so there is no rescan. The key is not kept in finished
  // and no toast appears, but the folders are released and the stop is logged.
  auto r = send(InstallDone{"quartz", install_result::Cancelled{}});
  EXPECT_FALSE(r.outcome);
  EXPECT_FALSE(page.finished.contains("quartz"));
  EXPECT_TRUE(toasts.empty());
  EXPECT_FALSE(is_folder_held(folders, "Quartz"));
  EXPECT_TRUE(log.has("Stopped downloading Quartz"));
}

// The plan names the hand-installed addon by its `.toc` title, lists its one folder, and leaves no
// other addon broken.
TEST_F(Page, AConfirmedReplacementStartsWithTheReplacedFoldersFirst) {
  send(Install{key(3)});
  ASSERT_TRUE(page.pending_replace);
  EXPECT_EQ(page.pending_replace->plan, (InstallPlan{{"Bag Library", {"BagLib"}, {}}}));
  // The other dialog's button acts only on its own record.
  EXPECT_TRUE(send(ConfirmAction{}).task.is_none());
  ASSERT_TRUE(page.pending_replace);

  tests::LogCapture log;
  // Confirming starts the install, clears the question and logs which addon is removed first.
  auto r = send(ConfirmReplace{});
  EXPECT_FALSE(r.task.is_none());
  EXPECT_FALSE(page.pending_replace);
  EXPECT_TRUE(page.installs.contains("baglib"));
  EXPECT_TRUE(log.has("Installing BagLib: uninstalling Bag Library first"));
}

// Two refusals: a second replacement while one awaits its answer, and a replacement of folders
// whose addon is itself installing. In both the toast tells what to wait for.
TEST_F(Page, ReplacementsAreRefusedWhileOneWaitsOrItsAddonIsInstalling) {
  send(Install{key(3)});  // waits: replaces the hand-installed BagLib
  send(Install{key(1)});  // BagnonLite would replace Bagnon's folders
  EXPECT_EQ(toasts.back(),
            "BagnonLite was not installed: it would replace folders that are already there, and BagLib is waiting for an "
            "answer about that. Install it afterwards.");
  EXPECT_FALSE(send(Install{key(2)}).task.is_none()) << "an install with an empty plan still starts";

  // Dropping the waiting BagLib question, so that the second refusal is caused only by the running
  // Bagnon install.
  send(Dismiss{});
  send(Install{key(0)});  // Bagnon reinstalls: running under the name "Bagnon"
  send(Install{key(1)});
  EXPECT_EQ(toasts.back(),
            "BagnonLite was not installed: it would replace folders of Bagnon, which is being installed. Wait for that "
            "to end.");
  EXPECT_FALSE(page.pending_replace);
}

// "bagnon" matches Bagnon's folder ignoring case, so the whole Bagnon addon would go, and Bank,
// which requires Bagnon_Config, would be left broken. Confirming then starts nothing, and the
// dialog stays open.
TEST_F(Page, AReplacementThatBreaksAnotherAddonKeepsTheDialog) {
  send(Install{key(1)});
  ASSERT_TRUE(page.pending_replace);
  EXPECT_EQ(page.pending_replace->plan, (InstallPlan{{"Bagnon", {"Bagnon", "Bagnon_Config"}, {"Bank"}}}));
  EXPECT_TRUE(send(ConfirmReplace{}).task.is_none());
  EXPECT_TRUE(page.pending_replace);
  EXPECT_TRUE(page.installs.empty());
}

TEST_F(Page, AReplacementThatCantBeFoundAnyMoreSaysSo) {
  send(Install{key(3)});
  // pop_back removes Atlas and the erase removes BagLib, so the pending key finds no entry.
  // Confirming drops the question with a toast.
  catalog.entries.pop_back();
  catalog.entries.erase(catalog.entries.begin() + 3);
  EXPECT_TRUE(send(ConfirmReplace{}).task.is_none());
  EXPECT_FALSE(page.pending_replace);
  EXPECT_EQ(toasts, Toasts{"BagLib can't be installed right now."});
}

// Without a web client each attempt returns no task and tells why. The toasts hold a single line
// after two attempts, so the same text is listed once.
TEST_F(Page, UnavailableDownloadsAreToldOnEveryAttemptButListedOnce) {
  web = std::unexpected(std::string("no TLS backend"));
  EXPECT_TRUE(send(Install{key(2)}).task.is_none());
  EXPECT_TRUE(send(Install{key(2)}).task.is_none());
  EXPECT_EQ(toasts, Toasts{"Downloads are unavailable: no TLS backend"});
  // With no client selected, an install is refused without any toast.
  client.reset();
  toasts.clear();
  send(Install{key(2)});
  EXPECT_TRUE(toasts.empty()) << "no client: silent";
}

// Ask stores the action as pending, and AlsoDeleteSaved flips its delete_saved field. Confirming
// starts a task, sets the running text, logs it and holds the action's folders, matched ignoring
// case.
TEST_F(Page, ActionsAskConfirmRunOneAtATimeAndRescan) {
  send(Ask{bagnon_uninstall});
  send(AlsoDeleteSaved{false});
  EXPECT_FALSE(std::get<addon_action::Uninstall>(*page.pending_action).delete_saved);
  send(AlsoDeleteSaved{true});
  tests::LogCapture log;
  auto r = send(ConfirmAction{});
  EXPECT_FALSE(r.task.is_none());
  EXPECT_FALSE(page.pending_action);
  EXPECT_EQ(page.running_action, "Uninstalling Bagnon: 2 folders, and 1 file of saved settings");
  EXPECT_TRUE(log.has("Uninstalling Bagnon: 2 folders, and 1 file of saved settings"));
  EXPECT_TRUE(is_folder_held(folders, "bagnon_config"));

  send(Ask{addon_action::Repair{"Outer"}});
  EXPECT_FALSE(page.pending_action) << "Ask is ignored while an action runs";

  // ActionDone with an error text asks for a rescan, clears the running action, releases its
  // folders and toasts the text unchanged.
  r = send(ActionDone{"Could not uninstall Bagnon: /x: Permission denied"});
  EXPECT_TRUE(rescan(r));
  EXPECT_FALSE(page.running_action);
  EXPECT_FALSE(is_folder_held(folders, "Bagnon"));
  EXPECT_EQ(toasts, Toasts{"Could not uninstall Bagnon: /x: Permission denied"});
}

// While the game runs, the uninstall's text drops the saved-settings part. A Clean, which only
// deletes saved settings, is refused: it gives no task, stays pending, and nothing runs.
TEST_F(Page, WhileTheGameRunsUninstallKeepsSavedSettingsAndCleanWaits) {
  game = true;
  send(Ask{bagnon_uninstall});
  send(AlsoDeleteSaved{true});
  send(ConfirmAction{});
  EXPECT_EQ(page.running_action, "Uninstalling Bagnon: 2 folders") << "folders only";
  send(ActionDone{});

  const addon_action::Clean clean{"Bagnon", {"/games/wow/WTF/Account/A/SavedVariables/Bagnon.lua"}};
  send(Ask{clean});
  EXPECT_TRUE(send(ConfirmAction{}).task.is_none());
  EXPECT_EQ(page.pending_action, std::optional<AddonAction>(clean)) << "stays pending";
  EXPECT_FALSE(page.running_action);
}

// With both dialogs pending, ConfirmAction starts only the Repair and leaves the replacement
// question untouched.
TEST_F(Page, BothDialogsPendingEachButtonActsOnItsOwn) {
  // A restore dispatched an install under an open action confirmation.
  send(Ask{addon_action::Repair{"Outer"}});
  send(Install{key(3)});
  ASSERT_TRUE(page.pending_action && page.pending_replace);
  auto r = send(ConfirmAction{});
  EXPECT_FALSE(r.task.is_none());
  EXPECT_EQ(page.running_action, "Repairing Outer");
  EXPECT_TRUE(page.pending_replace) << "the hidden replacement did not start";
  EXPECT_TRUE(page.installs.empty());
  // Escape closes what is left.
  send(Dismiss{});
  EXPECT_FALSE(page.pending_replace);
}

// A Repair holds the whole AddOns folder, so the Quartz install is refused, and the toast names
// the holder by the repair's name, "Outer".
TEST_F(Page, TheFolderLockRefusesAndReleases) {
  // A repair holds all of AddOns: nothing starts beside it.
  send(Ask{addon_action::Repair{"Outer"}});
  send(ConfirmAction{});
  EXPECT_TRUE(send(Install{key(2)}).task.is_none());
  EXPECT_FALSE(page.installs.contains("quartz"));
  EXPECT_EQ(toasts.back(),
            "Quartz can't start now: another install or action is changing Outer. Try again when it ends.");
  send(ActionDone{});

  // An install holds its download's folders and those it removes first.
  send(Install{key(0)});
  send(Ask{bagnon_uninstall});
  EXPECT_TRUE(send(ConfirmAction{}).task.is_none());
  EXPECT_TRUE(page.pending_action) << "refused: the confirmation stays for another try";
  EXPECT_EQ(toasts.back(),
            "Bagnon can't start now: another install or action is changing Bagnon and Bagnon_Config. Try again when it "
            "ends.");
  send(Dismiss{});
  send(Ask{addon_action::Repair{"Outer"}});
  EXPECT_TRUE(send(ConfirmAction{}).task.is_none()) << "a repair waits for every holder";

  // A replacement confirmed while the folder it replaces is held keeps its question.
  send(Dismiss{});
  send(Install{key(3)});
  // Inserting a lower-case name straight into the held set stands for another holder of BagLib's
  // folder.
  folders.held.insert("baglib");
  EXPECT_TRUE(send(ConfirmReplace{}).task.is_none());
  EXPECT_TRUE(page.pending_replace);
  folders.held.erase("baglib");

  // The failed Bagnon install releases its folders, after which the still-pending BagLib
  // replacement starts.
  send(InstallDone{key(0), std::string("GitHub: gone")});
  EXPECT_FALSE(is_folder_held(folders, "Bagnon"));
  EXPECT_FALSE(send(ConfirmReplace{}).task.is_none());
}

// A pick before OpenExternal is ignored, and a cancelled file dialog (nullopt) keeps Choosing. A
// picked path starts a reading task, and further picks are ignored while it reads. A read answer
// for another path is dropped, while "/tmp//a.zip" is expected to match the picked "/tmp/a.zip".
TEST_F(Page, TheExternalDialogFollowsItsPath) {
  EXPECT_TRUE(send(Picked{fs::path("/tmp/a.zip")}).task.is_none()) << "closed: nothing";
  send(OpenExternal{});
  ASSERT_EQ(page.external, std::optional<ExternalInstall>(external_install::Choosing{}));
  send(Picked{std::nullopt});
  EXPECT_EQ(page.external, std::optional<ExternalInstall>(external_install::Choosing{})) << "a cancelled dialog";

  EXPECT_FALSE(send(Picked{fs::path("/tmp/a.zip")}).task.is_none());
  EXPECT_TRUE(send(Picked{fs::path("/tmp/b.zip")}).task.is_none()) << "ignored while reading";
  // A stale answer for another path is dropped.
  send(ExternalRead{external_read::Failed{"x"}, fs::path("/tmp/b.zip")});
  EXPECT_TRUE(std::holds_alternative<external_install::Reading>(*page.external));

  core::FoundAddon bagnon{"Bagnon", "Bagnon", {}}, extra{"Extra", "Extra", {}};
  send(ExternalRead{external_read::Found{{bagnon, extra}}, fs::path("/tmp//a.zip")});
  auto* read = std::get_if<external_install::Read>(&*page.external);
  ASSERT_TRUE(read);
  // Found folders are pre-ticked except those already installed from the catalog.
  EXPECT_EQ(read->chosen, std::vector<std::string>{"Extra"}) << "Bagnon is installed from the catalog";

  // Ticking adds a name only when it is missing. Unticking removes every copy, which the duplicate
  // pushed by hand checks.
  send(ToggleFolder{"Bagnon", true});
  send(ToggleFolder{"Bagnon", true});
  EXPECT_EQ(read->chosen, (std::vector<std::string>{"Extra", "Bagnon"})) << "ticked once";
  read->chosen.push_back("Bagnon");
  send(ToggleFolder{"Bagnon", false});
  EXPECT_EQ(read->chosen, std::vector<std::string>{"Extra"}) << "a name listed twice goes twice";

  // Installing records the archive path and the ticked folders and holds them. Dismiss does not
  // close the dialog while the install runs.
  auto r = send(InstallExternal{});
  EXPECT_FALSE(r.task.is_none());
  EXPECT_EQ(page.external, std::optional<ExternalInstall>(external_install::Installing{"/tmp/a.zip", {"Extra"}}));
  EXPECT_TRUE(is_folder_held(folders, "extra"));
  send(Dismiss{});
  EXPECT_TRUE(page.external) << "an install under way keeps the dialog";

  // A successful ExternalDone closes the dialog, releases the folders, and reports Installed with
  // the folders and the archive path.
  r = send(ExternalDone{std::vector<std::string>{"Extra"}, "/tmp/a.zip"});
  EXPECT_FALSE(page.external);
  EXPECT_FALSE(is_folder_held(folders, "extra"));
  ASSERT_TRUE(r.outcome);
  const auto& done = std::get<addons_outcome::Installed>(*r.outcome);
  EXPECT_EQ(done.folders, std::vector<std::string>{"Extra"});
  EXPECT_EQ(done.path, fs::path("/tmp/a.zip"));
}

// A failed read leaves a Read state with nothing ticked, so the install is refused. A new pick
// from the Read state starts another read without OpenExternal.
TEST_F(Page, TheExternalInstallNeedsFoundAndTickedFoldersAndFreeNames) {
  send(OpenExternal{});
  send(Picked{fs::path("/tmp/a.zip")});
  send(ExternalRead{external_read::Failed{"the file is not a zip, 7z or rar archive"}, "/tmp/a.zip"});
  EXPECT_TRUE(std::get<external_install::Read>(*page.external).chosen.empty());
  EXPECT_TRUE(send(InstallExternal{}).task.is_none());

  send(Picked{fs::path("/tmp/b.zip")});
  send(ExternalRead{external_read::Found{{{"Quartz", "Quartz", {}}}}, "/tmp/b.zip"});
  send(ToggleFolder{"Quartz", false});
  EXPECT_TRUE(send(InstallExternal{}).task.is_none()) << "nothing ticked";
  send(ToggleFolder{"Quartz", true});
  // The catalog install of Quartz holds its folder, so the external install is refused. The toast
  // names the archive by its file name, "b.zip".
  send(Install{key(2)});  // Quartz from the catalog holds its folder
  EXPECT_TRUE(send(InstallExternal{}).task.is_none());
  EXPECT_EQ(toasts.back(),
            "b.zip can't start now: another install or action is changing Quartz. Try again when it ends.");
  EXPECT_TRUE(std::holds_alternative<external_install::Read>(*page.external));

  // Once the cancelled Quartz install releases the folder, the external install starts. Its
  // failure asks for a rescan, toasts the full path and closes the dialog.
  send(InstallDone{"quartz", install_result::Cancelled{}});
  send(InstallExternal{});
  auto r = send(ExternalDone{std::unexpected(std::string("no space left")), "/tmp/b.zip"});
  EXPECT_TRUE(rescan(r));
  EXPECT_EQ(toasts.back(), "Could not install from /tmp/b.zip: no space left");
  EXPECT_FALSE(page.external);
}

// ClearFilters puts all four filters back to their defaults and returns a task with one action,
// like Search. SourcePicked and RetryCatalog return outcomes for the caller to act on.
TEST_F(Page, FiltersSnapTheListAndSourcePicksGoToTheSettings) {
  page.search = "bag";
  page.status = StatusFilter::Installed;
  page.origin = core::OneSource{"github"};
  page.order = SortOrder::Updated;
  auto r = send(ClearFilters{});
  EXPECT_EQ(page.search, "");
  EXPECT_EQ(page.status, StatusFilter::All);
  EXPECT_EQ(page.origin, OriginFilter(core::AnySource{}));
  EXPECT_EQ(page.order, SortOrder::Name);
  EXPECT_EQ(r.task.action_count(), 1u);
  EXPECT_EQ(send(Search{"x"}).task.action_count(), 1u);
  r = send(SourcePicked{"bagnon/bagnon_config", "wowi"});
  ASSERT_TRUE(r.outcome);
  EXPECT_EQ(std::get<addons_outcome::SourceChosen>(*r.outcome).source, std::optional<std::string>("wowi"));
  r = send(RetryCatalog{});
  EXPECT_TRUE(r.outcome && std::holds_alternative<addons_outcome::ReloadCatalog>(*r.outcome));
}

// Planning over fixture scans.
TEST_F(Page, PlansFollowMarkersCaseAndDependencies) {
  // Plans entry i with its chosen download against every catalog entry and the fixture's scan.
  const auto plan = [&](std::size_t i) {
    const auto& e = catalog.entries[i];
    return plan_install(e, *core::chosen_download(e), catalog.entries, *scan);
  };
  EXPECT_TRUE(plan(0).empty()) << "its own marker";
  EXPECT_TRUE(plan(2).empty()) << "nothing there";
  // "bagnon" meets "Bagnon" ignoring case; the addon is replaced whole, and
  // Bank needs the folder left behind.
  EXPECT_EQ(plan(1), (InstallPlan{{"Bagnon", {"Bagnon", "Bagnon_Config"}, {"Bank"}}}));
  EXPECT_EQ(plan(3), (InstallPlan{{"Bag Library", {"BagLib"}, {}}})) << "by hand: its .toc title, no left-behind";

  // Two download folders of one installed addon give one record, named by its catalog entry.
  catalog.entries.push_back(entry("Bags", "github", {"Bagnon_Config", "BAGNON", "BagLib"}));
  EXPECT_EQ(plan(5), (InstallPlan{{"Bagnon", {"Bagnon", "Bagnon_Config"}, {}}, {"Bag Library", {"BagLib"}, {}}}));
  EXPECT_EQ(replaced_folders(plan(5)), (std::vector<std::string>{"Bagnon", "Bagnon_Config", "BagLib"}));
  // A marker no entry knows is named by its entry.
  scan->folders.push_back(installed("Atlas", core::Marker{"old", "Atlas Classic", "https://old/atlas.zip"}));
  EXPECT_EQ(plan(4), (InstallPlan{{"Atlas Classic", {"Atlas"}, {}}}));
}

// A github download is put in front of BagLib's "wowi" one. The picked source "wowi" wins even
// though it comes second; a picked source no longer offered falls back to the first download, and
// an unknown key picks nothing.
TEST_F(Page, PickDownloadTakesThePickedSourceElseTheFirst) {
  auto& e = catalog.entries[3];
  core::Download newer = e.downloads.front();
  newer.source = "github";
  newer.url = "https://example.org/newer.zip";
  e.downloads.insert(e.downloads.begin(), newer);
  e.picked_source = "wowi";
  auto picked = pick_download(page, key(3), catalog.entries, web, client, toasts);
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->download->source, "wowi");
  e.picked_source = "gone";  // the picked source left the entry
  picked = pick_download(page, key(3), catalog.entries, web, client, toasts);
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->download->url, "https://example.org/newer.zip");
  EXPECT_FALSE(pick_download(page, "no/such", catalog.entries, web, client, toasts));
}

// list_names joins with commas and puts "and" before the last name; an empty list gives "". A
// status label shows 0 for a filter missing from the counts, and origin_label shows a source's
// display name, or the bare id when the source is unknown.
TEST(AddonTexts, NamesActionsAndLabels) {
  const std::vector<std::string> three{"A", "B", "C"};
  EXPECT_EQ(list_names(std::span(three)), "A, B and C");
  EXPECT_EQ(list_names(std::span(three).first(2)), "A and B");
  EXPECT_EQ(list_names(std::span(three).first(1)), "A");
  EXPECT_EQ(list_names({}), "");
  EXPECT_EQ(describe_addon_action(addon_action::Clean{"Bagnon", {"a", "b"}}), "Deleting the saved settings of Bagnon: 2 files");
  EXPECT_EQ(describe_addon_action_failure(addon_action::Repair{"Outer"}), "Could not repair Outer");
  EXPECT_EQ(describe_addon_action_failure(addon_action::Clean{"Bagnon", {}}), "Could not delete the saved data of Bagnon");

  const std::vector<std::pair<StatusFilter, std::uint64_t>> counts{{StatusFilter::All, 12}, {StatusFilter::Installed, 1}};
  EXPECT_EQ(addon_status_label(StatusFilter::All, counts), "All addons (12)");
  EXPECT_EQ(addon_status_label(StatusFilter::Leftover, counts), "Leftover data (0)");
  const std::vector<core::Source> sources{{"github", "GitHub", ""}};
  EXPECT_EQ(origin_label(core::OneSource{"github"}, sources), "GitHub");
  EXPECT_EQ(origin_label(core::OneSource{"gitee"}, sources), "gitee");
  EXPECT_EQ(origin_label(core::InstalledManually{}, sources), "Installed manually");
  EXPECT_EQ(order_label(SortOrder::Updated), "Recently updated");
}
