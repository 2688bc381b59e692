// The Addons page: its notices, filters and counts, the card list and the
// leftover list, the two confirmations, the external-install dialog in each
// of its states, the dialog's place in the window, and renders of them all.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/text.h"
#include "platform/log.h"
#include "src/addons/confirm_view.h"
#include "src/addons/external_view.h"
#include "src/addons/filters.h"
#include "src/addons/texts.h"
#include "src/addons/view.h"
#include "src/views/helpers.h"
#include "src/views/root.h"
#include "tests/views/support.h"

namespace {

namespace tk = toolkit;
namespace fs = std::filesystem;
using namespace tarnwick;
using views_tests::English;

// The client root; every path in the fixtures is built from it, so relative_path_text can shorten
// them.
const fs::path CLIENT = "/games/wotlk";
// The default size for the page content.
constexpr tk::Size PAGE{1100, 700};

// The same folder builder as the card tests, except that the path lies under the client root.
core::InstalledFolder folder(std::string name, std::optional<std::string> version = "1.0") {
  core::InstalledFolder f;
  f.name = std::move(name);
  f.raw_name = f.name;
  f.path = CLIENT / "Interface/AddOns" / f.name;
  f.toc = core::Toc{};
  f.toc->version = std::move(version);
  f.toc->interface = 30300;
  return f;
}

// The optional date is what SortOrder::Updated orders by.
core::Download download(std::string source, std::string name, std::vector<core::Folder> folders,
                        std::optional<std::string> updated = std::nullopt) {
  core::Download d;
  d.source = std::move(source);
  d.name = std::move(name);
  d.url = "https://example.org/" + d.name + ".zip";
  d.folders = std::move(folders);
  d.updated = std::move(updated);
  return d;
}

// A client with Bagnon from the catalog, Recount by hand, and the saved
// settings of MyAddon left behind; the catalog also offers Omen.
struct PageFixture {
  AddonsPage page;
  Catalog catalog;
  core::ClientIdentity identity;
  core::AddonScan scan;
  // When a flag is cleared, in() passes a null pointer, which stands for no client or no scan.
  bool has_identity = true;
  bool has_scan = true;
  // Shown as the notice for an empty catalog while a fetch runs.
  bool fetching = false;
  bool game_running = false;

  PageFixture() {
    identity.folder = CLIENT;
    identity.exe = CLIENT / "Wow.exe";
    catalog.sources = {{"gh", "GitHub", "https://github.com"}, {"wago", "Wago", "https://addons.wago.io"}};
    // The first entry's version equals the installed 1.0, so no update is offered; the second
    // entry is not installed and comes from the other source.
    catalog.entries = {
        {"Bagnon", "Every bag in one window.", {download("gh", "Bagnon", {{"Bagnon", "1.0", 30300, {}}}, "2024-05-01")}, {}, {}},
        {"Omen", "Threat meter.", {download("wago", "Omen", {{"Omen", "3.1", 30300, {}}}, "2023-12-31")}, {}, {}},
    };
    scan.archives = std::make_shared<core::mpq::LoadOrder>();
    scan.complete = true;
    // The second folder has no marker, so it counts as installed by hand.
    scan.folders = {folder("Bagnon"), folder("Recount", "7")};
    scan.folders[0].marker = core::Marker{"gh", "Bagnon", "https://example.org/Bagnon.zip"};
    // The installed addon's saved file is not leftover; the other two keys, with two files and one
    // file, make up the count of 2 for Leftover data.
    scan.saved["bagnon"] = {CLIENT / "WTF/Account/ME/SavedVariables/Bagnon.lua"};
    scan.saved["myaddon"] = {CLIENT / "WTF/Account/ME/SavedVariables/MyAddon.lua",
                             CLIENT / "WTF/Account/ME/SavedVariables/MyAddon.lua.bak"};
    scan.saved["zygor"] = {CLIENT / "WTF/Account/ME/Realm/Hero/SavedVariables/Zygor.lua"};
  }

  // Built anew on each call, so a test can change fields and then simulate again to see the
  // change.
  AddonsPageView in() const {
    return {page, catalog, has_identity ? &identity : nullptr, has_scan ? &scan : nullptr, fetching, game_running};
  }
  tk::Simulator<AddonsMessage> simulate(tk::Size size = PAGE) const {
    // The page content only; the dialogs come from dialog().
    return views_tests::simulate(view_addons_content(in()), size);
  }
  std::optional<tk::Element<AddonsMessage>> dialog() const { return view_addons_dialog(in()); }
};

using views_tests::only;

// The messages of a press on the control with this label or id; it must show.
std::vector<AddonsMessage> press(tk::Simulator<AddonsMessage>& sim, std::string_view label) {
  // An empty result then means a disabled control, never one that is missing.
  EXPECT_TRUE(sim.find_text(label) || sim.find(label)) << label;
  return sim.click(label);
}

// Whether a bubble shows right below the control while the pointer is over it.
template <class M>
bool tip_shown(tk::Simulator<M>& sim, std::string_view control) {
  // Looks by text first and then by id; a control that cannot be found counts as having no tip.
  auto found = sim.find_text(control);
  if (!found) found = sim.find(control);
  if (!found) return false;
  // Moves the pointer away and copies the pixels, so the baseline shows no hover effect.
  sim.move_to({0, 0});
  const std::vector<std::uint32_t> before(sim.render().pixels().begin(), sim.render().pixels().end());
  sim.move_to(found->bounds().center());
  const auto& after = sim.render();
  // Below the button's padding around its label.
  const int below = static_cast<int>(found->bounds().y + found->bounds().height) + 8;
  std::size_t changed = 0;
  for (int y = below; y < std::min(below + 40, after.height()); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      changed += after.pixel(x, y) != before[static_cast<std::size_t>(y) * after.width() + x];
    }
  }
  // Moves the pointer away again so that later clicks do not start from a hovered state.
  sim.move_to({0, 0});
  // More than 400 changed pixels counts as a bubble: at the 1100 px page width the band holds
  // 44000 pixels, so the threshold is under 1% of it.
  return changed > 400;
}

