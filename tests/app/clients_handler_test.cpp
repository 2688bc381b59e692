// The Clients page's handler: each message from given states, the state
// after, the outcome, the work it starts and its log lines; and the jobs it
// starts, run for real on client folders made here.
#include <gtest/gtest.h>

#include "core/clients/config_wtf.h"
#include "src/clients/jobs.h"
#include "src/clients/locales.h"
#include "src/clients/message.h"
#include "tests/app/log_capture.h"
#include "tests/app/page_runner.h"
#include "tests/core/client_tree.h"
#include "tests/core/pe_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace tarnwick;
using tarnwick::core::testing::ClientTree;

// The default selected client folder for Page and the key every read entry is stored under, unless
// a test selects another.
const fs::path FOLDER = "/games/wotlk";

// An identity whose exe is Wow.exe inside the folder, with version 3.3.5 build 12340; the locale
// defaults to enUS.
core::ClientIdentity identity_of(fs::path folder, core::Locale locale = core::Locale::enUS) {
  core::ClientIdentity id;
  id.folder = folder;
  id.exe = folder / "Wow.exe";
  id.version = {3, 3, 5, 12340};
  id.locale = locale;
  return id;
}

// The size is 5 MiB, which log lines show as "5.0 MB". The first locale becomes the current one,
// and an empty list leaves none.
core::ClientFacts facts_with(std::vector<core::Locale> locales, std::optional<std::string> host) {
  core::ClientFacts facts;
  facts.size = 5 * 1024 * 1024;
  facts.locales = std::move(locales);
  facts.locale = facts.locales.empty() ? std::nullopt : std::optional(facts.locales.front());
  // A null host gives no realmlist facts at all. An empty host gives realmlist facts with no host.
  // Both are logged as "no realmlist".
  if (host) {
    facts.realmlist = core::RealmlistFacts{};
    facts.realmlist->host = host->empty() ? std::nullopt : std::optional(*host);
  }
  facts.large_address_aware = core::LargeAddressAware::Off;
  return facts;
}

// The page with a selected client, the settings and the toasts the handler works on.
struct Page {
  ClientsPage page;
  Config config;
  std::optional<fs::path> selected = FOLDER;
  std::optional<core::ClientIdentity> identity = identity_of(FOLDER);
  bool game_running = false;
  Toasts toasts;
  // The web slot holds an error, so the handler sees no web client.
  WebClientSlot web = std::unexpected(std::string("none"));

  // Passes the page state to clients_update; a reset identity is passed as a null pointer, which
  // the "no switch without an identity" case relies on.
  ClientsResult send(ClientsMessage m) {
    return clients_update(page, std::move(m), config, selected, identity ? &*identity : nullptr, game_running, web,
                          toasts);
  }
  // Stores FOLDER as read with the given facts, replacing any earlier entry; job results only
  // change entries in this state.
  void read(core::ClientFacts facts) { page.clients.insert_or_assign(FOLDER, client_entry::Read{std::move(facts)}); }
};

using Runner = tests::PageRunner<ClientsMessage>;

// Is false for an empty outcome as well as for another alternative.
template <class T>
bool holds(const ClientsOutcome& o) {
  return o && std::holds_alternative<T>(*o);
}

TEST(ClientsHandler, WhatPassesWhileTheTabIsHidden) {
  // Job results pass (a switch finished after leaving still changed Config.wtf); controls don't.
  EXPECT_TRUE(passes_while_closed(clients_msg::Read{}));
  EXPECT_TRUE(passes_while_closed(clients_msg::RealmlistRead{}));
  EXPECT_TRUE(passes_while_closed(clients_msg::LocaleSwitched{core::Locale::esES, identity_of(FOLDER)}));
  EXPECT_TRUE(passes_while_closed(clients_msg::LargeAddressAwareSet{FOLDER, core::LargeAddressAware::On}));
  EXPECT_TRUE(passes_while_closed(clients_msg::TorrentFilePicked{std::optional<fs::path>()}));
  EXPECT_FALSE(passes_while_closed(clients_msg::SwitchLocale{core::Locale::esES}));
  EXPECT_FALSE(passes_while_closed(clients_msg::CompanionChanged{"x"}));
  EXPECT_FALSE(passes_while_closed(clients_msg::Leave{}));
}

