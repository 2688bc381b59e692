// The root view: the screen choice, the header and the rule for Play, the
// tabs and their pages, the floating panels and the modal layer, the
// recovery screen and the Settings page; with renders of every screen.
#include <gtest/gtest.h>

#include "src/views/header.h"
#include "src/views/root.h"
#include "tests/views/support.h"

namespace {

namespace tk = toolkit;
using namespace tarnwick;
using views_tests::English;

// The one client folder that most tests open. The helpers below key the identity, the realmlist
// facts and the download records by this path, so later checks compare against it.
const std::filesystem::path FOLDER = "/games/wotlk";
// Every window simulation and render in this file uses this size, so the bounds limits in the
// toasts test are measured against a 1320 by 800 window.
constexpr tk::Size WINDOW{1320, 800};

// Builds the identity of a client in FOLDER, with its executable inside that folder. By default it
// is version 3.3.5.12340 with locale enUS, which the header test expects to see as the title, the
// version badge and the locale badge.
core::ClientIdentity identity(std::optional<core::Locale> locale = core::Locale::enUS, core::Version v = {3, 3, 5, 12340}) {
  core::ClientIdentity id;
  id.folder = FOLDER;
  id.exe = FOLDER / "Wow.exe";
  id.version = v;
  id.locale = locale;
  return id;
}

// Gives two configured installations, with FOLDER open and an empty scan slot. Most window tests
// start here and change only the field their case is about.
App open_app() {
  App app;
  app.config.installations = {FOLDER, "/games/other"};
  OpenClient open;
  open.identity = identity();
  open.scan = ScanSlot{};
  app.client = std::move(open);
  return app;
}

// The selected client's facts, read: its realmlist names a host.
void set_realm(App& app, bool file_exists) {
  core::ClientFacts facts;
  facts.realmlist = core::RealmlistFacts{};
  facts.realmlist->file = FOLDER / "Data/enUS/realmlist.wtf";
  facts.realmlist->host = "logon.example.com";
  facts.realmlist->file_exists = file_exists;
  // Stored under the FOLDER key, so the view finds these facts for the open client. file_exists
  // decides whether clicking the host sends EditRealmlist.
  app.clients.clients[FOLDER] = client_entry::Read{facts};
}

// Each call builds a fresh simulator from the current App. State kept inside a simulator carries
// over only through rebuild.
tk::Simulator<Message> simulate(const App& app) { return views_tests::simulate(view(app), WINDOW); }

// Shorthand for checking which alternative a top-level Message carries.
template <class T>
bool holds(const Message& m) {
  return std::holds_alternative<T>(m);
}

using Header = English;

// Versions with the same major but different minors (1.12, 1.14, 1.60) get different names, so the
// lookup reads the minor too. The last two rows, major 0 and major 13, fall outside the table and
// get the generic game name.
TEST_F(Header, ExpansionNames) {
  const std::pair<core::Version, const char*> cases[] = {
      {{1, 12, 1, 0}, "Vanilla"},          {{1, 14, 0, 0}, "WoW Classic"},       {{1, 60, 0, 0}, "WoW Forever"},
      {{2, 4, 3, 0}, "The Burning Crusade"}, {{2, 5, 1, 0}, "Burning Crusade Classic"},
      {{3, 3, 5, 12340}, "Wrath of the Lich King"}, {{3, 4, 0, 0}, "Wrath Classic"}, {{4, 4, 0, 0}, "Cataclysm Classic"},
      {{5, 4, 8, 0}, "Mists of Pandaria"},  {{6, 2, 0, 0}, "Warlords of Draenor"}, {{12, 0, 0, 0}, "Midnight"},
      {{0, 1, 0, 0}, "World of Warcraft"},  {{13, 0, 0, 0}, "World of Warcraft"},
  };
  // Major and minor are streamed into the failure message, so a failed row names its version.
  for (const auto& [version, name] : cases) EXPECT_EQ(expansion_name(version), name) << version.major << "." << version.minor;
}

TEST_F(Header, TitleBadgesAndStates) {
  auto sim = simulate(open_app());
  EXPECT_TRUE(sim.find_text("Wrath of the Lich King"));
  EXPECT_TRUE(sim.find_text("3.3.5.12340"));
  EXPECT_TRUE(sim.find_text("enUS"));
  // With the locale cleared, the locale badge disappears entirely rather than showing a
  // placeholder.
  App no_locale = open_app();
  std::get<OpenClient>(no_locale.client).identity.locale.reset();
  auto sim2 = simulate(no_locale);
  EXPECT_FALSE(sim2.find_text("enUS"));

  struct Case {
    ClientState state;
    const char* title;
  };
  // The three states without an open client each show their own title. Play is still drawn but
  // disabled, and the toolbar with refresh is absent.
  for (const auto& c : {Case{client_state::None{}, "No client selected"}, Case{client_state::Opening{FOLDER}, "Opening…"},
                        Case{client_state::Unusable{FOLDER}, "Not a usable client"}}) {
    App app;
    app.config.installations = {FOLDER};
    app.client = c.state;
    auto s = simulate(app);
    EXPECT_TRUE(s.find_text(c.title)) << c.title;
    const auto play = s.find("play");
    ASSERT_TRUE(play);
    EXPECT_EQ(s.enabled(*play), false) << c.title;
    EXPECT_FALSE(s.find("refresh")) << "no toolbar without an open client";
  }
}

TEST_F(Header, EachConditionDisablesPlayAlone) {
  struct Case {
    const char* name;
    std::function<void(App&)> change;
    bool allowed;
    const char* label;
  };
  // Each case changes one thing from open_app. allowed is the Play state and the number of
  // messages a click yields, and label is the text the header shows for that case. The "setting
  // up" key is written with backslashes and still counts as FOLDER. Mod problems Missing and a
  // running ModJob block Play, while Unchecked and Unknown do not. A hidden download blocks only
  // in its Putting phase. A patch scan that has Started blocks too.
  const Case cases[] = {
      {"nothing", [](App&) {}, true, "Play"},
      {"setting up", [](App& a) { a.games["\\games\\wotlk"] = GameRun{true, false}; }, false, "Setting up…"},
      {"running", [](App& a) { a.games[FOLDER] = GameRun{true, true}; }, false, "Game running"},
      {"mod missing", [](App& a) { a.clients.mods.statuses[FOLDER]["hd"] = core::mods::Status{"1", {core::mods::problem::Missing{{"a"}}}}; }, false, "Play"},
      {"mod unchecked", [](App& a) { a.clients.mods.statuses[FOLDER]["hd"] = core::mods::Status{std::nullopt, {core::mods::problem::Unchecked{}, core::mods::problem::Unknown{}}}; },
       true, "Play"},
      {"mod job", [](App& a) { a.clients.mods.job = ModJob{FOLDER, "hd", "Installing hd"}; }, false, "Play"},
      {"putting files", [](App& a) {
         a.download.download = ClientDownload{};
         a.download.download->client = "\\games\\wotlk";
         a.download.download->phase = phase::Putting{};
         a.download.download->hidden = true;  // the dialog put aside, so Play can be reached
       }, false, "Play"},
      {"downloading", [](App& a) {
         a.download.download = ClientDownload{};
         a.download.download->client = FOLDER;
         a.download.download->phase = phase::Downloading{};
         a.download.download->hidden = true;
       }, true, "Play"},
      {"patches looked at", [](App& a) { a.patches.entries[FOLDER] = ClientPatches{scan_state::Started{}}; }, false, "Play"},
  };
  for (const auto& c : cases) {
    App app = open_app();
    c.change(app);
    auto sim = simulate(app);
    const auto play = sim.find("play");
    ASSERT_TRUE(play) << c.name;
    EXPECT_EQ(sim.enabled(*play), c.allowed) << c.name;
    EXPECT_TRUE(sim.find_text(c.label)) << c.name;
    // A click on a disabled button yields no message. This confirms the disabled state really
    // stops the press, not just the look.
    const auto messages = sim.click(*play);
    EXPECT_EQ(messages.size(), c.allowed ? 1u : 0u) << c.name;
  }
}

TEST_F(Header, RealmButtonDisabledWhenItsFileIsMissing) {
  for (bool exists : {true, false}) {
    App app = open_app();
    set_realm(app, exists);
    auto sim = simulate(app);
    EXPECT_TRUE(sim.find_text("Realm"));
    // The realm button is found by the host it shows. With the file missing, the click yields
    // nothing.
    const auto messages = sim.click("logon.example.com");
    ASSERT_EQ(messages.size(), exists ? 1u : 0u);
    if (exists) {
      // The nested std::get throws if the message is another kind, so this line also checks the
      // message type before the path is compared.
      const auto& edit = std::get<clients_msg::EditRealmlist>(std::get<msg::Clients>(messages[0]).message);
      EXPECT_EQ(edit.file, FOLDER / "Data/enUS/realmlist.wtf");
    }
  }
}

using Window = English;

TEST_F(Window, TabsSendSelectTabAndShowTheirPage) {
  App app = open_app();
  auto sim = simulate(app);
  // The tab's click only sends SelectTab. The page shown below changes only when app.tab itself is
  // set, as the next lines do.
  const auto messages = sim.click("page-settings");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(std::get<msg::SelectTab>(messages[0]).tab, Tab::Settings);
  app.tab = Tab::Mods;
  EXPECT_TRUE(simulate(app).find_text("Select a client to see its mods."));
  app.tab = Tab::Settings;
  EXPECT_TRUE(simulate(app).find_text("Use my GitHub CLI login (gh auth token)"));
}

TEST_F(Window, ToolbarRefreshAndReading) {
  App app = open_app();
  app.fetching = true;
  // Emptying the scan slot puts the addons page into its reading line. fetching marks the refresh
  // as under way and disables the button.
  std::get<OpenClient>(app.client).scan.reset();
  auto sim = simulate(app);
  EXPECT_TRUE(sim.find_text("Refreshing…"));
  EXPECT_EQ(sim.enabled(*sim.find("refresh")), false);
  EXPECT_TRUE(sim.find_text("Reading the addons…"));
  app.fetching = false;
  auto again = simulate(app);
  // at(0) throws when the click yields nothing, so an enabled refresh must send exactly its
  // message first.
  EXPECT_TRUE(holds<msg::Refresh>(again.click("refresh").at(0)));
}

TEST_F(Window, CoveredAddonsPageKeepsItsStateAndTakesNoInput) {
  App app = open_app();
  // Eighty entries overflow the list, so the scroll below has room to move it. A delta of -3 lines
  // moves the offset above 0.
  for (int i = 0; i < 80; ++i) app.catalog.entries.push_back(core::Entry{.name = fmt::format("Addon {}", i)});
  auto sim = simulate(app);
  const auto list = sim.find("addons-list");
  ASSERT_TRUE(list);
  sim.scroll_at(list->bounds().center(), tk::mouse::ScrollDelta{tk::mouse::ScrollDelta::Unit::Lines, 0, -3});
  const float offset = *sim.scroll_offset("addons-list");
  EXPECT_GT(offset, 0);
  app.tab = Tab::Settings;
  // rebuild reuses this simulator, so the list's widget state survives the switch to the Settings
  // page.
  sim.rebuild(view(app));
  // The Settings page covers the list: a scroll over it does not reach the list.
  sim.scroll_at(list->bounds().center(), tk::mouse::ScrollDelta{tk::mouse::ScrollDelta::Unit::Lines, 0, -3});
  EXPECT_EQ(*sim.scroll_offset("addons-list"), offset);
  app.tab = Tab::Addons;
  sim.rebuild(view(app));
  // Back on the addons page, the offset is unchanged: the covered page kept its state while it was
  // hidden.
  EXPECT_EQ(*sim.scroll_offset("addons-list"), offset);
}

TEST_F(Window, ManyToastsScrollInsideTheirColumn) {
  App app = open_app();
  // Five errors, a notice, three configured downloads and a hidden checked download all compete
  // for the floating column. The bounds checks show the column stays within its limits instead of
  // growing with its content.
  app.errors = {"one", "two", "three", "four", "five"};
  app.notice = "Recognized 3 addons.";
  for (int i = 0; i < 3; ++i) {
    ClientTorrent t;
    t.name = fmt::format("Client {}", i);
    app.config.downloads.push_back(t);
  }
  app.download.download = ClientDownload{};
  app.download.download->hidden = true;
  app.download.download->phase = phase::Checked{};
  auto sim = simulate(app);
  const auto toasts = sim.find("toasts");
  ASSERT_TRUE(toasts);
  EXPECT_LE(toasts->bounds().height, 487);
  EXPECT_LE(toasts->bounds().width, 760);
  EXPECT_TRUE(sim.find_text("one"));
}

TEST_F(Window, ModalOrderAndBackdrop) {
  App app = open_app();
  // quitting and an open setup form are both set. The quit dialog takes the modal layer, and the
  // form is not drawn at all until quitting is cleared.
  app.setup = new_setup_form(true);
  app.quitting = true;
  auto sim = simulate(app);
  EXPECT_TRUE(sim.find_text("Quit now?"));
  EXPECT_FALSE(sim.find_text("Add a WoW 3.3.5a client"));
  app.quitting = false;
  auto form = simulate(app);
  EXPECT_TRUE(form.find_text("Add a WoW 3.3.5a client"));
  // A click on the backdrop, away from the dialog, cancels the form.
  const auto messages = form.click_at({30, 780});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<setup_msg::Cancel>(std::get<msg::Setup>(messages[0]).message));
  // A click inside the dialog does not.
  EXPECT_TRUE(form.click("Add a WoW 3.3.5a client").empty());
}

