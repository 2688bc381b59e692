// The Clients page: the selected client's page in each of its states, the
// frame around it with its picker, removal question and launch settings,
// and the add-a-client form in both modes; with renders of each.
#include <gtest/gtest.h>

#include "src/clients/view.h"
#include "src/views/clients_page.h"
#include "src/views/root.h"
#include "src/views/setup_form.h"
#include "tests/views/support.h"
#include "toolkit/widgets.h"

namespace {

namespace tk = toolkit;
namespace fs = std::filesystem;
using namespace tarnwick;
using views_tests::English;
using CM = ClientsMessage;

// Every fixture hangs off this folder: the exe, the realmlist file, the torrent and launch
// entries, and the key of the page's client map.
const fs::path FOLDER = "/games/World of Warcraft 3.3.5a";
constexpr tk::Size PAGE{900, 900};

// The version 3.3.5.12340 comes back on the page as the dotted text "3.3.5.12340".
core::ClientIdentity identity() {
  core::ClientIdentity id;
  id.folder = FOLDER;
  id.exe = FOLDER / "Wow.exe";
  id.version = {3, 3, 5, 12340};
  id.locale = core::Locale::enUS;
  return id;
}

// `exists` says whether realmlist.wtf is on disk, `host` is the server found, `from_config` marks
// a host taken from the game's settings, and `bare` is a host the game skips.
core::RealmlistFacts realmlist(bool exists, std::optional<std::string> host, bool from_config = false,
                               std::optional<std::string> bare = std::nullopt) {
  core::RealmlistFacts r;
  r.file = FOLDER / "Data/enUS/realmlist.wtf";
  r.file_exists = exists;
  r.host = std::move(host);
  r.host_from_config = from_config;
  r.bare_host = std::move(bare);
  return r;
}

// The size 17,825,792,000 bytes shows as "16.6 GB" (divided by 1024³ it is 16.60). The current
// locale is the first listed one, or none for an empty list.
core::ClientFacts facts(std::vector<core::Locale> locales) {
  core::ClientFacts f;
  f.size = 17'825'792'000;
  f.locales = std::move(locales);
  f.locale = f.locales.empty() ? std::nullopt : std::optional(f.locales.front());
  f.realmlist = realmlist(true, "logon.example.com");
  f.large_address_aware = core::LargeAddressAware::Off;
  return f;
}

// Everything clients_view reads, for one scenario.
struct Scene {
  ClientsPage page;
  Config config;
  core::ClientIdentity id = identity();
  bool game_running = false;
  bool downloading = false;
  std::optional<std::string> check_status;

  Scene& read(core::ClientFacts f) {
    // insert_or_assign replaces whatever entry FOLDER had, so read() can also be called on a Scene
    // that already holds one.
    page.clients.insert_or_assign(FOLDER, client_entry::Read{std::move(f)});
    return *this;
  }
  // Setting a torrent flips the torrent row from "Not set"/"Set…" to its name and "Change…".
  Scene& torrent() {
    config.torrents[FOLDER] = ClientTorrent{.name = "World of Warcraft 3.3.5a HD"};
    return *this;
  }
  tk::Element<CM> view() const {
    return clients_view(ClientsViewInput{page, config, FOLDER, &id, game_running, downloading, check_status});
  }
  tk::Simulator<CM> simulate() const { return views_tests::simulate(view(), PAGE); }
};

// The messages a click on the text sends: none when its control is disabled.
std::size_t presses(tk::Simulator<CM>& sim, std::string_view label) {
  // A missing label is reported as a test failure and counts as zero presses, so the caller's own
  // check also fails.
  auto found = sim.find_text(label);
  EXPECT_TRUE(found) << label;
  return found ? sim.click(*found).size() : 0;
}

// Whether a bubble shows below the control while the pointer is over it.
bool tip_shown(tk::Simulator<CM>& sim, std::string_view control) {
  auto found = sim.find_text(control);
  // Controls without text, such as pick lists, are looked up by their id instead.
  if (!found) found = sim.find(control);
  if (!found) return false;
  sim.move_to({0, 0});
  // The frame with the pointer away is copied into its own vector, so it can be compared pixel by
  // pixel with the hovered frame.
  const auto before = std::vector<std::uint32_t>(sim.render().pixels().begin(), sim.render().pixels().end());
  sim.move_to(found->bounds().center());
  const auto& after = sim.render();
  // Only rows from one pixel below the control down are compared, so the control's own hover look
  // isn't counted as a tip.
  const int below = static_cast<int>(found->bounds().y + found->bounds().height) + 1;
  std::size_t changed = 0;
  for (int y = below; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      changed += after.pixel(x, y) != before[static_cast<std::size_t>(y) * after.width() + x];
    }
  }
  // The pointer is moved away again, so the checks that follow start from an unhovered page.
  sim.move_to({0, 0});
  // More than 400 changed pixels count as a shown bubble; smaller changes don't.
  return changed > 400;
}

