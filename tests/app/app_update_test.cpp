// The update function fed message by message: the Escape chain, the rules
// for Play, stale job results, the start-up choice and the tabs.
#include <gtest/gtest.h>

#include "src/app/pages.h"
#include "src/app/per_client.h"
#include "src/app/startup.h"
#include "tests/app/app_harness.h"

using namespace app_tests;
namespace fs = std::filesystem;

namespace {

// Builds a repair record (purpose Files) at the given phase, for the given client path, or for
// none.
ClientDownload record_in(DownloadPhase phase, std::optional<fs::path> client = std::nullopt) {
  ClientDownload r;
  r.purpose = purpose::Files{};
  r.phase = std::move(phase);
  r.client = std::move(client);
  return r;
}

}  // namespace

// Each case arranges the topmost thing plus something beneath it, then checks that one Escape
// closes only the top. The order is: the quit dialog, a shown download dialog, a cancellable setup
// form, the recognition details, the import dialog, and finally the tab. No case ever exits.
TEST(AppUpdate, EscapeClosesOnlyTheTopmostThing) {
  struct Case {
    const char* what;
    std::function<void(App&)> arrange;
    std::function<void(const App&)> check;
  };
  const std::vector<Case> cases = {
      {"the quit dialog before the form",
       [](App& a) {
         a.quitting = true;
         a.setup = new_setup_form(true);
       },
       [](const App& a) {
         EXPECT_FALSE(a.quitting);
         EXPECT_TRUE(a.setup.has_value());
       }},
      {"a shown download dialog is put aside, the record goes on",
       [](App& a) {
         // The download is shown, so Escape hides it but keeps the record running, and the form
         // beneath stays.
         a.download.download = record_in(phase::Downloading{});
         a.setup = new_setup_form(true);
       },
       [](const App& a) {
         ASSERT_TRUE(a.download.download);
         EXPECT_TRUE(a.download.download->hidden);
         EXPECT_TRUE(a.setup.has_value());
       }},
      {"a download put aside lets the form close",
       [](App& a) {
         a.download.download = record_in(phase::Downloading{});
         a.download.download->hidden = true;
         a.setup = new_setup_form(true);
       },
       [](const App& a) { EXPECT_FALSE(a.setup.has_value()); }},
      {"a form that may not be cancelled stays, and the tab stays",
       [](App& a) {
         // A setup form that may not be cancelled absorbs Escape: it stays, and the tab is not
         // sent back to Addons either.
         a.setup = new_setup_form(false);
         a.tab = Tab::Settings;
       },
       [](const App& a) {
         EXPECT_TRUE(a.setup.has_value());
         EXPECT_EQ(a.tab, Tab::Settings);
       }},
      {"the recognition dialog",
       [](App& a) {
         a.recognition.details_open = true;
         // Only the details close; the import preview beneath them remains.
         a.transfer = transfer_state::Preview{};
       },
       [](const App& a) {
         EXPECT_FALSE(a.recognition.details_open);
         EXPECT_TRUE(std::holds_alternative<transfer_state::Preview>(a.transfer));
       }},
      {"the import dialog", [](App& a) { a.transfer = transfer_state::Preview{}; },
       [](const App& a) { EXPECT_TRUE(std::holds_alternative<transfer_state::Idle>(a.transfer)); }},
      {"another tab goes back to Addons", [](App& a) { a.tab = Tab::Mods; },
       [](const App& a) { EXPECT_EQ(a.tab, Tab::Addons); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    c.arrange(h.app);
    h.send(msg::Escape{});
    c.check(h.app);
    EXPECT_EQ(h.exits, 0);
  }
}

// Each case adds one condition to an open client and checks both play_allowed and what a Play
// message does. Paths are compared after normalising, as "/games/wow/" and "/games//wow" block
// Play as "/games/wow" does.
TEST(AppUpdate, PlayStartsTheGameOnlyWhenEveryTestHolds) {
  const fs::path folder = "/games/wow";
  struct Case {
    const char* what;
    std::function<void(App&)> arrange;
    bool starts;
  };
  const std::vector<Case> cases = {
      {"nothing in the way", [](App&) {}, true},
      {"no open client", [](App& a) { a.client = client_state::Opening{"/games/wow"}; }, false},
      {"the game is recorded", [](App& a) { a.games["/games/wow"] = GameRun{}; }, false},
      {"a mod job of this client", [](App& a) { a.clients.mods.job = ModJob{"/games/wow/", "hd", "Installing hd"}; },
       false},
      {"a mod with a problem", [](App& a) { a.clients.mods.statuses["/games/wow"]["hd"] = core::mods::Status{"1", {core::mods::problem::Missing{{"a"}}}}; },
       false},
      {"a mod only unchecked or unknown",
       [](App& a) { a.clients.mods.statuses["/games/wow"]["hd"] = core::mods::Status{std::nullopt, {core::mods::problem::Unchecked{}, core::mods::problem::Unknown{}}}; }, true},
      {"files of this client being put in place",
       [](App& a) { a.download.download = record_in(phase::Putting{}, fs::path("/games//wow")); }, false},
      {"a check of this client downloading", [](App& a) { a.download.download = record_in(phase::Downloading{}, fs::path("/games/wow")); },
       true},
      {"another client's files being put in place",
       [](App& a) { a.download.download = record_in(phase::Putting{}, fs::path("/games/other")); }, true},
      {"its patches being looked at", [](App& a) { a.patches.entries["/games/wow"] = ClientPatches{scan_state::Started{}}; }, false},
      {"its patches looked at",
       [](App& a) { a.patches.entries["/games/wow"].inspection = std::make_shared<PatchInspection>(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.open(folder);
    c.arrange(h.app);
    // If the game was already recorded, Play cannot add it, so the effect is checked only when no
    // game was there before.
    const bool had_game = h.app.games.contains(folder);
    EXPECT_EQ(play_allowed(h.app), c.starts);
    h.send(msg::Play{});
    if (!had_game) EXPECT_EQ(h.app.games.contains(folder), c.starts);
  }
}

// Two Plays still record one game. Minimising happens only when the selected client's path appears
// in a process scan and the minimise setting is on. It happens once, even when later scans show
// the game again.
TEST(AppUpdate, PlayStartsOneGameAndTheWindowMinimizesOnlyWhenItShowsAndIsAskedTo) {
  for (bool minimize : {false, true}) {
    Harness h;
    h.open("/games/wow");
    h.app.config.minimize = minimize;
    h.send(msg::Play{});
    h.send(msg::Play{});
    EXPECT_EQ(h.app.games.size(), 1u);
    EXPECT_TRUE(h.operations_of<toolkit::window::Minimize>().empty()) << "Play alone never minimises";
    // Another client's game showing changes nothing; the selected one's minimises once.
    h.send(msg::Game{game::ProcessesScanned{std::vector<std::filesystem::path>{"/games/other"}}});
    // A scan listing only another client's path does not minimise.
    EXPECT_TRUE(h.operations_of<toolkit::window::Minimize>().empty());
    h.send(msg::Game{game::ProcessesScanned{std::vector<std::filesystem::path>{"/games/other", "/games/wow"}}});
    h.send(msg::Game{game::ProcessesScanned{std::vector<std::filesystem::path>{"/games/other", "/games/wow"}}});
    EXPECT_EQ(h.operations_of<toolkit::window::Minimize>().size(), minimize ? 1u : 0u);
  }
}

// A read answer for a folder other than the one being opened is ignored, whether it succeeded or
// failed; a failure adds no toast.
TEST(AppUpdate, ResultsForAnotherClientChangeNothing) {
  Harness h;
  h.app.client = client_state::Opening{"/games/b"};
  h.send(msg::ClientRead{"/games/a", identity("/games/a")});
  EXPECT_TRUE(std::holds_alternative<client_state::Opening>(h.app.client));
  h.send(msg::ClientRead{"/games/a", std::unexpected(std::string("gone"))});
  EXPECT_TRUE(h.app.errors.empty());

  // The answer for the folder being opened counts, written either way.
  h.send(msg::ClientRead{"/games/b/", std::unexpected(std::string("no Wow.exe"))});
  // "/games/b/" matches the Opening folder "/games/b". The client becomes Unusable, and the error
  // names the folder as the answer spelled it.
  ASSERT_TRUE(std::holds_alternative<client_state::Unusable>(h.app.client));
  ASSERT_EQ(h.app.errors.size(), 1u);
  EXPECT_EQ(h.app.errors[0], "Could not open /games/b/: no Wow.exe");

  h.open("/games/b");
  h.send(msg::AddonsScanned{"/games/a", core::AddonScan{}});
  EXPECT_FALSE(open_client_of(h.app)->scan.has_value());
  // A scan error for the open client becomes a toast and leaves its scan empty.
  h.send(msg::AddonsScanned{"/games/b", std::unexpected(std::string("denied"))});
  EXPECT_EQ(h.app.errors.back(), "Could not read the client: denied");
  EXPECT_FALSE(open_client_of(h.app)->scan.has_value());
}

// When the client's patch inspection has finished, an arriving addon scan takes that inspection's
// load order as its archive index and is marked complete.
TEST(AppUpdate, AScanTakesTheFinishedInspectionsArchiveIndex) {
  Harness h;
  h.open("/games/b");
  auto report = std::make_shared<PatchInspection>();
  report->order = std::make_shared<core::mpq::LoadOrder>();
  h.app.patches.entries["/games/b"].inspection = report;
  h.send(msg::AddonsScanned{"/games/b", core::AddonScan{}});
  const auto& slot = open_client_of(h.app)->scan;
  ASSERT_TRUE(slot.has_value());
  // The pointers are compared, so the scan shares the inspection's load order rather than holding
  // its own copy.
  EXPECT_EQ(slot->scan.archives, report->order);
  EXPECT_TRUE(slot->scan.complete);
}

TEST(AppUpdate, AnOlderReadOfAFolderNeverOverwritesANewerOne) {
  Harness h;
  h.app.clients.shown = true;
  const fs::path folder = h.dir.path;
  // Two reads of one folder: the second starts while the first runs.
  auto first = read_client_folder(h.app.clients, folder);
  // Marking the folder stale lets a second read start while the first is still pending, so both
  // calls return a task.
  h.app.clients.stale_clients.insert(folder);
  auto second = read_client_folder(h.app.clients, folder);
  ASSERT_FALSE(first.is_none());
  ASSERT_FALSE(second.is_none());
  core::ClientFacts old_facts;
  old_facts.size = 1;
  core::ClientFacts new_facts;
  new_facts.size = 2;
  // The newer read's result arrives first, then the older one.
  h.send(msg::Clients{clients_msg::Read{folder, 2, new_facts}});
  // The result numbered 1 arrives after the one numbered 2 and must not replace it; the size stays
  // 2.
  h.send(msg::Clients{clients_msg::Read{folder, 1, old_facts}});
  EXPECT_EQ(read_facts(h.app.clients, folder)->size, 2u);
}

// Three start-ups: one whose selection matches an installation spelled differently, one whose
// selection matches none, and one with no installations at all.
TEST(AppUpdate, TheStartUpBatchOpensTheRightClientOrAsksForOne) {
  {
    Harness h;
    // The selection "C:/Games/WoW/" matches the backslash spelling, and the client is opened under
    // the selection exactly as written.
    h.app.config.installations = {"C:\\Games\\WoW", "/games/two"};
    h.app.config.selected = "C:/Games/WoW/";
    (void)start_tasks_after_boot(h.app);
    ASSERT_TRUE(std::holds_alternative<client_state::Opening>(h.app.client));
    EXPECT_EQ(std::get<client_state::Opening>(h.app.client).folder, "C:/Games/WoW/");
  }
  {
    // The selection matches no installation, so the first installation is opened, while the saved
    // selection itself is left unchanged.
    Harness h;
    h.app.config.installations = {"/games/one", "/games/two"};
    h.app.config.selected = "/games/three";
    (void)start_tasks_after_boot(h.app);
    EXPECT_EQ(std::get<client_state::Opening>(h.app.client).folder, "/games/one");
    EXPECT_EQ(h.app.config.selected, fs::path("/games/three"));
  }
  {
    Harness h;
    ::setenv("HOME", h.dir.path.c_str(), 1);
    // With no installations and HOME pointed at the temp folder, no client opens. A setup form
    // that may not be cancelled appears, aimed at that folder, with focus on its path field.
    h.run(start_tasks_after_boot(h.app));
    EXPECT_TRUE(std::holds_alternative<client_state::None>(h.app.client));
    ASSERT_TRUE(h.app.setup.has_value());
    EXPECT_FALSE(h.app.setup->can_cancel);
    EXPECT_EQ(h.app.setup->into, h.dir.path.string());
    auto focus = h.operations_of<toolkit::widget::Focus>();
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].id.name, "setup-path");
    // The update check answers once, beside the catalog's and the mods
    // list's fetches (which fail here, with no web client).
    auto got = h.collect(3, std::chrono::seconds(5));
    // Of the three messages collected within 5 s, exactly one is the update check's answer and one
    // the catalog's fetch.
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const Message& m) { return holds<msg::Update>(m); }), 1);
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const Message& m) { return holds<msg::CatalogFetched>(m); }), 1);
  }
}