// Codes keep their given order, and an empty list reads as "none".
TEST(ClientsHandler, JoinLocaleCodes) {
  EXPECT_EQ(join_locale_codes({}), "none");
  EXPECT_EQ(join_locale_codes({core::Locale::esES}), "esES");
  EXPECT_EQ(join_locale_codes({core::Locale::zhTW, core::Locale::deDE}), "zhTW, deDE");
}

TEST(ClientsHandler, ReadResultsLogTheirFactsCheckModsAndAdoptANotedTorrent) {
  struct Case {
    const char* what;
    std::vector<core::Locale> locales;
    std::optional<std::string> host;  // none: no realmlist facts; empty: facts without a host
    bool noted_torrent;
    bool torrent_in_settings;
    const char* line;
    bool adopts;
  };
  // The last two cases differ only in whether the settings already hold a torrent for the folder.
  // When they do, the noted one is not adopted.
  const Case cases[] = {
      {"two locales and a host", {core::Locale::enUS, core::Locale::esES}, "logon.example.com", false, false,
       "/games/wotlk holds 5.0 MB in enUS, esES, and connects to logon.example.com", false},
      {"no language, no realmlist", {}, std::nullopt, false, false,
       "/games/wotlk holds 5.0 MB in no language, and connects to no realmlist", false},
      {"realmlist without a host", {core::Locale::enUS}, "", false, false,
       "/games/wotlk holds 5.0 MB in enUS, and connects to no realmlist", false},
      {"a noted torrent is adopted", {core::Locale::enUS}, "h", true, false,
       "/games/wotlk holds 5.0 MB in enUS, and connects to h", true},
      {"settings keep their torrent", {core::Locale::enUS}, "h", true, true,
       "/games/wotlk holds 5.0 MB in enUS, and connects to h", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tests::LogCapture log;
    Page p;
    // The read number stored here must match the one in the Read message, or the result is dropped
    // as an older read.
    p.page.reads[FOLDER] = 4;
    auto facts = facts_with(c.locales, c.host);
    // The noted torrent on the facts is what gets adopted, with its name, when the settings have
    // none.
    if (c.noted_torrent) facts.origin = ClientTorrent{.name = "wotlk-hd", .info_hash = std::string(40, 'a')};
    if (c.torrent_in_settings) p.config.torrents[FOLDER] = ClientTorrent{.name = "mine"};
    auto result = p.send(clients_msg::Read{FOLDER, 4, facts});
    EXPECT_TRUE(log.has(c.line)) << ::testing::PrintToString(log.all());
    EXPECT_EQ(read_facts(p.page, FOLDER) != nullptr, true);
    EXPECT_EQ(holds<clients_outcome::AdoptTorrent>(result.outcome), c.adopts);
    EXPECT_EQ(log.has("/games/wotlk comes from the torrent wotlk-hd, as its folder notes"), c.adopts);
    if (c.adopts) EXPECT_EQ(std::get<clients_outcome::AdoptTorrent>(*result.outcome).torrent.name, "wotlk-hd");
  }
}

TEST(ClientsHandler, ReadFailuresAndOlderReadsAndTheModsCheck) {
  tests::LogCapture log;
  Page p;
  p.page.reads[FOLDER] = 2;
  // A failed read replaces the entry with Failed, which keeps the error text, and logs it.
  p.send(clients_msg::Read{FOLDER, 2, std::unexpected(std::string("no such folder"))});
  ASSERT_TRUE(std::holds_alternative<client_entry::Failed>(p.page.clients.at(FOLDER)));
  EXPECT_EQ(std::get<client_entry::Failed>(p.page.clients.at(FOLDER)).text, "no such folder");
  EXPECT_TRUE(log.has("Could not read /games/wotlk: no such folder"));
  // An older read's result is dropped.
  p.send(clients_msg::Read{FOLDER, 1, facts_with({}, std::nullopt)});
  EXPECT_TRUE(std::holds_alternative<client_entry::Failed>(p.page.clients.at(FOLDER)));
  // A client whose mods were checked, or are being checked, is not checked again.
  p.page.mods.statuses[FOLDER] = {};
  EXPECT_TRUE(p.send(clients_msg::Read{FOLDER, 2, facts_with({}, std::nullopt)}).task.is_none());
}

// Each case sets up a Page, sends one message, then checks the outcome, the optional state after
// and the task. Task::Focus means the task runs and only moves focus.
TEST(ClientsHandler, MessagesFromGivenStates) {
  enum class Task { None, Some, Focus };
  struct Case {
    const char* what;
    std::function<void(Page&)> given;
    ClientsMessage message;
    std::function<bool(const ClientsOutcome&)> outcome;
    Task task;
    std::function<bool(const Page&)> after;
  };
  const auto none = [](const ClientsOutcome& o) { return !o.has_value(); };
  const auto nothing = [](Page&) {};
  const auto editing = [](Page& p) { p.page.source_edit = "old"; };
  const auto read_two = [](Page& p) { p.read(facts_with({core::Locale::enUS, core::Locale::esES}, "h")); };
  // Select clears the removal question and the source editor, marks the new folder Reading and
  // starts a task. The SwitchLocale cases start nothing for the already played locale, while the
  // game runs, or without an identity.
  const Case cases[] = {
      {"select closes the question and the editor", [](Page& p) { p.page.removing = true; p.page.source_edit = "x"; },
       clients_msg::Select{"/games/other"},
       [](const ClientsOutcome& o) { return holds<clients_outcome::Selected>(o) && std::get<clients_outcome::Selected>(*o).folder == "/games/other"; },
       Task::Some, [](const Page& p) { return !p.page.removing && !p.page.source_edit && std::holds_alternative<client_entry::Reading>(p.page.clients.at("/games/other")); }},
      {"the played locale starts no switch", read_two, clients_msg::SwitchLocale{core::Locale::enUS}, none, Task::None, {}},
      {"no switch while the game runs", [](Page& p) { p.game_running = true; }, clients_msg::SwitchLocale{core::Locale::esES}, none, Task::None, {}},
      {"no switch without an identity", [](Page& p) { p.identity.reset(); }, clients_msg::SwitchLocale{core::Locale::esES}, none, Task::None, {}},
      {"another locale starts a switch", nothing, clients_msg::SwitchLocale{core::Locale::esES}, none, Task::Some, {}},
      {"no memory change while the game runs", [](Page& p) { p.game_running = true; }, clients_msg::SetLargeAddressAware{true}, none, Task::None, {}},
      {"a memory change", nothing, clients_msg::SetLargeAddressAware{true}, none, Task::Some, {}},
      {"realmlist re-read", nothing, clients_msg::RereadRealmlist{FOLDER}, none, Task::Some, {}},
      {"check", nothing, clients_msg::Check{}, [](const ClientsOutcome& o) { return holds<clients_outcome::Check>(o); }, Task::None, {}},
      {"no check without a client", [](Page& p) { p.selected.reset(); }, clients_msg::Check{}, none, Task::None, {}},
      {"languages need a read client", nothing, clients_msg::ManageLanguages{}, none, Task::None, {}},
      {"languages", read_two, clients_msg::ManageLanguages{},
       [](const ClientsOutcome& o) {
         // The outcome carries the read client's two locales and enUS as its current locale;
         // without a read entry, ManageLanguages gives no outcome.
         if (!holds<clients_outcome::Languages>(o)) return false;
         const auto& l = std::get<clients_outcome::Languages>(*o);
         return l.locales.size() == 2 && l.locale == core::Locale::enUS;
       },
       Task::None, {}},
      {"edit source opens an empty editor", nothing, clients_msg::EditSource{}, none, Task::Focus, [](const Page& p) { return p.page.source_edit == ""; }},
      {"no editor without a client", [](Page& p) { p.selected.reset(); }, clients_msg::EditSource{}, none, Task::None, [](const Page& p) { return !p.page.source_edit; }},
      {"typing into the editor", editing, clients_msg::SourceEdited{"magnet:?xt=1"}, none, Task::None, [](const Page& p) { return p.page.source_edit == "magnet:?xt=1"; }},
      {"typing with the editor closed", nothing, clients_msg::SourceEdited{"x"}, none, Task::None, [](const Page& p) { return !p.page.source_edit; }},
      {"choose file", editing, clients_msg::ChooseTorrentFile{}, none, Task::Some, [](const Page& p) { return p.page.picking_file; }},
      {"a picked file fills the editor", [](Page& p) { p.page.source_edit = ""; p.page.picking_file = true; },
       clients_msg::TorrentFilePicked{std::optional<fs::path>("/tmp/c.torrent")}, none, Task::None,
       [](const Page& p) { return !p.page.picking_file && p.page.source_edit == "/tmp/c.torrent"; }},
      {"a file picked after the editor closed", [](Page& p) { p.page.picking_file = true; },
       clients_msg::TorrentFilePicked{std::optional<fs::path>("/tmp/c.torrent")}, none, Task::None,
       [](const Page& p) { return !p.page.picking_file && !p.page.source_edit; }},
      {"a closed dialog keeps the text", editing, clients_msg::TorrentFilePicked{std::optional<fs::path>()}, none, Task::None,
       [](const Page& p) { return p.page.source_edit == "old"; }},
      {"a blank source does nothing", [](Page& p) { p.page.source_edit = " \t\u00a0"; }, clients_msg::SetSource{}, none, Task::None,
       [](const Page& p) { return p.page.source_edit.has_value(); }},
      {"a trimmed magnet link", [](Page& p) { p.page.source_edit = "  magnet:?xt=urn:btih:ab \n"; }, clients_msg::SetSource{},
       [](const ClientsOutcome& o) {
         // SetSource trims the text, which turns the magnet link into a CheckAgainst for FOLDER
         // and closes the editor. Text that is blank after trimming, including a no-break space,
         // or a missing selection leaves the editor open.
         if (!holds<clients_outcome::CheckAgainst>(o)) return false;
         const auto& c = std::get<clients_outcome::CheckAgainst>(*o);
         const auto* magnet = std::get_if<torrent_source::Magnet>(&c.source);
         return c.folder == FOLDER && magnet && torrent_source_text(c.source) == "magnet:?xt=urn:btih:ab";
       },
       Task::None, [](const Page& p) { return !p.page.source_edit; }},
      {"set source without a client", [](Page& p) { p.page.source_edit = "x"; p.selected.reset(); }, clients_msg::SetSource{}, none, Task::None,
       [](const Page& p) { return p.page.source_edit.has_value(); }},
      {"cancel source", editing, clients_msg::CancelSource{}, none, Task::None, [](const Page& p) { return !p.page.source_edit; }},
      {"add client closes the question", [](Page& p) { p.page.removing = true; }, clients_msg::AddClient{},
       [](const ClientsOutcome& o) { return holds<clients_outcome::AddClient>(o); }, Task::None, [](const Page& p) { return !p.page.removing; }},
      {"ask remove", nothing, clients_msg::AskRemove{}, none, Task::None, [](const Page& p) { return p.page.removing; }},
      {"ask remove without a client", [](Page& p) { p.selected.reset(); }, clients_msg::AskRemove{}, none, Task::None, [](const Page& p) { return !p.page.removing; }},
      {"remove", [](Page& p) { p.page.removing = true; }, clients_msg::Remove{},
       [](const ClientsOutcome& o) { return holds<clients_outcome::Forget>(o); }, Task::None, [](const Page& p) { return !p.page.removing; }},
      {"keep the client", [](Page& p) { p.page.removing = true; }, clients_msg::KeepClient{}, none, Task::None, [](const Page& p) { return !p.page.removing; }},
      {"show error", nothing, clients_msg::ShowError{"boom"}, none, Task::None, [](const Page& p) { return p.toasts == Toasts{"boom"}; }},
      {"edit realmlist", nothing, clients_msg::EditRealmlist{FOLDER / "realmlist.wtf"}, none, Task::Some, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Page p;
    c.given(p);
    auto result = p.send(c.message);
    EXPECT_TRUE(c.outcome(result.outcome));
    // Only some cases check the page afterwards; the rest leave after empty.
    if (c.after) EXPECT_TRUE(c.after(p));
    switch (c.task) {
      case Task::None:
        EXPECT_TRUE(result.task.is_none());
        break;
      case Task::Some:
        EXPECT_FALSE(result.task.is_none());
        break;
      case Task::Focus: {
        // Running the focus task yields no message, only one widget operation that focuses
        // "clients-source".
        Runner r;
        EXPECT_FALSE(r.first(std::move(result.task)));
        ASSERT_EQ(r.operations.size(), 1u);
        EXPECT_EQ(std::get<toolkit::widget::Focus>(std::get<toolkit::widget::Operation>(r.operations[0])).id.name,
                  "clients-source");
        break;
      }
    }
  }
}

TEST(ClientsHandler, LaunchTextsAreKeptAndSavedOnceOnLeaving) {
  tests::LogCapture log;
  Page p;
  p.page.shown = true;
  // From the expectation below, Launch holds the environment, the command and the companion, in
  // that order.
  p.config.launch[FOLDER] = Launch{"A=1", "wine", ""};
  // Leaving without an edit asks for no save.
  auto left = p.send(clients_msg::Leave{});
  EXPECT_FALSE(std::get<clients_outcome::LaunchChanged>(*left.outcome).changed);
  p.page.shown = true;
  // The companion text is stored exactly as typed, leading and trailing spaces included.
  p.send(clients_msg::CompanionChanged{" helper %gamefolder% "});
  p.send(clients_msg::CommandChanged{"wine64"});
  p.send(clients_msg::EnvironmentChanged{"WINEDEBUG=-all"});
  // The lookup uses a trailing slash and is expected to reach the entry stored for FOLDER.
  EXPECT_EQ(p.config.launch.at("/games/wotlk/"), (Launch{"WINEDEBUG=-all", "wine64", " helper %gamefolder% "}));
  p.page.removing = true;
  p.page.source_edit = "x";
  // Leaving after edits reports one change. It also resets shown, removing, the editor and
  // launch_changed, so an immediate second leave reports none.
  left = p.send(clients_msg::Leave{});
  EXPECT_TRUE(std::get<clients_outcome::LaunchChanged>(*left.outcome).changed);
  EXPECT_FALSE(p.page.shown || p.page.removing || p.page.source_edit || p.page.launch_changed);
  EXPECT_FALSE(std::get<clients_outcome::LaunchChanged>(*p.send(clients_msg::Leave{}).outcome).changed);
  // Without a selected client nothing is stored.
  p.selected.reset();
  p.send(clients_msg::CompanionChanged{"x"});
  EXPECT_FALSE(p.page.launch_changed);
}

TEST(ClientsHandler, JobResultsChangeOnlyAReadEntry) {
  Page p;
  core::RealmlistFacts fresh;
  fresh.host = "new.example.com";
  // Not read (failed): everything is dropped, the switch still counts.
  p.page.clients[FOLDER] = client_entry::Failed{"gone"};
  p.send(clients_msg::RealmlistRead{FOLDER, std::optional(fresh)});
  p.send(clients_msg::LargeAddressAwareSet{FOLDER, core::LargeAddressAware::On});
  auto switched = p.send(clients_msg::LocaleSwitched{core::Locale::esES, identity_of(FOLDER, core::Locale::esES)});
  EXPECT_TRUE(std::holds_alternative<client_entry::Failed>(p.page.clients.at(FOLDER)));
  ASSERT_TRUE(holds<clients_outcome::IdentityChanged>(switched.outcome));
  EXPECT_FALSE(switched.task.is_none());
  // Read: changed in place.
  p.read(facts_with({core::Locale::enUS, core::Locale::esES}, "old.example.com"));
  p.send(clients_msg::RealmlistRead{FOLDER, std::optional(fresh)});
  p.send(clients_msg::RealmlistRead{FOLDER, std::unexpected(std::string("unreadable"))});
  p.send(clients_msg::LargeAddressAwareSet{FOLDER, core::LargeAddressAware::On});
  p.send(clients_msg::LocaleSwitched{core::Locale::esES, identity_of(FOLDER, core::Locale::esES)});
  const auto* facts = read_facts(p.page, FOLDER);
  EXPECT_EQ(facts->realmlist->host, "new.example.com");
  EXPECT_EQ(facts->large_address_aware, core::LargeAddressAware::On);
  EXPECT_EQ(facts->locale, core::Locale::esES);
  EXPECT_TRUE(p.toasts.empty());
  // Failures are toasts, and change nothing.
  p.send(clients_msg::LocaleSwitched{core::Locale::frFR, std::unexpected(std::string("the client has no Data/frFR folder"))});
  p.send(clients_msg::LargeAddressAwareSet{FOLDER, std::unexpected(std::string("Wow.exe has no Windows program headers"))});
  EXPECT_EQ(p.toasts, (Toasts{"Could not switch the language to frFR: the client has no Data/frFR folder",
                              "Could not change Wow.exe: Wow.exe has no Windows program headers"}));
  EXPECT_EQ(read_facts(p.page, FOLDER)->locale, core::Locale::esES);
}

TEST(ClientsHandler, JobsRunOnARealClient) {
  ClientTree t;
  t.folder("Data/enUS");
  // The folder's name differs in letter case from "esES", and the switch below still finds it.
  t.folder("Data/ESes");
  t.file("Data/enUS/realmlist.wtf", "set realmlist logon.example.com\r\n");
  // After the switch only the quoted locale value should change; the bytes before it, the other
  // line and the CRLF endings are expected unchanged.
  t.file("WTF/Config.wtf", "\xEF\xBB\xBFSET locale \"enUS\"\r\nSET gxWindow \"1\"\r\n");
  build_exe(t / "Wow.exe", core::testing::ExeSpec{});
  // Stops the test if writing Wow.exe failed, since the memory job below edits that file.
  ASSERT_FALSE(HasFatalFailure());
  Page p;
  p.selected = t.root();
  p.identity = identity_of(t.root());
  p.read(facts_with({core::Locale::enUS, core::Locale::esES}, "h"));
  // p.read stores under FOLDER; this line stores the same facts under the tree root, which is the
  // selected client.
  p.page.clients.insert_or_assign(t.root(), client_entry::Read{facts_with({core::Locale::enUS, core::Locale::esES}, "h")});
  tests::LogCapture log;
  Runner r;

  // A locale folder in another letter case counts.
  auto switched = r.first(p.send(clients_msg::SwitchLocale{core::Locale::esES}).task);
  EXPECT_TRUE(log.has(fmt::format("Switching {} to esES", t.root().string())));
  ASSERT_TRUE(switched);
  const auto& result = std::get<clients_msg::LocaleSwitched>(*switched);
  ASSERT_TRUE(result.client) << result.client.error();
  EXPECT_EQ(result.client->locale, core::Locale::esES);
  EXPECT_EQ(core::testing::read_all(t / "WTF/Config.wtf"), "\xEF\xBB\xBFSET locale \"esES\"\r\nSET gxWindow \"1\"\r\n");
  // A locale without a folder fails before anything is written.
  p.identity->locale = core::Locale::esES;
  auto refused = r.first(p.send(clients_msg::SwitchLocale{core::Locale::frFR}).task);
  EXPECT_EQ(std::get<clients_msg::LocaleSwitched>(*refused).client.error(), "the client has no Data/frFR folder");
  EXPECT_EQ(core::testing::read_all(t / "WTF/Config.wtf"), "\xEF\xBB\xBFSET locale \"esES\"\r\nSET gxWindow \"1\"\r\n");

  auto memory = r.first(p.send(clients_msg::SetLargeAddressAware{true}).task);
  EXPECT_TRUE(log.has(fmt::format("Letting the game in {} use 4 GB of memory", t.root().string())));
  EXPECT_EQ(std::get<clients_msg::LargeAddressAwareSet>(*memory).state, core::LargeAddressAware::On);
  // Reading the client's facts from disk again confirms the flag was written to Wow.exe.
  EXPECT_EQ(core::read_client_facts(t.root())->large_address_aware, core::LargeAddressAware::On);

  auto realmlist = r.first(p.send(clients_msg::RereadRealmlist{t.root()}).task);
  ASSERT_TRUE(realmlist);
  const auto& reread = std::get<clients_msg::RealmlistRead>(*realmlist);
  EXPECT_EQ(reread.folder, t.root());
  ASSERT_TRUE(reread.facts && *reread.facts);
}

TEST(ClientsHandler, SwitchingWithAnUnreadableDataFolderAlwaysFails) {
  ClientTree t;
  // A file named Data stands where the folder should be, so no locale folder can be listed.
  t.file("Data", "not a folder");
  auto switched = switch_client_locale(identity_of(t.root()), core::Locale::enUS);
  ASSERT_FALSE(switched);
  EXPECT_EQ(switched.error().kind, core::ErrorKind::NoLocale);
  // The switch fails before it writes anything, so no WTF folder is created.
  EXPECT_FALSE(fs::exists(t / "WTF"));
}

// Returns the preset answer from every picker call, and records the title and filter of the last
// open_file call for the test to check.
struct FakePicker : platform::FilePicker {
  platform::Picked answer;
  std::string title;
  platform::FileFilter filter;
  explicit FakePicker(platform::Picked a) : answer(std::move(a)) {}
  // The comma expression records the title, then returns the answer.
  platform::Picked folder(const std::string& t) override { return title = t, answer; }
  platform::Picked open_file(const std::string& t, const platform::FileFilter& f) override {
    title = t;
    filter = f;
    return answer;
  }
  platform::Picked save_file(const std::string&, const std::string&, const platform::FileFilter&) override { return answer; }
};

TEST(ClientsHandler, TheTorrentDialogAndItsFailure) {
  auto picker = std::make_shared<FakePicker>(std::optional<fs::path>("/home/u/client.torrent"));
  Runner r;
  Page p;
  p.page.picker = picker;
  // The editor is open and empty, so the picked path fills it when the result message is sent
  // back.
  p.page.source_edit = "";
  auto picked = r.first(p.send(clients_msg::ChooseTorrentFile{}).task);
  EXPECT_EQ(picker->title, "Select the client's .torrent file");
  EXPECT_EQ(picker->filter.name, "Torrent");
  EXPECT_EQ(picker->filter.extensions, std::vector<std::string>{"torrent"});
  ASSERT_TRUE(picked);
  p.send(std::move(*picked));
  EXPECT_EQ(p.page.source_edit, "/home/u/client.torrent");
  // No chooser at all: the dialog's state ends and the reason is a toast.
  picker->answer = std::unexpected(platform::PickError{platform::PickError::Kind::NoChooser, ""});
  auto failed = r.first(p.send(clients_msg::ChooseTorrentFile{}).task);
  p.send(std::move(*failed));
  EXPECT_FALSE(p.page.picking_file);
  EXPECT_EQ(p.toasts, Toasts{"No file chooser is available: install xdg-desktop-portal, zenity or kdialog."});
}

}  // namespace