TEST_F(Window, FirstRunShowsOnlyTheForm) {
  App app;
  // Built with false, the form shows no Cancel, and there is no header with Play: the form is the
  // whole window.
  app.setup = new_setup_form(false);
  auto sim = simulate(app);
  EXPECT_TRUE(sim.find_text("Add a WoW 3.3.5a client"));
  EXPECT_FALSE(sim.find("play"));
  EXPECT_FALSE(sim.find_text("Cancel"));
  app.setup.reset();
  // Without the form, an App with no client shows the header's no-client title.
  EXPECT_TRUE(simulate(app).find_text("No client selected"));
}

// Builds the recovery state of an unreadable settings file. The folders are named /games/client-0,
// /games/client-1 and so on. retried marks that a second read has already failed.
RecoveryState recovery(std::size_t folders, bool retried) {
  RecoveryState r;
  r.path = "/home/user/.config/tarnwick/config.toml";
  r.error = "expected a table, found an integer at line 3 column 1";
  for (std::size_t i = 0; i < folders; ++i) r.folders.push_back(fmt::format("/games/client-{}", i));
  r.retried = retried;
  return r;
}

TEST_F(Window, RecoveryScreenWithItsFolders) {
  struct Case {
    std::size_t folders;
    bool retried;
    const char* forgets;
  };
  // The sentence depends on the folder count: none, one (singular, no count) and two (with the
  // count, and mention of the selected one).
  for (const auto& c : {Case{0, false, "No client folder can be made out in it, so overwriting it loses nothing recognizable. If "
                                       "you had added clients, you would add them again."},
                        Case{1, false, "Overwriting it forgets the client folder it lists, which you would add again:"},
                        Case{2, true, "Overwriting it forgets the 2 client folders it lists, and which one was selected. You "
                                      "would add them again:"}}) {
    App app;
    app.recovery = recovery(c.folders, c.retried);
    auto sim = simulate(app);
    EXPECT_TRUE(sim.find_text(c.forgets)) << c.folders;
    // Folders are numbered from 0, so a bullet for client-1 exists only in the two-folder case.
    EXPECT_EQ(sim.find_text("• /games/client-1").has_value(), c.folders == 2);
    EXPECT_EQ(sim.find_text("Read again just now: still unreadable.").has_value(), c.retried);
    EXPECT_FALSE(sim.find("play"));
    // Both buttons send their recovery message whatever the folder count. Play is never shown on
    // this screen.
    const auto again = sim.click("Read it again");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<recovery_msg::ReadAgain>(std::get<msg::Recovery>(again[0]).message));
    EXPECT_TRUE(std::holds_alternative<recovery_msg::Overwrite>(
        std::get<msg::Recovery>(sim.click("Overwrite with new settings").at(0)).message));
  }
}