// Choosing a client opens it again and saves the choice. The folder does not exist, so the
// identify job makes it Unusable. The clients list is read only once the Clients page is shown.
TEST(AppUpdate, ChoosingAClientOpensItAgainAndReadsItOnlyOnTheClientsPage) {
  Harness h;
  const fs::path folder = h.dir.path / "missing";
  h.open(folder);
  h.send(msg::SelectClient{folder});
  EXPECT_TRUE(std::holds_alternative<client_state::Opening>(h.app.client));
  EXPECT_EQ(h.app.config.selected, folder);
  EXPECT_TRUE(h.app.clients.clients.empty());
  // The identify job answers for the folder, and the save answers.
  auto kinds = h.pump(2);
  // Of the two pumped messages, one is the identify answer and exactly one is SettingsSaved. The
  // file on disk then holds the new selection.
  EXPECT_TRUE(std::holds_alternative<client_state::Unusable>(h.app.client));
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Message(msg::SettingsSaved{}).index()), 1);
  EXPECT_EQ(read_settings(h.app.settings_path)->selected, folder);

  h.send(msg::SelectTab{Tab::Clients});
  EXPECT_TRUE(h.app.clients.shown);
  EXPECT_TRUE(h.app.clients.clients.contains(folder));
  // Shown again: read once only.
  h.send(msg::SelectTab{Tab::Addons});
  EXPECT_FALSE(h.app.clients.shown);
  // The read count is taken while the page is hidden; showing the page again must leave it
  // unchanged.
  const auto reads = h.app.clients.reads[folder];
  h.send(msg::SelectTab{Tab::Clients});
  EXPECT_EQ(h.app.clients.reads[folder], reads);
}