using ClientsView = English;

// With no entry for the folder, the page shows the same reading text as an explicit Reading entry.
TEST_F(ClientsView, ReadingAndFailed) {
  Scene s;
  EXPECT_TRUE(s.simulate().find_text("Reading the folder…"));
  s.page.clients[FOLDER] = client_entry::Reading{};
  EXPECT_TRUE(s.simulate().find_text("Reading the folder…"));
  s.page.clients[FOLDER] = client_entry::Failed{"/games: Permission denied"};
  auto sim = s.simulate();
  EXPECT_TRUE(sim.find_text("Could not read the folder: /games: Permission denied"));
  // A failed read shows only the error, with no Folder row below it.
  EXPECT_FALSE(sim.find_text("Folder"));
}

TEST_F(ClientsView, LanguagesByTheirNumberWithAndWithoutATorrent) {
  struct Case {
    std::vector<core::Locale> locales;
    bool torrent;
    const char* row;
    const char* value;  // none: the pick list
    bool manage;
  };
  // With zero or one locale, a "Languages" row shows a plain value. With two, a "Language" pick
  // list replaces it. Manage… shows when there is a torrent or more than one locale.
  const Case cases[] = {
      {{}, false, "Languages", "None found", false},
      {{}, true, "Languages", "None found", true},
      {{core::Locale::enUS}, false, "Languages", "enUS", false},
      {{core::Locale::enUS}, true, "Languages", "enUS", true},
      {{core::Locale::enUS, core::Locale::esES}, false, "Language", nullptr, true},
      {{core::Locale::enUS, core::Locale::esES}, true, "Language", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.locales.size() << " locales, torrent " << c.torrent);
    Scene s;
    s.read(facts(c.locales));
    if (c.torrent) s.torrent();
    auto sim = s.simulate();
    EXPECT_TRUE(sim.find_text(c.row));
    EXPECT_TRUE(sim.find_text(c.torrent ? "World of Warcraft 3.3.5a HD" : "Not set"));
    EXPECT_TRUE(sim.find_text(c.torrent ? "Change…" : "Set…"));
    if (c.value) {
      EXPECT_TRUE(sim.find_text(c.value));
      EXPECT_FALSE(sim.find("clients-language"));
    } else {
      ASSERT_TRUE(sim.find("clients-language"));
      sim.click("clients-language");
      // The menu lists the locales in order, so entry 1 is esES.
      const auto chosen = sim.click_at(sim.menu().at(1).bounds.center());
      ASSERT_EQ(chosen.size(), 1u);
      EXPECT_EQ(std::get<clients_msg::SwitchLocale>(chosen[0]).locale, core::Locale::esES);
    }
    EXPECT_EQ(sim.find_text("Manage…").has_value(), c.manage);
  }
}