// A plain TEST, because it switches the display language itself through show_language and sets
// English back at the end so later tests read English. config.language is what the picker shows:
// nullopt and an unknown code both show the system choice.
TEST(Settings, LanguageListSwitchesEveryText) {
  struct Case {
    std::optional<std::string> setting;
    const char* language;
    const char* shown;
    const char* heading;
  };
  for (const auto& c : {Case{std::nullopt, "en", "System language", "Use my GitHub CLI login (gh auth token)"},
                        Case{"not a language!", "en", "System language", "Use my GitHub CLI login (gh auth token)"},
                        Case{"es", "es", "Español", "Ajustes"}, Case{"ca", "ca", "Català", "Configuració"}}) {
    views_tests::show_language(c.language);
    App app = open_app();
    app.tab = Tab::Settings;
    app.config.language = c.setting;
    auto sim = simulate(app);
    const auto pick = sim.find("settings-language");
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->text(), c.shown);
    EXPECT_TRUE(sim.find_text(c.heading)) << c.language;
    sim.click(*pick);
    std::vector<std::string> options;
    for (const auto& entry : sim.menu()) options.push_back(entry.text);
    // The menu has four entries: the system choice first, English second.
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(options[1], "English");
    const auto chosen = sim.click_at(sim.menu()[0].bounds.center());
    ASSERT_EQ(chosen.size(), 1u);
    const auto& language = std::get<settings_msg::Language>(std::get<msg::Settings>(chosen[0]).message);
    // Picking the first entry sends Language with no value, which is how the system choice is
    // stored.
    EXPECT_FALSE(language.language) << "the first option is the system's languages";
  }
  views_tests::show_language("en");
}