// Two changes are pumped through two saves, and both values must reach the file. Then the settings
// path is placed under a regular file, so that the next save fails.
TEST(AppUpdate, SettingsChangesAreSavedAndAFailedSaveIsAToast) {
  Harness h;
  h.send(msg::Settings{settings_msg::MinimizeOnStart{true}});
  h.send(msg::Settings{settings_msg::ShowOnDiscord{true}});
  h.pump(2);
  auto saved = read_settings(h.app.settings_path);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->minimize);
  EXPECT_TRUE(saved->discord);
  EXPECT_TRUE(h.app.errors.empty());

  tests::spit(h.dir.path / "a-file", "");
  h.app.settings_path = h.dir.path / "a-file" / "config.toml";
  // The save's answer and the GitHub CLI's, in either order.
  h.send(msg::Settings{settings_msg::UseGitHubCli{true}});
  h.pump(2);
  ASSERT_EQ(h.app.errors.size(), 1u);
  EXPECT_TRUE(h.app.errors[0].starts_with("Could not save the settings: ")) << h.app.errors[0];
  // The failed save leaves the in-memory setting on; only a toast reports the failure.
  EXPECT_TRUE(h.app.config.github_cli);
}

// FocusSearch leaves the Clients page, returns to Addons and issues exactly one focus operation,
// on the search field.
TEST(AppUpdate, FocusSearchShowsTheAddonsAndFocusesTheSearchField) {
  Harness h;
  h.app.tab = Tab::Clients;
  h.app.clients.shown = true;
  h.send(msg::FocusSearch{});
  EXPECT_EQ(h.app.tab, Tab::Addons);
  EXPECT_FALSE(h.app.clients.shown);
  auto focus = h.operations_of<toolkit::widget::Focus>();
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_EQ(focus[0].id.name, "addons-search");
}