// The labels of a pick list's menu, which a click opens.
std::vector<std::string> menu_of(tk::Simulator<AddonsMessage>& sim, std::string_view id) {
  // The click opens the pick list's menu, whose entries are then read back.
  sim.click(id);
  std::vector<std::string> labels;
  for (const auto& entry : sim.menu()) labels.push_back(entry.text);
  return labels;
}

using AddonsPageTexts = English;

TEST_F(AddonsPageTexts, QuotedNamesRelativePathsAndFirstLetters) {
  const std::vector<std::string> none, one{"A"}, three{"A", "B", "C"};
  // No names give an empty string, one name is quoted alone, and three are joined with commas and
  // a final "and".
  EXPECT_EQ(list_quoted_names(none), "");
  EXPECT_EQ(list_quoted_names(one), "\"A\"");
  EXPECT_EQ(list_quoted_names(three), "\"A\", \"B\" and \"C\"");
  EXPECT_EQ(list_names(three), "A, B and C");

  struct Case {
    fs::path base, path;
    std::string shown;
  };
  for (const auto& [base, path, shown] : {
           // A base with a trailing slash still shortens the path. A sibling directory whose name
           // only starts like the client root is shown whole, so the match goes by path
           // components. ".." and "." are kept as written, not normalised.
           Case{CLIENT, CLIENT / "WTF/Account/ME/SavedVariables/Bagnon.lua", "WTF/Account/ME/SavedVariables/Bagnon.lua"},
           Case{"/games/wotlk/", CLIENT / "WTF/Bagnon.lua", "WTF/Bagnon.lua"},
           Case{CLIENT, "/games/wotlk2/WTF/Bagnon.lua", "/games/wotlk2/WTF/Bagnon.lua"},
           Case{CLIENT, "/elsewhere/Bagnon.lua", "/elsewhere/Bagnon.lua"},
           Case{CLIENT, CLIENT / "WTF/../WTF/./a.lua", "WTF/../WTF/./a.lua"},
       }) {
    EXPECT_EQ(relative_path_text(base, path), shown) << path;
  }

  // Only the first letter changes, by Unicode rules: "ß" becomes "SS", a digit stays, and an empty
  // string stays empty.
  for (const auto& [in, out] : std::initializer_list<std::pair<std::string, std::string>>{
           {"", ""}, {"could not read", "Could not read"}, {"élan", "Élan"}, {"ßtraße", "SStraße"}, {"1 file", "1 file"}}) {
    EXPECT_EQ(core::upper_first_unicode(in), out) << in;
  }
}

using AddonsPage_ = English;