// Builds the App for one named screen. recovery and first-run start from an empty App. Every other
// name starts from an open client with a readable realmlist and a newer release, and names with no
// branch, such as addons, keep that base unchanged.
App screen(const char* name) {
  const std::string n = name;
  if (n == "recovery") {
    App app;
    app.recovery = recovery(2, true);
    app.errors = {"Could not open the folder: no file manager"};
    return app;
  }
  if (n == "first-run") {
    App app;
    app.setup = new_setup_form(false);
    return app;
  }
  App app = open_app();
  set_realm(app, true);
  app.self_update.newer = NewerRelease{"2.3.0", Binary{"https://example.invalid/tarnwick", "", 0}};
  if (n == "settings") app.tab = Tab::Settings;
  if (n == "clients") {
    app.tab = Tab::Clients;
    // A damaged check with 3 changed files and 2 spared, plus 0 reports. By the status line's
    // rules this reads: 3 files are missing or changed; 2 that mods replaced are left alone.
    // Nothing is wrong with its patches.
    app.download.client_checks[FOLDER] = client_check::Damaged{3, 2};
    app.download.client_reports[FOLDER] = 0;
  }
  if (n == "mods") app.tab = Tab::Mods;
  if (n == "no-client") app.client = client_state::None{};
  if (n == "panels") {
    app.errors = {"Could not read the catalog: timed out", "Could not start the game: wine is missing"};
    app.notice = "Recognized 3 addons.";
    app.download.download = ClientDownload{};
    app.download.download->client = FOLDER;
    app.download.download->purpose = purpose::Files{};
    app.download.download->phase = phase::Downloading{};
    // 3 of 8 pieces done, with 1048576 bytes as the download figure, for the hidden download's
    // summary line.
    app.download.download->progress.done = 3;
    app.download.download->progress.total = 8;
    app.download.download->progress.down = 1048576;
    app.download.download->hidden = true;
  }
  if (n == "quit") {
    app.quitting = true;
    app.addons.running_action = "Installing Bagnon";
  }
  if (n == "form") app.setup = new_setup_form(true);
  if (n == "download") {
    auto listing = std::make_shared<TorrentListing>();
    listing->name = "Wrath 3.3.5a";
    listing->files = {{"Wrath/Wow.exe", 7'700'000, false},
                      {"Wrath/Data/common.MPQ", 2'900'000'000, false},
                      {"Wrath/Data/enUS/locale-enUS.MPQ", 200'000'000, false},
                      {"Wrath/Data/deDE/locale-deDE.MPQ", 210'000'000, false}};
    app.download.download = ClientDownload{};
    app.download.download->found = FoundTorrent{.folder = "/games", .listing = listing};
    // The Ready phase carries the executable's version and locale, plus two locale lists. The
    // listing above holds one locale archive for each locale in the longer list.
    app.download.download->phase = phase::Ready{ExeFacts{core::Version{3, 3, 5, 12340}, core::Locale::enUS},
                                                {core::Locale::deDE, core::Locale::enUS},
                                                {core::Locale::enUS}};
    app.config.downloads = {ClientTorrent{.name = "Northrend", .info_hash = std::string(40, 'b')}};
  }
  return app;
}

TEST(Renders, EveryScreen) {
  for (const char* name : {"recovery", "first-run", "addons", "settings", "clients", "mods", "no-client", "panels", "quit", "form", "download"}) {
    // Each screen's render is checked under the name window-<screen>. The builder is a lambda, so
    // the App is rebuilt for each render.
    views_tests::expect_renders<Message>(std::string("window-") + name, [name] { return view(screen(name)); }, WINDOW);
  }
}

TEST(Renders, SettingsLinksWrapWhenNarrow) {
  for (const char* language : views_tests::LANGUAGES) {
    views_tests::show_language(language);
    App app = screen("settings");
    // A 560-wide window is too narrow for the links line. In every language the second link must
    // drop below the first.
    auto sim = views_tests::simulate(view(app), {560, 800});
    const auto gitlab = sim.find_text("GitLab ↗");
    const auto discord = sim.find_text("Discord ↗");
    ASSERT_TRUE(gitlab && discord);
    EXPECT_GT(discord->bounds().y, gitlab->bounds().y) << language;
    // The header can't fit so narrow a window; the links line itself is whole.
    const std::string line_texts[] = {"GitLab ↗", "Discord ↗", message_text("settings-missing-addon"),
                                      message_text("settings-or-on")};
    // Texts elsewhere may overflow at this width, but none of the four texts of the links line
    // may.
    for (const auto& o : sim.overflowing_texts()) {
      EXPECT_EQ(std::find(std::begin(line_texts), std::end(line_texts), o.text), std::end(line_texts)) << o.text;
    }
  }
  views_tests::show_language("en");
}

}  // namespace