// The second focus message arrives while the window is already focused. So only one process scan
// and one archive listing are expected within 1.5 s.
TEST(AppUpdate, FocusComingBackScansForGamesOnce) {
  Harness h;
  h.open("/games/wow");
  h.app.focused = false;
  h.send(msg::WindowFocused{true});
  h.send(msg::WindowFocused{true});
  auto got = h.collect(3, std::chrono::milliseconds(1500));
  // One process scan and one listing of the archives.
  EXPECT_EQ(std::count_if(got.begin(), got.end(), holds<msg::Game>), 1);
  EXPECT_EQ(std::count_if(got.begin(), got.end(), holds<msg::Patches>), 1);
}

TEST(AppUpdate, ToastsAndTheNoticeAreDismissed) {
  Harness h;
  h.send(msg::ShowError{"a"});
  // An identical error sent twice is kept once.
  h.send(msg::ShowError{"a"});
  EXPECT_EQ(h.app.errors.size(), 1u);
  h.app.notice = "done";
  h.send(msg::DismissErrors{});
  h.send(msg::DismissNotice{});
  EXPECT_TRUE(h.app.errors.empty());
  EXPECT_FALSE(h.app.notice);
  // With no toasts and no notice left, the title is the bare name.
  EXPECT_EQ(title(h.app), "Tarnwick");
}