TEST_F(AddonsPage_, NoticesInTheirOrder) {
  struct Case {
    const char* what;
    std::function<void(PageFixture&)> set;
    std::string notice;
    std::optional<std::string> action;
  };
  // With this helper, together with no client, the catalog notices are reached.
  const auto empty_catalog = [](PageFixture& f) { f.catalog.entries.clear(); };
  // Each case gives a setup, the one notice it must show and, where there is one, the label of the
  // button beside the notice. The "attention, no index" case adds a search that matches nothing
  // and still expects the index notice, so that notice takes precedence over "No addon matches.".
  const std::vector<Case> cases{
      {"no client, Installed", [](PageFixture& f) { f.has_identity = f.has_scan = false; f.page.status = StatusFilter::Installed; },
       "Select a client to see its addons.", {}},
      {"scan not here, Attention", [](PageFixture& f) { f.has_scan = false; f.page.status = StatusFilter::Attention; },
       "Reading Interface/AddOns…", {}},
      {"scan not here, Leftover", [](PageFixture& f) { f.has_scan = false; f.page.status = StatusFilter::Leftover; },
       "Reading Interface/AddOns…", {}},
      {"fetching, nothing listed", [&](PageFixture& f) { empty_catalog(f); f.has_identity = f.has_scan = false; f.fetching = true; },
       "Fetching the list of addons…", {}},
      {"fetch failed", [&](PageFixture& f) { empty_catalog(f); f.has_identity = f.has_scan = false; },
       "No addons listed yet: check the connection and try again.", "Try again"},
      {"no match", [](PageFixture& f) { f.page.search = "zzz"; }, "No addon matches.", "Clear filters"},
      {"source without match", [](PageFixture& f) { f.page.origin = core::OneSource{"wago"}; f.page.status = StatusFilter::Installed; },
       "No addon matches.", "Clear filters"},
      {"attention, no index", [](PageFixture& f) { f.scan.archives.reset(); f.page.status = StatusFilter::Attention; f.page.search = "zzz"; },
       "What needs attention shows once this client's patches are looked at: some addons come inside them.", {}},
      {"none installed", [](PageFixture& f) { f.scan.folders.clear(); f.page.status = StatusFilter::Installed; },
       "No addons installed yet.", {}},
      {"up to date", [](PageFixture& f) { f.page.status = StatusFilter::Updatable; }, "Every installed addon is up to date.", {}},
      {"all installed", [](PageFixture& f) { f.catalog.entries.pop_back(); f.page.status = StatusFilter::NotInstalled; },
       "Every addon available is installed.", {}},
      {"all load", [](PageFixture& f) { f.page.status = StatusFilter::Attention; }, "Every installed addon loads fine.", {}},
      {"leftover, no index", [](PageFixture& f) { f.scan.archives.reset(); f.page.status = StatusFilter::Leftover; },
       "Leftover data shows once this client's patches are looked at: some addons come inside them.", {}},
      {"leftover, none", [](PageFixture& f) { f.scan.saved.erase("myaddon"); f.scan.saved.erase("zygor"); f.page.status = StatusFilter::Leftover; },
       "No leftover data.", {}},
      {"leftover, no match", [](PageFixture& f) { f.page.search = "zzz"; f.page.status = StatusFilter::Leftover; },
       "No leftover data matches.", "Clear filters"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh fixture, so no setup carries over to the next.
    PageFixture f;
    c.set(f);
    auto sim = f.simulate();
    EXPECT_TRUE(sim.find_text(c.notice)) << c.what;
    // Whenever a notice shows, the card of the installed catalog addon must not.
    EXPECT_FALSE(sim.find("card bagnon")) << c.what;
    if (c.action) {
      const auto sent = press(sim, *c.action);
      ASSERT_EQ(sent.size(), 1u) << c.what;
      // Both checks together tie the single message to its button: Clear filters sends
      // ClearFilters and Try again sends RetryCatalog.
      EXPECT_EQ(std::holds_alternative<addons_msg::ClearFilters>(sent[0]), *c.action == "Clear filters") << c.what;
      EXPECT_EQ(std::holds_alternative<addons_msg::RetryCatalog>(sent[0]), *c.action == "Try again") << c.what;
    }
  }
}

TEST_F(AddonsPage_, ExternalPromptWithTheManualOrigin) {
  PageFixture f;
  f.scan.folders.pop_back();  // no hand-installed addon
  f.page.origin = core::InstalledManually{};
  auto sim = f.simulate();
  EXPECT_TRUE(sim.find_text("Got an external addon?"));
  ASSERT_TRUE(sim.find_text("No addon matches.")) << "a chosen origin is a filter";
  // The prompt sits above the notice.
  EXPECT_LT(sim.find_text("Got an external addon?")->bounds().y, sim.find_text("No addon matches.")->bounds().y);
  EXPECT_TRUE(std::holds_alternative<addons_msg::OpenExternal>(press(sim, "Install…").at(0)));
  f.has_scan = false;  // status All needs no scan, but installing does
  auto waiting = f.simulate();
  EXPECT_TRUE(press(waiting, "Install…").empty());
  // With a hand-installed addon the prompt heads the list.
  PageFixture g;
  g.page.origin = core::InstalledManually{};
  auto listed = g.simulate();
  EXPECT_TRUE(listed.find_text("Got an external addon?"));
  EXPECT_TRUE(listed.find_text("Recount"));
  EXPECT_FALSE(listed.find_text("Bagnon"));
  // With the default origin the prompt does not appear at all.
  EXPECT_FALSE(PageFixture().simulate().find_text("Got an external addon?"));
}

TEST_F(AddonsPage_, ToolbarCountsAndMessages) {
  PageFixture f;
  auto sim = f.simulate();
  // Three items: the two catalog entries plus the folder installed by hand.
  EXPECT_TRUE(sim.find_text("All addons (3)"));
  // Installed counts the catalog addon and the hand-installed folder, Not installed counts the
  // offered entry, and Leftover counts the two saved-data keys that have no installed addon.
  EXPECT_EQ(menu_of(sim, "addons-status"),
            (std::vector<std::string>{"All addons (3)", "Installed (2)", "Updates available (0)", "Not installed (1)",
                                      "Needs attention (0)", "Leftover data (2)"}));
  // Index 5 is the sixth entry, Leftover data.
  EXPECT_EQ(only<addons_msg::StatusPicked>(sim.click_at(sim.menu().at(5).bounds.center())).status,
            StatusFilter::Leftover);
  EXPECT_EQ(menu_of(sim, "addons-origin"), (std::vector<std::string>{"All sources", "GitHub", "Wago", "Installed manually"}));
  // Index 2 is the second source; picking it sends its id as a OneSource origin.
  EXPECT_EQ(only<addons_msg::OriginPicked>(sim.click_at(sim.menu().at(2).bounds.center())).origin,
            OriginFilter(core::OneSource{"wago"}));
  EXPECT_EQ(menu_of(sim, "addons-order"), (std::vector<std::string>{"Sort by name", "Recently updated"}));
  EXPECT_EQ(only<addons_msg::OrderPicked>(sim.click_at(sim.menu().at(1).bounds.center())).order, SortOrder::Updated);
  // Clicking the field by its id focuses it, so typed text comes back as Search.
  sim.click(ADDONS_SEARCH_ID);
  EXPECT_EQ(only<addons_msg::Search>(sim.type("x")).text, "x");

  // The search narrows every count but Leftover's to the matches, and the list with them.
  // The pick list shows its selected label; the menu shows every count.
  const auto counts = [&f] {
    auto shown = f.simulate();
    return menu_of(shown, "addons-status");
  };
  // The search ignores the spaces around it and letter case: the only match is the leftover data,
  // so All drops to 0 and Leftover to 1.
  f.page.search = "  MyAddon  ";
  EXPECT_EQ(counts().front(), "All addons (0)");
  EXPECT_EQ(counts().back(), "Leftover data (1)");
  f.page.search = "bag";
  auto narrowed = f.simulate();
  EXPECT_TRUE(narrowed.find_text("All addons (1)"));
  EXPECT_TRUE(narrowed.find("card bagnon"));
  EXPECT_FALSE(narrowed.find("card omen"));
  // The origin narrows the counts too, but not the leftover one.
  f.page.search.clear();
  f.page.origin = core::OneSource{"gh"};
  // With the first source as origin, only the catalog addon counts as installed, while Leftover
  // stays at 2.
  EXPECT_EQ(counts().at(1), "Installed (1)");
  EXPECT_EQ(counts().back(), "Leftover data (2)");
}

TEST_F(AddonsPage_, TheListHasACardForEveryItemInOrder) {
  PageFixture f;
  auto sim = f.simulate();
  // Sorted by name: the two catalog cards, then the hand-installed addon.
  ASSERT_TRUE(sim.find("card bagnon") && sim.find("card omen") && sim.find_text("Recount"));
  EXPECT_LT(sim.find("card bagnon")->bounds().y, sim.find("card omen")->bounds().y);
  EXPECT_LT(sim.find("card omen")->bounds().y, sim.find_text("Recount")->bounds().y);
  f.page.order = SortOrder::Updated;  // dated entries first, newest first; the local addon last
  auto updated = f.simulate();
  EXPECT_LT(updated.find("card bagnon")->bounds().y, updated.find("card omen")->bounds().y);
  // A newer date on the offered entry moves it above the installed one.
  f.catalog.entries[1].downloads[0].updated = "2025-01-01";
  auto newer = f.simulate();
  EXPECT_LT(newer.find("card omen")->bounds().y, newer.find("card bagnon")->bounds().y);
  EXPECT_LT(newer.find("card bagnon")->bounds().y, newer.find_text("Recount")->bounds().y);

  // One card; and no client at all lists the catalog as not installed.
  f.page.status = StatusFilter::NotInstalled;
  auto single = f.simulate();
  EXPECT_TRUE(single.find("card omen"));
  EXPECT_FALSE(single.find("card bagnon"));
  // With no client, nothing is installed, so both catalog entries count as not installed and the
  // hand-installed folder disappears.
  f.has_identity = f.has_scan = false;
  f.page.status = StatusFilter::All;
  auto offered = f.simulate();
  EXPECT_TRUE(offered.find("card bagnon") && offered.find("card omen"));
  EXPECT_FALSE(offered.find_text("Recount"));
  EXPECT_TRUE(press(offered, "Install").empty()) << "nothing installs without a client";
  EXPECT_EQ(menu_of(offered, "addons-status").at(3), "Not installed (2)");
}

TEST_F(AddonsPage_, ThreeHundredCardsAndTheLastScrolledIntoView) {
  PageFixture f;
  f.catalog.entries.clear();
  for (int i = 0; i < 300; ++i) {
    // Zero-padded names make name order follow the index, so card 299 comes last.
    const std::string name = fmt::format("Addon{:03}", i);
    f.catalog.entries.push_back({name, "", {download("gh", name, {{name, "1.0", 30300, {}}})}, {}, {}});
  }
  // With no folders installed, every entry is offered.
  f.scan.folders.clear();
  auto sim = f.simulate();
  EXPECT_TRUE(sim.find_text("All addons (300)"));
  // Even off-screen cards can be found, so the list builds a card for every item.
  for (int i : {0, 150, 299}) EXPECT_TRUE(sim.find(fmt::format("card addon{:03}", i))) << i;
  EXPECT_EQ(*sim.scroll_offset(ADDONS_LIST_ID), 0);
  // The task returned by scroll_card_into_view is run against the simulator, which moves the
  // list's scroll offset.
  sim.run(scroll_card_into_view(card_widget_id("addon299")));
  EXPECT_GT(*sim.scroll_offset(ADDONS_LIST_ID), 1000);
}

TEST_F(AddonsPage_, LeftoverRowsAndTheirDeleteButtons) {
  PageFixture f;
  f.page.status = StatusFilter::Leftover;
  auto sim = f.simulate();
  EXPECT_TRUE(sim.find_text("Leftover data"));
  ASSERT_TRUE(sim.find_text("MyAddon")) << "named as its first file spells it";
  EXPECT_TRUE(sim.find_text("2 files"));
  EXPECT_TRUE(sim.find_text("1 file"));
  EXPECT_FALSE(sim.find_text("Bagnon")) << "Bagnon is installed";
  EXPECT_TRUE(sim.find(ADDONS_LIST_ID));
  // The first "Delete" found belongs to the first row.
  const auto first = sim.find_text("Delete");
  ASSERT_TRUE(first);
  const auto one = only<addons_msg::Ask>(sim.click(*first)).action;
  const auto& clean = std::get<addon_action::Clean>(one);
  EXPECT_EQ(clean.title, "MyAddon");
  EXPECT_EQ(clean.saved_files, f.scan.saved["myaddon"]);
  const auto all = std::get<addon_action::Clean>(only<addons_msg::Ask>(press(sim, "Delete all")).action);
  EXPECT_EQ(all.title, "every addon no longer installed");
  // The files of both leftover keys: 2 plus 1.
  EXPECT_EQ(all.saved_files.size(), 3u);
  // An enabled button shows no tooltip.
  EXPECT_FALSE(tip_shown(sim, "Delete all"));

  // A search keeps the rows whose name matches.
  f.page.search = "zyg";
  auto narrowed = f.simulate();
  EXPECT_FALSE(narrowed.find_text("MyAddon"));
  EXPECT_TRUE(narrowed.find_text("Zygor"));

  // While the game runs: disabled, with the tooltip; while an action runs: disabled only.
  f.page.search.clear();
  // A running game disables both delete buttons and shows a tooltip; a running action disables
  // them without one.
  f.game_running = true;
  auto running = f.simulate();
  EXPECT_TRUE(press(running, "Delete all").empty());
  EXPECT_TRUE(running.click(*running.find_text("Delete")).empty());
  EXPECT_TRUE(tip_shown(running, "Delete all"));
  f.game_running = false;
  f.page.running_action = "Uninstalling Omen";
  auto busy = f.simulate();
  EXPECT_TRUE(press(busy, "Delete all").empty());
  EXPECT_FALSE(tip_shown(busy, "Delete all"));
}

using Confirmations = English;

addon_action::Uninstall bagnon_uninstall() {
  // The title, the folders, and two saved files, one under the client root and one outside it;
  // nothing depends on the addon, and delete_saved starts false.
  return {"Bagnon",
          {"Bagnon", "Bagnon_Config"},
          {CLIENT / "WTF/Account/ME/SavedVariables/Bagnon.lua", "/elsewhere/Bagnon.lua"},
          {},
          {},
          false};
}

tk::Simulator<AddonsMessage> confirm(const AddonAction& action, bool game_running) {
  // The client root is what the confirmation's paths are shown relative to.
  return views_tests::simulate(view_addon_confirmation(action, CLIENT, game_running), {700, 700});
}

TEST_F(Confirmations, UninstallWithSavedFiles) {
  auto action = bagnon_uninstall();
  auto sim = confirm(action, false);
  EXPECT_TRUE(sim.find_text("Uninstall Bagnon?"));
  EXPECT_TRUE(sim.find_text("These folders will be deleted from Interface/AddOns."));
  EXPECT_TRUE(sim.find_text("Interface/AddOns/Bagnon_Config"));
  // Saved files stay hidden until delete_saved is set.
  EXPECT_FALSE(sim.find_text("WTF/Account/ME/SavedVariables/Bagnon.lua"));
  EXPECT_TRUE(sim.find_text("They stay in WTF for a reinstall, and show under Leftover data."));
  EXPECT_FALSE(sim.find_text("requires")) << "nobody depends on it";
  // The checkbox sends the opposite of its current state: on while unticked here, and off once
  // delete_saved is true below.
  EXPECT_TRUE(only<addons_msg::AlsoDeleteSaved>(sim.click("confirm-also-delete")).on);
  EXPECT_TRUE(std::holds_alternative<addons_msg::ConfirmAction>(press(sim, "Uninstall").at(0)));
  EXPECT_TRUE(std::holds_alternative<addons_msg::Dismiss>(press(sim, "Cancel").at(0)));

  action.delete_saved = true;
  auto both = confirm(action, false);
  EXPECT_TRUE(both.find_text("These folders and settings files will be deleted."));
  EXPECT_TRUE(both.find_text("WTF/Account/ME/SavedVariables/Bagnon.lua"));
  EXPECT_TRUE(both.find_text("/elsewhere/Bagnon.lua")) << "outside the client: the whole path";
  EXPECT_TRUE(both.find_text("Deleting them resets the settings they hold."));
  EXPECT_FALSE(only<addons_msg::AlsoDeleteSaved>(both.click("confirm-also-delete")).on);

  // The game runs: folders only, the box unticked and locked, whatever was asked.
  auto running = confirm(action, true);
  EXPECT_TRUE(running.find_text("These folders will be deleted from Interface/AddOns."));
  EXPECT_FALSE(running.find_text("WTF/Account/ME/SavedVariables/Bagnon.lua"));
  // While the game runs, the checkbox sends nothing, yet Uninstall still confirms.
  EXPECT_TRUE(running.click("confirm-also-delete").empty());
  EXPECT_TRUE(running.find_text("Close the game first: it rewrites saved settings when you log out."));
  EXPECT_EQ(press(running, "Uninstall").size(), 1u);

  action.saved_files.clear();
  // Without saved files there is no checkbox at all.
  EXPECT_FALSE(confirm(action, false).find("confirm-also-delete"));
}

TEST_F(Confirmations, DependentsNotesAgreeInNumber) {
  auto action = bagnon_uninstall();
  action.required_by = {"Bagnon_Forever"};
  action.optionally_used_by = {"Recount", "Omen"};
  auto sim = confirm(action, false);
  // The verb agrees with the number of names: "requires" for one name, "require" for two.
  EXPECT_TRUE(sim.find_text("Bagnon_Forever requires Bagnon and will not load without it."));
  EXPECT_TRUE(sim.find_text("Recount and Omen optionally use Bagnon; the rest keeps working without it."));
  action.required_by = {"A", "B"};
  action.optionally_used_by = {"Recount"};
  auto plural = confirm(action, false);
  EXPECT_TRUE(plural.find_text("A and B require Bagnon and will not load without it."));
  EXPECT_TRUE(plural.find_text("Recount optionally uses Bagnon; the rest keeps working without it."));
  EXPECT_EQ(press(plural, "Uninstall").size(), 1u) << "an uninstall can always be confirmed";
}

TEST_F(Confirmations, RepairAndClean) {
  // Repair can be confirmed while the game runs; Clean cannot, as the running case below shows.
  auto repair = confirm(addon_action::Repair{"Outer"}, true);
  EXPECT_TRUE(repair.find_text("Repair Outer?"));
  EXPECT_TRUE(repair.find_text("Interface/AddOns/Outer"));
  EXPECT_TRUE(std::holds_alternative<addons_msg::ConfirmAction>(press(repair, "Repair").at(0)));

  const addon_action::Clean clean{"MyAddon", {CLIENT / "WTF/Account/ME/SavedVariables/MyAddon.lua"}};
  auto sim = confirm(clean, false);
  EXPECT_TRUE(sim.find_text("Delete the saved data of MyAddon?"));
  EXPECT_TRUE(sim.find_text("WTF/Account/ME/SavedVariables/MyAddon.lua"));
  EXPECT_TRUE(std::holds_alternative<addons_msg::ConfirmAction>(press(sim, "Delete").at(0)));
  auto running = confirm(clean, true);
  EXPECT_TRUE(running.find_text("Close the game first: it rewrites saved settings when you log out."));
  EXPECT_TRUE(press(running, "Delete").empty());
  EXPECT_TRUE(std::holds_alternative<addons_msg::Dismiss>(press(running, "Cancel").at(0)));
}

PendingReplace bagnon_conflict() {
  // The key and title of the addon to install, then a plan of addons to uninstall first, each with
  // a title, its folders and the names that require it.
  return {"bagnon", "Bagnon", {{"Combuctor", {"Combuctor", "Combuctor_Config"}, {}}, {"Bagnon Old", {"BagnonOld"}, {}}}};
}

TEST_F(Confirmations, ReplaceQuestion) {
  auto pending = bagnon_conflict();
  auto sim = views_tests::simulate(view_install_conflict(pending), {700, 700});
  EXPECT_TRUE(sim.find_text("Install Bagnon?"));
  EXPECT_TRUE(sim.find_text("Do you want to uninstall \"Combuctor\" and \"Bagnon Old\" first, and then install \"Bagnon\"?"));
  EXPECT_TRUE(sim.find_text("Interface/AddOns/Combuctor_Config \u2014 Combuctor"));
  EXPECT_TRUE(sim.find_text("Interface/AddOns/BagnonOld \u2014 Bagnon Old"));
  EXPECT_TRUE(std::holds_alternative<addons_msg::ConfirmReplace>(press(sim, "Replace Combuctor and Bagnon Old").at(0)));
  EXPECT_TRUE(std::holds_alternative<addons_msg::Dismiss>(press(sim, "Cancel").at(0)));

  pending.plan.resize(1);
  // Once a planned removal is required by others, the replacement is blocked and only Cancel still
  // works.
  pending.plan[0].required_by = {"Combuctor_Sets", "Combuctor_Scrap"};
  auto blocked = views_tests::simulate(view_install_conflict(pending), {700, 700});
  EXPECT_TRUE(blocked.find_text("\"Combuctor_Sets\" and \"Combuctor_Scrap\" require \"Combuctor\", so this replacement "
                                "would break them. Uninstall \"Combuctor_Sets\" and \"Combuctor_Scrap\" first."));
  EXPECT_TRUE(press(blocked, "Replace Combuctor").empty());
  EXPECT_TRUE(std::holds_alternative<addons_msg::Dismiss>(press(blocked, "Cancel").at(0)));
}

// The window with the Addons page and its dialog in the modal layer.
App window_app(const PageFixture& f) {
  // An App with a single installation, its client open with the fixture's scan, and the fixture's
  // catalog and page state.
  App app;
  app.config.installations = {CLIENT};
  OpenClient open;
  open.identity = f.identity;
  open.scan = ScanSlot{f.scan};
  app.client = std::move(open);
  app.catalog = f.catalog;
  app.addons = f.page;
  return app;
}

template <class T>
bool addons_case(const Message& m) {
  // Top-level messages wrap page messages in msg::Addons; this unwraps them and tests the inner
  // type.
  const auto* addons = std::get_if<msg::Addons>(&m);
  return addons && std::holds_alternative<T>(addons->message);
}

TEST_F(Confirmations, TheWindowShowsOneDialogAndItsBackdropDismisses) {
  PageFixture f;
  // All three dialogs are pending at once, and the window shows only the confirmation.
  f.page.pending_replace = bagnon_conflict();
  f.page.pending_action = bagnon_uninstall();
  f.page.external = external_install::Choosing{};
  App app = window_app(f);
  auto sim = views_tests::simulate(view(app), {1320, 800});
  EXPECT_TRUE(sim.find_text("Uninstall Bagnon?"));
  EXPECT_FALSE(sim.find_text("Install Bagnon?"));
  EXPECT_FALSE(sim.find_text("Install an addon"));
  const auto sent = sim.click("confirm-action");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(addons_case<addons_msg::ConfirmAction>(sent[0]));
  // A click in the bottom-left corner of the 1320x800 window lands on the backdrop, outside the
  // dialog, and sends Dismiss.
  const auto outside = sim.click_at({5, 790});
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_TRUE(addons_case<addons_msg::Dismiss>(outside[0]));

  // Without the confirmation the replace question wins over the external dialog.
  app.addons.pending_action.reset();
  auto replace = views_tests::simulate(view(app), {1320, 800});
  EXPECT_TRUE(replace.find_text("Install Bagnon?"));
  EXPECT_FALSE(replace.find_text("Install an addon"));
  app.addons.pending_replace.reset();
  EXPECT_TRUE(views_tests::simulate(view(app), {1320, 800}).find_text("Install an addon"));
  // Only over the Addons page; and a confirmation needs a read client.
  app.tab = Tab::Settings;
  EXPECT_FALSE(views_tests::simulate(view(app), {1320, 800}).find_text("Install an addon"));
  f.has_identity = false;
  // Without a client identity, view_addons_dialog returns nothing, even while dialogs are pending.
  EXPECT_FALSE(view_addons_dialog(f.in()));
  // The page itself: the search field that Ctrl+F focuses, and the list.
  app.tab = Tab::Addons;
  app.addons.external.reset();
  auto page = views_tests::simulate(view(app), {1320, 800});
  EXPECT_TRUE(page.find(ADDONS_SEARCH_ID));
  EXPECT_TRUE(page.find("card bagnon"));
}

using ExternalDialog = English;

core::FoundAddon found(std::string name, std::string location, std::optional<std::string> title = {},
                       std::optional<std::string> version = {}, std::optional<std::uint32_t> interface = 30300,
                       std::vector<std::string> dependencies = {}) {
  core::FoundAddon f;
  f.name = std::move(name);
  f.location = std::move(location);
  f.toc.title = std::move(title);
  f.toc.version = std::move(version);
  f.toc.interface = interface;
  f.toc.dependencies = std::move(dependencies);
  return f;
}

std::vector<core::FoundAddon> found_folders() {
  // The second folder sits in a subfolder, declares a different interface and three dependencies;
  // the third has no interface number.
  return {found("Bagnon", "Bagnon", "Bagnon", "2.1"),
          found("Recount", "Recount-master/Recount", "Recount DPS", {}, 40000, {"LibSink", "Bagnon", "Ace3"}),
          found("LibSink", "Recount-master/LibSink", {}, {}, std::nullopt)};
}

TEST_F(ExternalDialog, DetailsAndNotes) {
  PageFixture f;  // Bagnon from GitHub, Recount by hand
  const auto folders = found_folders();
  // A folder that is already installed with a marker names that marker's source by its display
  // name; an unknown source id is shown as is, and a null scan leaves only the version.
  EXPECT_EQ(external_folder_details(folders[0], &f.scan, f.catalog.sources), "2.1 \u00B7 already installed from GitHub");
  EXPECT_EQ(external_folder_details(folders[1], &f.scan, f.catalog.sources),
            "Recount DPS \u00B7 from Recount-master/Recount");
  EXPECT_EQ(external_folder_details(folders[0], nullptr, f.catalog.sources), "2.1");
  f.scan.folders[0].marker->source = "gone";
  EXPECT_EQ(external_folder_details(folders[0], &f.scan, f.catalog.sources), "2.1 \u00B7 already installed from gone");
  f.scan.folders[0].marker->source = "gh";

  struct Case {
    std::vector<std::string> chosen;
    bool with_scan;
    std::vector<std::string> notes;
  };
  for (const auto& [chosen, with_scan, notes] : {
           // No choice gives no notes. The installed catalog addon is never listed as a missing
           // dependency, and choosing the library folder as well drops its note. Without a scan,
           // only the interface note remains.
           Case{{}, true, {}},
           Case{{"Bagnon"}, true, {"Replaces Bagnon, installed from GitHub: it won't update from there anymore."}},
           Case{{"Recount"},
                true,
                {"Replaces the Recount folder already there.", "Recount was made for Cataclysm: it might not work on 3.3.5a.",
                 "Recount requires LibSink, which won't be installed.", "Recount requires Ace3, which won't be installed."}},
           Case{{"Recount", "LibSink"},
                true,
                {"Replaces the Recount folder already there.", "Recount was made for Cataclysm: it might not work on 3.3.5a.",
                 "Recount requires Ace3, which won't be installed."}},
           Case{{"Recount"}, false, {"Recount was made for Cataclysm: it might not work on 3.3.5a."}},
       }) {
    EXPECT_EQ(external_notes(folders, chosen, with_scan ? &f.scan : nullptr, f.catalog.sources), notes)
        << chosen.size() << with_scan;
  }
}

TEST_F(ExternalDialog, EachState) {
  PageFixture f;
  const fs::path picked = "/home/me/Downloads/recount.zip";
  struct Case {
    const char* what;
    ExternalInstall state;
    // Whether a press on Choose a file / Choose a folder, Cancel and the install button sends a
    // message in each state.
    bool choose, cancel, install;
    std::optional<std::string> shows;
  };
  const std::vector<Case> cases{
      {"choosing", external_install::Choosing{}, true, true, false, {}},
      {"reading", external_install::Reading{picked}, false, true, false, "Reading…"},
      {"found", external_install::Read{external_read::Found{found_folders()}, picked, {"Recount"}}, true, true, true,
       "Choose the folders to install into Interface/AddOns:"},
      {"nothing ticked", external_install::Read{external_read::Found{found_folders()}, picked, {}}, true, true, false,
       "Choose the folders to install into Interface/AddOns:"},
      {"failed", external_install::Read{external_read::Failed{"no addon folder in it"}, picked, {}}, true, true, false,
       "No addon folder in it"},
      {"installing", external_install::Installing{picked, {"Recount"}}, false, false, false, "Installing…"},
  };
  for (const auto& c : cases) {
    auto sim = views_tests::simulate(view_external_install(c.state, &f.scan, f.catalog.sources), {800, 800});
    EXPECT_TRUE(sim.find_text("Install an addon")) << c.what;
    EXPECT_EQ(press(sim, "Choose a file…").size(), c.choose ? 1u : 0u) << c.what;
    EXPECT_EQ(press(sim, "Choose a folder…").size(), c.choose ? 1u : 0u) << c.what;
    EXPECT_EQ(press(sim, "Cancel").size(), c.cancel ? 1u : 0u) << c.what;
    EXPECT_EQ(press(sim, "external-install").size(), c.install ? 1u : 0u) << c.what;
    // The picked path shows in every state except the first.
    EXPECT_EQ(sim.find_text(picked.string()).has_value(), c.what != std::string("choosing")) << c.what;
    if (c.shows) EXPECT_TRUE(sim.find_text(*c.shows)) << c.what;
  }
  // The found state with only the second folder ticked.
  auto sim = views_tests::simulate(view_external_install(cases[2].state, &f.scan, f.catalog.sources), {800, 800});
  EXPECT_TRUE(std::holds_alternative<addons_msg::PickArchive>(press(sim, "Choose a file…").at(0)));
  EXPECT_TRUE(std::holds_alternative<addons_msg::PickFolder>(press(sim, "Choose a folder…").at(0)));
  EXPECT_TRUE(std::holds_alternative<addons_msg::InstallExternal>(press(sim, "external-install").at(0)));
  // The toggle sends the opposite of the folder's ticked state.
  const auto ticked = only<addons_msg::ToggleFolder>(press(sim, "LibSink"));
  EXPECT_EQ(ticked.name, "LibSink");
  EXPECT_TRUE(ticked.chosen);
  EXPECT_FALSE(only<addons_msg::ToggleFolder>(press(sim, "Recount")).chosen);
  // Clicks only return messages and leave the state as it was, so the note for the still-unticked
  // library remains.
  EXPECT_TRUE(sim.find_text("Recount requires LibSink, which won't be installed."));
}

// ---- every text in every language, and the renders ----

// The scenes of the page and its dialogs, by name.
struct Scene {
  std::string name;
  std::function<tk::Element<AddonsMessage>()> view;
  tk::Size size;
};

// Places a dialog in its frame, centred on the night style, so it renders the way it does over the
// window.
tk::Element<AddonsMessage> framed(tk::Element<AddonsMessage> dialog) {
  using namespace tk::widget;
  return container(view_knob_frame(std::move(dialog))).center(tk::Length::fill()).style(style::night);
}

std::vector<Scene> scenes(const PageFixture& f) {
  // Statics, so the lambdas that capture nothing can reach them after scenes() returns; each call
  // assigns them again from f.
  static PageFixture list, leftover, running, notice;
  list = f;
  list.page.installs["omen"].stage = InstallStage::Downloading{"Wago", 300000, 1200000};
  leftover = f;
  leftover.page.status = StatusFilter::Leftover;
  running = leftover;
  running.game_running = true;
  notice = f;
  notice.page.origin = core::InstalledManually{};
  notice.page.search = "zzz";
  auto uninstall = bagnon_uninstall();
  uninstall.delete_saved = true;
  uninstall.required_by = {"Bagnon_Forever"};
  uninstall.optionally_used_by = {"Recount", "Omen"};
  auto conflict = bagnon_conflict();
  // Dependents on the second planned removal, so the conflict scene shows the blocked state.
  conflict.plan[1].required_by = {"Bagnon_Forever", "Bagnon_Tooltips"};
  const fs::path picked = "/home/me/Downloads/recount.zip";
  return {
      {"addons-page-list", [] { return view_addons_content(list.in()); }, PAGE},
      {"addons-page-leftover", [] { return view_addons_content(leftover.in()); }, {1100, 400}},
      {"addons-page-notice", [] { return view_addons_content(notice.in()); }, {1100, 300}},
      {"addons-confirm-uninstall", [=] { return framed(view_addon_confirmation(uninstall, CLIENT, false)); }, {700, 640}},
      {"addons-confirm-clean-running",
       [] {
         return framed(view_addon_confirmation(
             addon_action::Clean{"MyAddon", {CLIENT / "WTF/Account/ME/SavedVariables/MyAddon.lua"}}, CLIENT, true));
       },
       {700, 420}},
      {"addons-confirm-repair", [] { return framed(view_addon_confirmation(addon_action::Repair{"Outer"}, CLIENT, false)); },
       {700, 420}},
      {"addons-conflict", [=] { return framed(view_install_conflict(conflict)); }, {700, 600}},
      {"addons-external-found",
       [=] {
         return framed(view_external_install(
             external_install::Read{external_read::Found{found_folders()}, picked, {"Bagnon", "Recount"}}, &list.scan,
             list.catalog.sources));
       },
       {760, 720}},
      {"addons-external-failed",
       [=] {
         return framed(view_external_install(external_install::Read{external_read::Failed{"no addon folder in it"}, picked, {}},
                                             &list.scan, list.catalog.sources));
       },
       {760, 400}},
  };
}

using AddonsPageRenders = English;

// The lookups that found no message, as the log reports them.
std::vector<std::string>& missing_messages() {
  // A function-local static, so the log sink, which captures nothing, can reach it.
  static std::vector<std::string> lines;
  return lines;
}

TEST_F(AddonsPageRenders, NoMessageMissingInAnyLanguage) {
  auto& missing = missing_messages();
  missing.clear();
  // Only lookups whose log line contains "No localization" are kept.
  platform::log::set_test_sink([](platform::log::Level, std::string_view, std::string_view message) {
    if (message.find("No localization") != std::string_view::npos) missing_messages().emplace_back(message);
  });
  PageFixture f;
  // Besides the rendered scenes: a card of every other kind and the dialogs' other states.
  PageFixture kinds;
  // A newer version makes an update card; the changed interface brings the "Made for" badge.
  kinds.catalog.entries[0].downloads[0].folders[0].version = "2.0";
  kinds.catalog.entries[1].downloads[0].folders[0].interface = 40000;
  kinds.scan.folders[0].changed = {"Bagnon.lua"};
  // A dependency that is not installed adds the missing-dependencies row.
  kinds.scan.folders[1].toc->dependencies = {"LibSink"};
  kinds.scan.folders.push_back(folder("Outfitter"));
  // A marker whose source is not in the catalog, and below it a folder without a .toc.
  kinds.scan.folders.back().marker = core::Marker{"curse", "Outfitter", "https://example.org/Outfitter.zip"};
  kinds.scan.folders.push_back(folder("RecountData"));
  kinds.scan.folders.back().toc.reset();
  // A download with no known total, which shows only the received size.
  kinds.page.installs["omen"].stage = InstallStage::Downloading{"Wago", 300000, std::nullopt};
  auto running_uninstall = bagnon_uninstall();
  running_uninstall.required_by = {"A", "B"};
  const fs::path picked = "/home/me/Downloads/recount.zip";
  std::vector<Scene> checked = scenes(f);
  checked.push_back({"cards", [&] { return view_addons_content(kinds.in()); }, {1100, 1000}});
  checked.push_back({"uninstall running", [&] { return view_addon_confirmation(running_uninstall, CLIENT, true); }, {700, 700}});
  checked.push_back({"conflict", [] { return view_install_conflict(bagnon_conflict()); }, {700, 700}});
  for (const ExternalInstall& state : std::initializer_list<ExternalInstall>{
           external_install::Choosing{}, external_install::Reading{picked}, external_install::Installing{picked, {}}}) {
    // The state is captured by value because the reference points into an initializer list that
    // ends with the loop.
    checked.push_back({"external", [&, state] { return view_external_install(state, &f.scan, f.catalog.sources); }, {800, 700}});
  }
  for (const char* language : views_tests::LANGUAGES) {
    // Each language alone, so that English fills nothing.
    ASSERT_TRUE(language_loader().load_languages({*fluent::parse_language_identifier(language)}));
    for (const auto& scene : checked) {
      // Rendering makes every text be looked up, so missing messages reach the sink.
      auto sim = views_tests::simulate(scene.view(), scene.size);
      (void)sim.render();
      // Each missing lookup becomes a failure tagged with the language and the scene, and the list
      // is cleared so the next scene starts empty.
      for (const auto& m : missing) ADD_FAILURE() << language << " " << scene.name << ": " << m;
      missing.clear();
    }
  }
  // Removes the sink so that other tests log as usual.
  platform::log::set_test_sink(nullptr);
}

TEST_F(AddonsPageRenders, Renders) {
  PageFixture f;
  // The same scenes as above, rendered at their own sizes and checked under their names.
  for (const auto& scene : scenes(f)) views_tests::expect_renders<AddonsMessage>(scene.name, scene.view, scene.size);
}

}  // namespace