namespace {

TEST_F(Window, ExportAndImportWhileNoTransferRunsAndTheImportDialogOnTop) {
  App app = open_app();
  auto idle = simulate(app);
  // With no transfer state set, both buttons are live and each sends its own transfer message.
  const auto exported = idle.click("Export…");
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<transfer_msg::Export>(std::get<msg::Transfer>(exported[0]).message));
  const auto imported = idle.click("Import…");
  ASSERT_EQ(imported.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<transfer_msg::Import>(std::get<msg::Transfer>(imported[0]).message));

  // Busy makes both buttons inert, so a second transfer cannot start while one runs.
  app.transfer = transfer_state::Busy{};
  auto busy = simulate(app);
  EXPECT_TRUE(busy.click("Export…").empty());
  EXPECT_TRUE(busy.click("Import…").empty());

  ImportPreview preview;
  preview.path = "/backups/mine.zip";
  app.transfer = transfer_state::Preview{preview};
  auto dialog = simulate(app);
  // The dialog title uses only the file name from the preview's path.
  EXPECT_TRUE(dialog.find_text("Import mine.zip?"));
  // The same backdrop point as the setup form's test. Here the dismiss is CancelImport, so the
  // import dialog sits on top of the modal layer.
  const auto backdrop = dialog.click_at({30, 780});
  ASSERT_EQ(backdrop.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<transfer_msg::CancelImport>(std::get<msg::Transfer>(backdrop[0]).message));
}

}  // namespace