// Messages aimed at a screen that is not open are dropped without opening it. Selecting the tab
// already shown issues no operation and starts no job within 100 ms.
TEST(AppUpdate, MessagesForClosedScreensAndTheShownTabChangeNothing) {
  Harness h;
  h.send(msg::Setup{setup_msg::ShowError{"late"}});
  EXPECT_FALSE(h.app.setup.has_value());
  // No recovery screen is open, so its Quit does not end the app.
  h.send(msg::Recovery{recovery_msg::Quit{}});
  EXPECT_EQ(h.exits, 0);
  h.send(msg::SelectTab{Tab::Addons});
  EXPECT_TRUE(h.operations.empty());
  EXPECT_TRUE(h.collect(1, std::chrono::milliseconds(100)).empty());
  // No language chosen follows the system's languages; it is no error.
  h.app.config.language = "es";
  // Clearing the language removes the saved choice rather than reporting an error.
  h.send(msg::Settings{settings_msg::Language{std::nullopt}});
  EXPECT_FALSE(h.app.config.language.has_value());
  EXPECT_TRUE(h.app.errors.empty());
}

// A failed fetch clears the fetching flag and raises a toast. A fetched catalog records its tag
// and applies the saved source choices. A failure after a catalog exists raises a toast worded for
// the list kept on screen.
TEST(AppUpdate, TheCatalogsFetchResultsReachTheStateOrTheToasts) {
  Harness h;
  h.app.fetching = true;
  h.send(msg::CatalogFetched{index_fetch::Failed{"offline"}});
  EXPECT_FALSE(h.app.fetching);
  EXPECT_EQ(h.app.errors.back(), "Could not fetch the list of addons: offline");
  Catalog catalog;
  catalog.entries.push_back(core::Entry{"Bags", "", {core::Download{"gh", "Bags", "u", {}, {{"Bags", {}}}}}, {}});
  // The choice is saved under "bags", but it reaches the entry named "Bags".
  h.app.config.sources["bags"] = "gh";
  h.send(msg::CatalogFetched{index_fetch::Fetched<Catalog>{catalog, "etag-1"}});
  EXPECT_EQ(h.app.catalog.entries.size(), 1u);
  EXPECT_EQ(h.app.catalog.entries[0].picked_source, "gh");
  EXPECT_EQ(h.app.catalog_etag, "etag-1");
  h.send(msg::CatalogFetched{index_fetch::Failed{"offline"}});
  EXPECT_EQ(h.app.errors.back(), "Could not refresh the list of addons, showing the last one fetched: offline");
  // A failed mods list is only logged.
  h.send(msg::ModsFetched{index_fetch::Failed{"offline"}});
  // The failed mods fetch adds no toast, so the count stays at the two catalog errors.
  EXPECT_EQ(h.app.errors.size(), 2u);
  Mods mods;
  for (const auto& [id, platforms] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"hd", {}}, {"mac-only", {"macos"}}, {"win", {"windows"}}}) {
    auto& mod = mods.mods.emplace_back();
    mod.id = id;
    mod.platforms = platforms;
  }
  h.send(msg::ModsFetched{index_fetch::Fetched<Mods>{mods, "m-1"}});
  EXPECT_EQ(h.app.download.mods, mods);
  // The download state keeps all three mods, but only two of them stay in the Clients page's list
  // after filtering by platform.
  EXPECT_EQ(h.app.clients.mods.list.mods.size(), 2u);
}