TEST_F(ClientsView, TheSourceEditor) {
  Scene s;
  s.read(facts({core::Locale::enUS}));
  // An empty (but set) source_edit opens the editor with nothing typed.
  s.page.source_edit = "";
  auto sim = s.simulate();
  EXPECT_TRUE(sim.find("clients-source"));
  EXPECT_TRUE(sim.find_text(message_text("clients-source-help")));
  EXPECT_EQ(presses(sim, "Set…"), 0u) << "the torrent row's button is off while the editor is open";
  EXPECT_EQ(presses(sim, "Set"), 0u) << "an empty text keeps Set off";
  // Enter in the empty editor sends nothing, just as Set doesn't.
  EXPECT_TRUE(sim.press(tk::keyboard::Key::named(tk::keyboard::Named::Enter)).empty());
  EXPECT_EQ(presses(sim, "Choose file…"), 1u);
  // Surrounding spaces don't hold Set back; the text sent on typing keeps them untrimmed, as the
  // check below shows.
  s.page.source_edit = "  magnet:?xt=urn:btih:0123  ";
  auto magnet = s.simulate();
  const auto set = magnet.click(*magnet.find_text("Set"));
  ASSERT_EQ(set.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<clients_msg::SetSource>(set[0]));
  EXPECT_TRUE(std::holds_alternative<clients_msg::CancelSource>(magnet.click(*magnet.find_text("Cancel")).at(0)));
  // Typing sends the whole text.
  magnet.click("clients-source");
  const auto typed = magnet.type("x");
  ASSERT_EQ(typed.size(), 1u);
  // Each keystroke sends the full field text, here the old text plus "x".
  EXPECT_EQ(std::get<clients_msg::SourceEdited>(typed[0]).text, "  magnet:?xt=urn:btih:0123  x");
  // While its dialog is open, Choose file… is off.
  s.page.picking_file = true;
  auto picking = s.simulate();
  EXPECT_EQ(presses(picking, "Choose file…"), 0u);
}

// While a download runs, the controls that would start another (Change…, Check, Manage…, and Set
// in the editor) send nothing. Cancel and Choose file… keep working.
TEST_F(ClientsView, ADownloadTurnsOffWhatWouldStartAnother) {
  Scene s;
  s.read(facts({core::Locale::enUS, core::Locale::esES})).torrent();
  s.downloading = true;
  s.check_status = "Checking the client’s files: 42%";
  auto sim = s.simulate();
  EXPECT_TRUE(sim.find_text("Checking the client’s files: 42%"));
  EXPECT_EQ(presses(sim, "Change…"), 0u);
  EXPECT_EQ(presses(sim, "Check"), 0u);
  EXPECT_EQ(presses(sim, "Manage…"), 0u);
  s.page.source_edit = "magnet:?xt=1";
  auto editing = s.simulate();
  EXPECT_EQ(presses(editing, "Set"), 0u);
  EXPECT_EQ(presses(editing, "Cancel"), 1u);
  EXPECT_EQ(presses(editing, "Choose file…"), 1u);
  s.downloading = false;
  auto idle = s.simulate();
  EXPECT_EQ(presses(idle, "Check"), 1u);
  EXPECT_EQ(presses(idle, "Manage…"), 1u);
}

TEST_F(ClientsView, TheRunningGameLocksLanguageAndMemoryOnly) {
  Scene s;
  s.read(facts({core::Locale::enUS, core::Locale::esES}));
  s.game_running = true;
  auto sim = s.simulate();
  // A running game disables the language pick list and the memory checkbox, and both show a tip on
  // hover.
  EXPECT_EQ(sim.enabled(*sim.find("clients-language")), false);
  EXPECT_TRUE(sim.click(*sim.find_text(message_text("clients-large-address-aware"))).empty());
  EXPECT_TRUE(tip_shown(sim, "clients-language"));
  EXPECT_TRUE(tip_shown(sim, message_text("clients-large-address-aware")));
  // The realmlist icons and Check stay on.
  EXPECT_EQ(sim.enabled(*sim.find("clients-edit-realmlist")), true);
  EXPECT_EQ(sim.enabled(*sim.find("clients-refresh-realmlist")), true);
  EXPECT_EQ(presses(sim, "Check"), 1u);
  s.game_running = false;
  auto free = s.simulate();
  EXPECT_FALSE(tip_shown(free, "clients-language"));
  // The facts say Off, so ticking the box asks to turn the flag on.
  const auto ticked = free.click(*free.find_text(message_text("clients-large-address-aware")));
  ASSERT_EQ(ticked.size(), 1u);
  EXPECT_TRUE(std::get<clients_msg::SetLargeAddressAware>(ticked[0]).on);
}