// The Clients page's Leave outcome goes through update_page. Adopting and forgetting then treat a
// path with or without a trailing slash as one installation.
TEST(AppUpdate, ForgettingTheSelectedClientOpensTheNextOrAsksForOne) {
  Harness h;
  h.app.config.installations = {"/games/a", "/games/b"};
  h.app.config.selected = "/games/a";
  h.open("/games/a");
  h.app.clients.shown = true;
  // The Clients page's outcome, as its Remove button gives it, through the same path.
  (void)update_page(h.app, msg::Clients{clients_msg::Leave{}});
  h.app.clients.shown = true;
  adopt_client(h.app, identity("/games/c/"));
  EXPECT_EQ(h.app.config.installations.size(), 3u);
  // The second adoption adds no entry, and it leaves the selection spelled without the slash.
  adopt_client(h.app, identity("/games/c"));
  EXPECT_EQ(h.app.config.installations.size(), 3u);
  EXPECT_EQ(h.app.config.selected, fs::path("/games/c"));
  // Forgetting the selected client, spelled with the slash, moves the selection to "/games/a".
  forget_client(h.app.config, "/games/c/");
  EXPECT_EQ(h.app.config.selected, fs::path("/games/a"));
  // Once the installations are forgotten, nothing remains to select, and the selection is cleared.
  forget_client(h.app.config, "/games/a");
  forget_client(h.app.config, "/games/b");
  EXPECT_FALSE(h.app.config.selected.has_value());
}

// The notice counts the recognised addons (two here), and exactly one rescan of the open client
// follows.
TEST(AppUpdate, RecognisedAddonsSetTheNoticeAndRescan) {
  Harness h;
  h.open(h.dir.path);
  h.send(msg::Recognize{recognize_msg::Recognized{std::vector<RecognizedAddon>{{"Bags", {}, {"Bags"}}, {"Maps", {}, {"Maps"}}}}});
  EXPECT_EQ(h.app.notice, "Recognized 2 addons: now listed as installed.");
  auto got = h.collect(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(holds<msg::AddonsScanned>(got[0]));
}

// The CLI's token replaces the access only while the CLI setting is on and the current access is
// Asking or an earlier CLI token. A token from the environment is kept.
TEST(AppUpdate, TheGitHubCliAnswerCountsOnlyWhileItIsAskedFor) {
  struct Case {
    const char* name;
    bool cli_setting;
    net::GitHubAccess before;
    bool applied;
  };
  const net::GitHubAccess answer = net::GitHubAccess::Cli{"tok"};
  for (const Case& c : std::vector<Case>{
           {"asked and still wanted", true, net::GitHubAccess::Asking{}, true},
           {"a fresher token", true, net::GitHubAccess::Cli{"old"}, true},
           {"the setting went off meanwhile", false, net::GitHubAccess::Asking{}, false},
           {"an environment token wins", true, net::GitHubAccess::Environment{"GH_TOKEN", "env"}, false},
       }) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.app.config.github_cli = c.cli_setting;
    h.app.github.access = c.before;
    h.send(msg::GitHub{answer});
    // Access values are compared whole, so an applied answer must equal the CLI token exactly.
    EXPECT_EQ(h.app.github.access == answer, c.applied);
  }
}