TEST_F(ClientsView, PatchesBeingLookedAtHoldCheckBack) {
  Scene s;
  s.read(facts({core::Locale::enUS}));
  // A folder in `inspecting` keeps Check from sending anything and gives it a tip; emptying the
  // set removes both.
  s.page.inspecting.insert(FOLDER);
  auto sim = s.simulate();
  EXPECT_EQ(presses(sim, "Check"), 0u);
  EXPECT_TRUE(tip_shown(sim, "Check"));
  s.page.inspecting.clear();
  auto free = s.simulate();
  EXPECT_FALSE(tip_shown(free, "Check"));
}

TEST_F(ClientsView, RealmlistRowsAndWarnings) {
  struct Case {
    const char* what;
    std::optional<core::RealmlistFacts> facts;
    const char* value;
    bool pencil;
    bool refresh;
    std::optional<std::string> warning;
  };
  // The bare-line warning names the skipped host inside the sentence.
  const std::string bare = "The game skips “old.example.com” in realmlist.wtf: a line sets the server only as set realmlist old.example.com.";
  // In these cases, the pencil shows only when the file exists, and refresh shows whenever there
  // are facts. A host from the settings with no file gets the "(from the game's settings)" suffix.
  // At most one warning shows, and a bare line's warning wins over "no server".
  const Case cases[] = {
      {"no realmlist facts", std::nullopt, "No realmlist.wtf", false, false, message_text("clients-no-realmlist")},
      {"a file without a host", realmlist(true, std::nullopt), "Not set", true, true, message_text("clients-no-server")},
      {"a file with a host and a bare line", realmlist(true, "logon.example.com", false, "old.example.com"), "logon.example.com", true, true, bare},
      {"a file with only a bare line", realmlist(true, std::nullopt, true, "old.example.com"), "Not set", true, true, bare},
      {"no file, no host", realmlist(false, std::nullopt, true), "Not set", false, true, message_text("clients-no-realmlist")},
      {"no file, a host and a bare line", realmlist(false, "cfg.example.com", true, "old.example.com"),
       "cfg.example.com (from the game's settings)", false, true, bare},
      {"no file, a host from the settings", realmlist(false, "cfg.example.com", true),
       "cfg.example.com (from the game's settings)", false, true, std::nullopt},
      {"a file with a host", realmlist(true, "logon.example.com"), "logon.example.com", true, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    auto f = facts({core::Locale::enUS});
    f.realmlist = c.facts;
    s.read(f);
    auto sim = s.simulate();
    EXPECT_TRUE(sim.find_text(c.value));
    EXPECT_EQ(sim.find("clients-edit-realmlist").has_value(), c.pencil);
    EXPECT_EQ(sim.find("clients-refresh-realmlist").has_value(), c.refresh);
    for (const char* id : {"clients-no-realmlist", "clients-no-server"}) {
      // Each warning must show exactly when it is the case's expected one, so a second, unexpected
      // warning fails the case.
      EXPECT_EQ(sim.find_text(message_text(id)).has_value(), c.warning == message_text(id)) << id;
    }
    EXPECT_EQ(sim.find_text(bare).has_value(), c.warning == bare);
    if (c.pencil) {
      const auto edit = sim.click("clients-edit-realmlist");
      // The pencil opens the realmlist file itself, under the locale's Data folder.
      EXPECT_EQ(std::get<clients_msg::EditRealmlist>(edit.at(0)).file, FOLDER / "Data/enUS/realmlist.wtf");
    }
    // Refresh asks to reread by folder, not by file.
    if (c.refresh) EXPECT_EQ(std::get<clients_msg::RereadRealmlist>(sim.click("clients-refresh-realmlist").at(0)).folder, FOLDER);
  }
}

TEST_F(ClientsView, MemoryFlagSizeAndVersion) {
  Scene s;
  auto f = facts({core::Locale::enUS});
  // An Unknown memory flag hides the Memory row, while size, version and folder still show.
  f.large_address_aware = core::LargeAddressAware::Unknown;
  s.read(f);
  auto sim = s.simulate();
  EXPECT_FALSE(sim.find_text("Memory"));
  EXPECT_TRUE(sim.find_text("16.6 GB"));
  EXPECT_TRUE(sim.find_text("3.3.5.12340"));
  EXPECT_TRUE(sim.find_text(FOLDER.string()));
}

// The Clients tab around the client's page.
App clients_app(const char* state) {
  App app;
  app.tab = Tab::Clients;
  app.clients.shown = true;
  app.config.installations = {FOLDER, "/games/other"};
  const std::string s = state;
  if (s == "none") return app;
  if (s == "opening") app.client = client_state::Opening{FOLDER};
  if (s == "unusable") {
    app.client = client_state::Unusable{FOLDER};
    app.clients.clients[FOLDER] = client_entry::Failed{"no Wow.exe found in /games/World of Warcraft 3.3.5a"};
  }
  if (s == "open" || s == "removing") {
    OpenClient open;
    open.identity = identity();
    app.client = std::move(open);
    auto f = facts({core::Locale::enUS, core::Locale::esES});
    f.realmlist = realmlist(true, "logon.example.com", false, "old.example.com");
    app.clients.clients[FOLDER] = client_entry::Read{f};
    app.config.torrents[FOLDER] = ClientTorrent{.name = "World of Warcraft 3.3.5a HD"};
    // The launch key carries a trailing slash that FOLDER lacks, and the page still finds it. Its
    // three values go to the environment, command and companion fields, in that order, as the
    // checks below show.
    app.config.launch["/games/World of Warcraft 3.3.5a/"] = Launch{"WINEDEBUG=-all", "wine64", "helper.exe %gamefolder%"};
    // "removing" differs from "open" only in this flag, which puts up the removal question.
    app.clients.removing = s == "removing";
  }
  return app;
}

tk::Simulator<Message> simulate_page(const App& app) {
  return views_tests::simulate(view_clients_page(app, std::nullopt), PAGE);
}

// Unwraps an app Message to one Clients case; std::get throws bad_variant_access if the message is
// of another kind, which fails the test.
template <class T>
const T& clients_case(const Message& m) {
  return std::get<T>(std::get<msg::Clients>(m).message);
}

TEST_F(ClientsView, TheFrameWithoutAClient) {
  auto sim = simulate_page(clients_app("none"));
  // With no client selected, Remove is off and the client's own page, with its launch section and
  // reading text, is absent.
  EXPECT_EQ(sim.enabled(*sim.find("clients-remove")), false);
  EXPECT_FALSE(sim.find_text("Starting the game"));
  EXPECT_FALSE(sim.find_text("Reading the folder…"));
  EXPECT_TRUE(std::holds_alternative<clients_msg::AddClient>(std::get<msg::Clients>(sim.click("clients-add").at(0)).message));
  sim.click("clients-picker");
  // Picker entry 1 is the second installation, "/games/other".
  const auto chosen = sim.click_at(sim.menu().at(1).bounds.center());
  EXPECT_EQ(clients_case<clients_msg::Select>(chosen.at(0)).folder, "/games/other");
}

TEST_F(ClientsView, TheFrameAroundAnOpenClient) {
  auto sim = simulate_page(clients_app("open"));
  EXPECT_TRUE(sim.find_text("Starting the game"));
  EXPECT_EQ(sim.input("clients-companion")->value, "helper.exe %gamefolder%");
  EXPECT_EQ(sim.input("clients-command")->value, "wine64");
  EXPECT_EQ(sim.input("clients-environment")->value, "WINEDEBUG=-all");
  sim.click("clients-command");
  // Each field sends its whole text on typing, so "!" is appended to the existing value.
  EXPECT_EQ(clients_case<clients_msg::CommandChanged>(sim.type("!").at(0)).text, "wine64!");
  sim.click("clients-environment");
  EXPECT_EQ(clients_case<clients_msg::EnvironmentChanged>(sim.type("!").at(0)).text, "WINEDEBUG=-all!");
  sim.click("clients-companion");
  EXPECT_EQ(clients_case<clients_msg::CompanionChanged>(sim.type("!").at(0)).text, "helper.exe %gamefolder%!");
  EXPECT_TRUE(std::holds_alternative<clients_msg::AskRemove>(std::get<msg::Clients>(sim.click("clients-remove").at(0)).message));

  auto asking = simulate_page(clients_app("removing"));
  EXPECT_TRUE(asking.find_text("Remove /games/World of Warcraft 3.3.5a from the launcher? Its folder is left as it is."));
  // While the question is up, the frame's Remove button is off; the question's Remove and Cancel
  // answer it.
  EXPECT_EQ(asking.enabled(*asking.find("clients-remove")), false);
  EXPECT_TRUE(std::holds_alternative<clients_msg::Remove>(std::get<msg::Clients>(asking.click(*asking.find_text("Remove")).at(0)).message));
  EXPECT_TRUE(std::holds_alternative<clients_msg::KeepClient>(std::get<msg::Clients>(asking.click(*asking.find_text("Cancel")).at(0)).message));

  // No launch record: empty fields, the placeholder names wine.
  App bare = clients_app("open");
  // Without a launch record for the folder, the launch fields come up empty.
  bare.config.launch.clear();
  auto empty = simulate_page(bare);
  EXPECT_EQ(empty.input("clients-companion")->value, "");
}

template <class T>
const T& setup_case(const Message& m) {
  return std::get<T>(std::get<msg::Setup>(m).message);
}

tk::Simulator<Message> simulate_form(const SetupForm& form) {
  return views_tests::simulate(tk::Element<Message>(view_setup_form(form)), {700, 600});
}

using AddClientForm = English;

TEST_F(AddClientForm, BothModesAndTheirMessages) {
  // With `false` the form has no Cancel button, as the check two lines down shows; with `true`, as
  // used below, it has one.
  SetupForm form = new_setup_form(false);
  auto folder = simulate_form(form);
  EXPECT_TRUE(folder.find("setup-path"));
  EXPECT_FALSE(folder.find("setup-torrent"));
  EXPECT_FALSE(folder.find_text("Cancel"));
  // Clicking the mode already chosen sends nothing; the other mode sends SetMode.
  EXPECT_TRUE(folder.click(*folder.find_text("A folder on this computer")).empty());
  EXPECT_TRUE(setup_case<setup_msg::SetMode>(folder.click(*folder.find_text("Download with a torrent")).at(0)).torrent);
  folder.click("setup-path");
  // Typing "/g" sends one message per character; the second carries the whole text "/g".
  EXPECT_EQ(setup_case<setup_msg::FolderEdited>(folder.type("/g").at(1)).text, "/g");
  EXPECT_TRUE(folder.click(*folder.find_text("Add client")).empty()) << "nothing typed";
  // A folder of only spaces counts as empty, so Add client stays silent.
  form.folder = "   ";
  auto spaces = simulate_form(form);
  EXPECT_TRUE(spaces.click(*spaces.find_text("Add client")).empty()) << "spaces only";
  form.folder = "/games/wow";
  auto filled = simulate_form(form);
  EXPECT_TRUE(std::holds_alternative<setup_msg::Submit>(std::get<msg::Setup>(filled.click(*filled.find_text("Add client")).at(0)).message));
  EXPECT_TRUE(std::holds_alternative<setup_msg::BrowseFolder>(std::get<msg::Setup>(filled.click(*filled.find_text("Browse…")).at(0)).message));

  form.torrent_mode = true;
  // In torrent mode only the torrent text gates Continue; the download-into field may be empty.
  form.into = "";
  auto torrent = simulate_form(form);
  EXPECT_TRUE(torrent.find("setup-torrent"));
  EXPECT_TRUE(torrent.click(*torrent.find_text("Continue")).empty()) << "no torrent yet";
  EXPECT_EQ(setup_case<setup_msg::OpenLink>(torrent.click(*torrent.find_text("Discord ↗")).at(0)).address,
            hd_community_invite());
  EXPECT_TRUE(std::holds_alternative<setup_msg::BrowseTorrent>(std::get<msg::Setup>(torrent.click(*torrent.find_text("Choose file…")).at(0)).message));
  form.torrent = "magnet:?xt=1";
  auto ready = simulate_form(form);
  EXPECT_TRUE(std::holds_alternative<setup_msg::Submit>(std::get<msg::Setup>(ready.click(*ready.find_text("Continue")).at(0)).message))
      << "an empty download-into field doesn't hold Continue back";
  // Back in folder mode the folder text is still there.
  form.torrent_mode = false;
  // form.folder still holds "/games/wow" from above, so switching back to folder mode keeps the
  // folder text.
  EXPECT_EQ(simulate_form(form).input("setup-path")->value, "/games/wow");
}

TEST_F(AddClientForm, ChoosingAndCheckingLockTheFormButCancel) {
  // Both busy states lock every control but Cancel, and the busy one shows its own label in place
  // of its button.
  for (SetupBusy busy : {SetupBusy::Choosing, SetupBusy::Checking}) {
    SetupForm form = new_setup_form(true);
    form.folder = "/games/wow";
    form.busy = busy;
    auto sim = simulate_form(form);
    EXPECT_TRUE(sim.find_text(busy == SetupBusy::Choosing ? "Choosing…" : "Checking…"));
    EXPECT_TRUE(sim.click(*sim.find_text(busy == SetupBusy::Choosing ? "Choosing…" : "Checking…")).empty());
    EXPECT_TRUE(sim.click(*sim.find_text("Download with a torrent")).empty());
    EXPECT_TRUE(sim.click(*sim.find_text("Browse…")).empty());
    EXPECT_EQ(sim.enabled(*sim.find("setup-path")), false);
    EXPECT_TRUE(std::holds_alternative<setup_msg::Cancel>(std::get<msg::Setup>(sim.click(*sim.find_text("Cancel")).at(0)).message));
  }
  // Without an error there is no error line.
  SetupForm form = new_setup_form(true);
  // A set error shows as its own line on the form.
  form.error = "no Wow.exe found in /x";
  EXPECT_TRUE(simulate_form(form).find_text("no Wow.exe found in /x"));
}

TEST(Renders, ClientsPage) {
  for (const char* state : {"none", "opening", "unusable", "open", "removing"}) {
    // Each state of the frame is rendered at 1320×800 and compared under its own name.
    views_tests::expect_renders<Message>(std::string("clients-page-") + state,
                                         [state] { return view(clients_app(state)); }, {1320, 800});
  }
  // The client's page alone in the states the frame doesn't show.
  views_tests::expect_renders<CM>("clients-view-editor", [] {
    Scene s;
    s.read(facts({core::Locale::enUS}));
    // An open editor during a download is a state the frame renders don't cover, so the page is
    // rendered alone.
    s.page.source_edit = "magnet:?xt=urn:btih:0123456789abcdef";
    s.downloading = true;
    s.check_status = "Checking the client’s files: 42%";
    return s.view();
  }, PAGE);
  views_tests::expect_renders<CM>("clients-view-warnings", [] {
    Scene s;
    // No locales, no realmlist file, the memory flag On and patches under inspection bring up the
    // page's warnings together.
    auto f = facts({});
    f.realmlist = realmlist(false, std::nullopt, true);
    f.large_address_aware = core::LargeAddressAware::On;
    s.read(f);
    s.page.inspecting.insert(FOLDER);
    return s.view();
  }, PAGE);
}

TEST(Renders, AddClientForm) {
  for (bool torrent : {false, true}) {
    views_tests::expect_renders<Message>(torrent ? "setup-torrent" : "setup-folder", [torrent] {
      SetupForm form = new_setup_form(true);
      form.into = "/home/user";
      form.torrent_mode = torrent;
      if (torrent) form.torrent = "magnet:?xt=urn:btih:0123456789abcdef";
      // Torrent mode renders with the one-download message as its error, and folder mode with a
      // missing-exe error.
      form.error = torrent ? message_text("window-one-download") : "no Wow.exe found in /home/user/Games";
      return tk::Element<Message>(tk::widget::container(view_setup_form(form)).padding(12));
    }, {680, 560});
  }
}

}  // namespace
