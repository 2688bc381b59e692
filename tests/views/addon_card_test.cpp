// The addon card: its badges per kind of item, its lines, its links, its
// controls' messages and enabling, and renders of a few cards.
#include <gtest/gtest.h>

#include "src/addons/card_view.h"
#include "tests/views/support.h"

namespace {

namespace tk = toolkit;
using namespace tarnwick;
using views_tests::English;

// Builds an installed folder whose raw name equals its name, with a .toc holding the given version
// and the interface number every folder here shares; passing std::nullopt keeps the .toc but
// leaves its version empty, which is not the same as resetting the .toc.
core::InstalledFolder folder(std::string name, std::optional<std::string> version = "1.0") {
  core::InstalledFolder f;
  f.name = std::move(name);
  f.raw_name = f.name;
  f.path = "/games/wow/Interface/AddOns/" + f.name;
  f.toc = core::Toc{};
  f.toc->version = std::move(version);
  f.toc->interface = 30300;
  return f;
}

// The URL is derived from the name, so the name "X" gives ".../X.zip"; the markers set up below
// carry URLs of this same form.
core::Download download(std::string source, std::string name, std::vector<core::Folder> folders) {
  core::Download d;
  d.source = std::move(source);
  d.name = std::move(name);
  d.url = "https://example.org/" + d.name + ".zip";
  d.folders = std::move(folders);
  return d;
}

// A client with Bagnon (from the catalog, changed, an update offered),
// Outfitter (from a source that left the catalog) and Recount (by hand).
struct Cards {
  // The scan that the cards read; installed holds raw pointers into its folders and their markers,
  // so the folder list must not be resized once the constructor has run.
  core::AddonScan scan;
  // One entry per installed addon: its folders and a pointer to their shared marker, or nullptr
  // for an addon installed by hand.
  std::vector<core::InstalledAddon> installed;
  Catalog catalog;
  AddonsPage page;
  // Passed to the view as whether anything may act at all; the enabling test sets it to false and
  // checks that Install then sends nothing.
  bool can_act = true;
  bool game_running = false;

  Cards() {
    // Each source is an id, a display name and a home URL; pressing a source badge sends
    // OpenFolder with that home URL.
    catalog.sources = {{"gh", "GitHub", "https://github.com"}, {"wago", "Wago", "https://addons.wago.io"}};
    core::Entry bagnon{"Bagnon", "Every bag in one window.", {}, {}, {}};
    // Two downloads from the same source with different names, plus one from the other source.
    // This makes the card name each same-source download and offer a pick list of sources.
    bagnon.downloads = {download("gh", "Bagnon", {{"Bagnon", "2.0", 30300, {}}, {"Bagnon_Config", "2.0", 30300, {}}}),
                        download("gh", "Bagnon-Classic", {{"Bagnon", "1.9", 30300, {}}}),
                        download("wago", "Bagnon", {{"Bagnon", "2.0", 30300, {}}})};
    // Only the first download carries a date, a changes link and extra links, so only the first
    // download shows them on the card.
    bagnon.downloads[0].updated = "2024-05-01";
    bagnon.downloads[0].changes = "https://github.com/tullamods/Bagnon/releases";
    bagnon.downloads[0].links = {{"Wiki", "https://wiki.example.org/bagnon"}};
    // Its interface differs from the shared one, which is what puts a "Made for" badge next to the
    // offered card's title.
    core::Entry omen{"Omen", "Threat meter.", {download("gh", "Omen", {{"Omen", "3.1", 30000, {}}})}, {}, {}};
    // Its only folder is the name the hand-installed addon lists as a dependency, so that
    // dependency can be installed from the card under the key "aceliba".
    core::Entry libs{"Ace3", "", {download("gh", "Ace3", {{"AceLibA", "1", 30300, {}}})}, {}, {}};
    catalog.entries = {bagnon, omen, libs};

    // A non-null load order and a complete scan; the card needs both before it can judge missing
    // dependencies or a missing .toc.
    scan.archives = std::make_shared<core::mpq::LoadOrder>();
    scan.complete = true;
    scan.folders = {folder("Bagnon"), folder("Bagnon_Config"), folder("Outfitter", "4.2"), folder("Recount", {}),
                    folder("RecountData", std::nullopt)};
    // Both folders carry the same marker, which groups them into one installed addon whose key
    // joins the lowercased folder names: "bagnon/bagnon_config".
    const core::Marker bagnon_marker{"gh", "Bagnon", "https://example.org/Bagnon.zip"};
    scan.folders[0].marker = bagnon_marker;
    scan.folders[1].marker = bagnon_marker;
    // A changed file is what brings the "Modified" badge.
    scan.folders[0].changed = {"Bagnon.lua"};
    scan.folders[0].toc->author = "Tuller";
    scan.folders[2].marker = core::Marker{"wago", "Outfitter", "https://example.org/Outfitter.zip"};
    scan.folders[2].toc->links = {"https://www.outfitter.example.com/wotlk/"};
    // A case variant right after the first name and a repeat further on, so the card's dropping of
    // adjacent case-insensitive duplicates is put to the test.
    scan.folders[3].toc->dependencies = {"AceLibA", "acelibA", "LibSink", "AceLibA"};
    // This makes the first catalog addon's card list the hand-installed addon under "Optionally
    // used by".
    scan.folders[3].toc->optional_deps = {"Bagnon"};
    scan.folders[4].toc.reset();  // no .toc, and the archives surely lack one
    // Saved files are keyed by the lowercased addon name; the single file here is why Clean data
    // and Uninstall each carry one saved file.
    scan.saved["bagnon"] = {"/games/wow/WTF/Account/ME/SavedVariables/Bagnon.lua"};
    // Each pointer refers into scan.folders, so the fixture must stay where it was built; the last
    // entry's null marker marks it as installed by hand.
    installed = {{{&scan.folders[0], &scan.folders[1]}, &*scan.folders[0].marker},
                 {{&scan.folders[2]}, &*scan.folders[2].marker},
                 {{&scan.folders[3], &scan.folders[4]}, nullptr}};
  }

  // A list item pairs an optional catalog entry with an optional installed addon: both are set for
  // an installed catalog addon, only the entry for one on offer, and only the installed addon for
  // a local one.
  AddonListItem bagnon() const { return {&catalog.entries[0], &installed[0]}; }
  AddonListItem omen() const { return {&catalog.entries[1], nullptr}; }
  AddonListItem outfitter() const { return {nullptr, &installed[1]}; }
  AddonListItem recount() const { return {nullptr, &installed[2]}; }

  tk::Element<AddonsMessage> card(const AddonListItem& item) const {
    // Always passes the scan; the test that needs a null scan calls view_addon_card directly.
    return view_addon_card(page, installed, item, catalog, &scan, can_act, game_running);
  }
  tk::Simulator<AddonsMessage> simulate(const AddonListItem& item) const {
    return views_tests::simulate(card(item), {900, 400});
  }
};

// The messages a press on the control showing `label` (or with that id) sends.
std::vector<AddonsMessage> press(tk::Simulator<AddonsMessage>& sim, std::string_view label) {
  // Checking that the label or id is present first means an empty result can only mean a disabled
  // control, never a misspelt one.
  EXPECT_TRUE(sim.find_text(label) || sim.find(label)) << label;
  return sim.click(label);
}

using views_tests::only;

// The left edges of the texts, which must all be shown.
std::vector<float> lefts(const tk::Simulator<AddonsMessage>& sim, std::initializer_list<std::string_view> texts) {
  // A missing text records -1, which keeps the positions aligned with the texts; the callers check
  // with is_sorted that the texts run left to right.
  std::vector<float> xs;
  for (auto t : texts) {
    const auto found = sim.find_text(t);
    EXPECT_TRUE(found) << t;
    xs.push_back(found ? found->bounds().x : -1);
  }
  return xs;
}

using AddonCard = English;

TEST_F(AddonCard, InstalledWithChangesAndUpdate) {
  Cards c;
  auto sim = c.simulate(c.bagnon());
  // The title comes first, and the badges follow in this order.
  EXPECT_TRUE(std::ranges::is_sorted(lefts(sim, {"Bagnon", "Installed", "Modified", "Update available"})));
  // The card's widget id is "card " followed by its key, the joined folder names.
  EXPECT_TRUE(sim.find("card bagnon/bagnon_config"));
  EXPECT_TRUE(sim.find_text("Every bag in one window."));
  EXPECT_TRUE(sim.find_text("Installed 1.0 \u00B7 New version 2.0 available \u00B7 by Tuller"));
  // Two downloads from one source name each; the Wiki link stays, the date shows.
  EXPECT_TRUE(sim.find_text("GitHub \u00B7 Bagnon \u2197"));
  EXPECT_TRUE(sim.find_text("GitHub \u00B7 Bagnon-Classic \u2197"));
  EXPECT_TRUE(sim.find_text("Wago \u2197"));
  EXPECT_TRUE(sim.find_text("Updated 2024-05-01"));
  // Link buttons send OpenFolder with the URL as its target.
  EXPECT_EQ(only<addons_msg::OpenFolder>(press(sim, "Wiki \u2197")).target, "https://wiki.example.org/bagnon");
  EXPECT_EQ(only<addons_msg::OpenFolder>(press(sim, "Wago \u2197")).target, "https://addons.wago.io");
  EXPECT_EQ(only<addons_msg::OpenFolder>(press(sim, "Changes \u2197")).target,
            "https://github.com/tullamods/Bagnon/releases");
  EXPECT_TRUE(sim.find_text("Folders: Bagnon, Bagnon_Config"));
  EXPECT_TRUE(sim.find_text("Optionally used by: Recount"));
  EXPECT_FALSE(sim.find_text("Reinstall"));
  EXPECT_TRUE(sim.find_text("Auto (GitHub)")) << "two sources: a pick list, Auto selected";
  EXPECT_EQ(only<addons_msg::Install>(press(sim, "Update to 2.0")).key, "bagnon/bagnon_config");

  // Clean data does not act at once: it sends Ask carrying a Clean action for the confirmation.
  const auto clean = only<addons_msg::Ask>(press(sim, "Clean data")).action;
  ASSERT_TRUE(std::holds_alternative<addon_action::Clean>(clean));
  EXPECT_EQ(std::get<addon_action::Clean>(clean).saved_files.size(), 1u);
  const auto uninstall = only<addons_msg::Ask>(press(sim, "uninstall Bagnon")).action;
  ASSERT_TRUE(std::holds_alternative<addon_action::Uninstall>(uninstall));
  const auto& u = std::get<addon_action::Uninstall>(uninstall);
  EXPECT_EQ(u.title, "Bagnon");
  EXPECT_EQ(u.folders, (std::vector<std::string>{"Bagnon", "Bagnon_Config"}));
  EXPECT_EQ(u.saved_files.size(), 1u);
  EXPECT_EQ(u.optionally_used_by, (std::vector<std::string>{"Recount"}));
}

TEST_F(AddonCard, EnablingFollowsThePageAndTheGame) {
  Cards c;
  // Right after the install ended: neither Update nor Uninstall.
  c.page.finished.insert("bagnon/bagnon_config");
  auto finished = c.simulate(c.bagnon());
  EXPECT_TRUE(press(finished, "Update to 2.0").empty());
  EXPECT_TRUE(press(finished, "uninstall Bagnon").empty());
  c.page.finished.clear();
  // Another action runs: Clean data and Uninstall wait, Update doesn't.
  c.page.running_action = "Uninstalling Omen";
  auto busy = c.simulate(c.bagnon());
  EXPECT_TRUE(press(busy, "Clean data").empty());
  EXPECT_TRUE(press(busy, "uninstall Bagnon").empty());
  EXPECT_EQ(press(busy, "Update to 2.0").size(), 1u);
  c.page.running_action.reset();
  // The game runs: Clean data waits, Uninstall leaves the saved files alone.
  c.game_running = true;
  auto running = c.simulate(c.bagnon());
  EXPECT_TRUE(press(running, "Clean data").empty());
  const auto action = only<addons_msg::Ask>(press(running, "uninstall Bagnon")).action;
  EXPECT_TRUE(std::get<addon_action::Uninstall>(action).saved_files.empty());
  c.game_running = false;
  // No client or scan yet: nothing installs.
  c.can_act = false;
  auto idle = c.simulate(c.omen());
  EXPECT_TRUE(press(idle, "Install").empty());
}

TEST_F(AddonCard, OfferedAndItsInstallStages) {
  Cards c;
  auto sim = c.simulate(c.omen());
  EXPECT_TRUE(std::ranges::is_sorted(lefts(sim, {"Omen", "Made for WotLK 3.0"})));
  EXPECT_TRUE(sim.find_text("Version 3.1"));
  EXPECT_FALSE(sim.find_text("Installed"));
  EXPECT_FALSE(sim.find_text("Clean data"));
  EXPECT_FALSE(sim.find_text("Folders: Omen")) << "one folder named like the addon";
  EXPECT_EQ(only<addons_msg::Install>(press(sim, "Install")).key, "omen");

  struct Case {
    InstallStage stage;
    std::string shown;
  };
  // A total of nullopt and a total of 0 both show only the received size, so a zero total counts
  // as unknown. Only a positive total adds " / total". Cancel is checked only in the download
  // stages.
  for (const auto& [stage, shown] :
       {Case{InstallStage::Downloading{"GitHub", 512, std::nullopt}, "GitHub: " + format_size(512)},
        Case{InstallStage::Downloading{"GitHub", 512, 0}, "GitHub: " + format_size(512)},
        Case{InstallStage::Downloading{"GitHub", 512, 1024}, "GitHub: " + format_size(512) + " / " + format_size(1024)},
        Case{InstallStage::Installing{}, "Installing…"}, Case{InstallStage::Cancelling{}, "Cancelling…"}}) {
    // operator[] creates the install entry when it is missing, and that entry is what the card
    // reads as running.
    c.page.installs["omen"].stage = stage;
    auto running = c.simulate(c.omen());
    EXPECT_TRUE(running.find_text(shown)) << shown;
    // Every stage replaces the Install button with its progress text.
    EXPECT_FALSE(running.find_text("Install"));
    if (std::holds_alternative<InstallStage::Downloading>(stage.value)) {
      EXPECT_EQ(only<addons_msg::CancelInstall>(press(running, "Cancel")).key, "omen");
    }
  }
}

TEST_F(AddonCard, LocalAndHandInstalled) {
  Cards c;
  auto local = c.simulate(c.outfitter());
  EXPECT_TRUE(std::ranges::is_sorted(lefts(local, {"Outfitter", "Wago \u2197", "No longer available"})));
  EXPECT_EQ(only<addons_msg::OpenFolder>(press(local, "Wago \u2197")).target, "https://addons.wago.io");
  EXPECT_EQ(only<addons_msg::OpenFolder>(press(local, "outfitter.example.com/wotlk \u2197")).target,
            "https://www.outfitter.example.com/wotlk/");
  EXPECT_FALSE(local.find_text("Install")) << "no install area on a local card";
  EXPECT_FALSE(local.find_text("Version 4.2 \u00B7")) << "no author, no middle dot";
  EXPECT_TRUE(local.find_text("Version 4.2"));
  // A source the catalog no longer lists: its id as a plain badge.
  c.scan.folders[2].marker->source = "curse";
  EXPECT_TRUE(c.simulate(c.outfitter()).find_text("curse"));

  auto hand = c.simulate(c.recount());
  // A folder with no .toc gets its own badge; the hand-installed card has no marker, so it can
  // never show "Modified".
  EXPECT_TRUE(std::ranges::is_sorted(lefts(hand, {"Recount", "Installed manually", "No RecountData.toc: not loaded"})));
  EXPECT_FALSE(hand.find_text("Modified"));
  EXPECT_TRUE(hand.find_text("Folders: Recount, RecountData"));
  // Repair targets the folder that lacks a .toc.
  const auto repair = only<addons_msg::Ask>(press(hand, "Repair")).action;
  EXPECT_EQ(std::get<addon_action::Repair>(repair).folder, "RecountData");
  // Missing: AceLibA (installable), LibSink (not in the catalog), AceLibA again
  // (not adjacent to the first); the repeat right after it is dropped.
  EXPECT_TRUE(hand.find_text("Missing dependencies:"));
  EXPECT_TRUE(hand.find_text("LibSink"));
  // The install key of the dependency is the lowercased entry name.
  EXPECT_EQ(only<addons_msg::Install>(press(hand, "Install AceLibA")).key, "aceliba");
}

TEST_F(AddonCard, MissingDependencyInstallWaitsForItsKey) {
  Cards c;
  // Default-constructing an install entry for the dependency's key is enough to disable its
  // button.
  c.page.installs["aceliba"];
  auto installing = c.simulate(c.recount());
  EXPECT_TRUE(press(installing, "Install AceLibA").empty());
  c.page.installs.clear();
  c.page.finished.insert("aceliba");
  auto finished = c.simulate(c.recount());
  EXPECT_TRUE(press(finished, "Install AceLibA").empty());
  // Without a scan there is no missing-dependencies row.
  auto no_scan = views_tests::simulate(
      view_addon_card(c.page, c.installed, c.recount(), c.catalog, nullptr, true, false), {900, 400});
  EXPECT_FALSE(no_scan.find_text("Missing dependencies:"));
}

TEST_F(AddonCard, SourcePickAndInstallLabel) {
  Cards c;
  // The picked source becomes the pick list's label in place of the Auto choice.
  c.catalog.entries[0].picked_source = "wago";
  auto picked = c.simulate(c.bagnon());
  EXPECT_TRUE(picked.find_text("Wago"));
  // Clicking the pick list opens its menu, which sim.menu() then lists.
  picked.click("Wago");
  const auto menu = picked.menu();
  std::vector<std::string> options;
  for (const auto& entry : menu) options.push_back(entry.text);
  EXPECT_EQ(options, (std::vector<std::string>{"Auto (GitHub)", "GitHub", "Wago"}));
  // The guard keeps the indexing in bounds when the menu has the wrong length; the EXPECT above
  // already reports that case.
  if (menu.size() == 3) {
    // Picking the first entry, Auto, sends SourcePicked with an empty source.
    const auto chosen = only<addons_msg::SourcePicked>(picked.click_at(menu[0].bounds.center()));
    EXPECT_EQ(chosen.key, "bagnon/bagnon_config");
    EXPECT_FALSE(chosen.source) << "Auto";
  }
  // A picked source none of the downloads has any more: Auto, naming the first download's source.
  c.catalog.entries[0].picked_source = "gone";
  EXPECT_TRUE(c.simulate(c.bagnon()).find_text("Auto (GitHub)"));
  // One source only: no pick list. Installed and up to date: Reinstall.
  c.catalog.entries[0].downloads.resize(1);
  // The versions now match the installed 1.0, so no update is found and the button reads
  // Reinstall.
  c.catalog.entries[0].downloads[0].folders = {{"Bagnon", "1.0", {}, {}}, {"Bagnon_Config", "1.0", {}, {}}};
  auto current = c.simulate(c.bagnon());
  EXPECT_FALSE(current.find_text("Auto (GitHub)"));
  EXPECT_FALSE(current.find_text("Changes \u2197")) << "no update, no list of changes";
  EXPECT_EQ(only<addons_msg::Install>(press(current, "Reinstall")).key, "bagnon/bagnon_config");
}

TEST_F(AddonCard, BadgeHints) {
  Cards c;
  struct Case {
    std::optional<std::string> updated;
    std::string source;
    // The folder whose newer version produces the update verdict: 0 gives the main folder a newer
    // version, 1 gives it to the config folder, whose name then leads the hint.
    std::size_t verdict_folder;  // 0: the main folder
    std::string hint;
  };
  for (const auto& [updated, source, verdict_folder, hint] : {
           Case{"2024-05-01", "gh", 0, "Installed 1.0; 2.0 is available from GitHub, updated 2024-05-01."},
           Case{std::nullopt, "gone", 0, "Installed 1.0; 2.0 is available."},
           Case{std::nullopt, "gh", 1, "Bagnon_Config: installed 1.0; 2.1 is available from GitHub."},
       }) {
    // Each case rewrites the first download's date, source and folder versions before the facts
    // are derived again.
    c.catalog.entries[0].downloads[0].updated = updated;
    c.catalog.entries[0].downloads[0].source = source;
    c.catalog.entries[0].downloads[0].folders = {{"Bagnon", verdict_folder == 0 ? "2.0" : "1.0", {}, {}},
                                                 {"Bagnon_Config", verdict_folder == 0 ? "1.0" : "2.1", {}, {}}};
    CardFacts facts;
    // The facts are derived from the item and the scan alone; card_update_hint then reads the
    // catalog for the source's display name, and that name is left out when the source id is
    // unknown.
    derive_card_facts(facts, c.bagnon(), &c.scan);
    ASSERT_TRUE(facts.update);
    EXPECT_EQ(card_update_hint(facts, c.catalog), hint);
  }
  // Only the hint's first 62 characters are compared.
  EXPECT_EQ(made_for_hint({"Cataclysm", {40000}}).substr(0, 62),
            "Its .toc declares interface 40000; 3.3.5a's is 30300. The game");
  EXPECT_TRUE(made_for_hint({"TBC", {20300, 20400}}).starts_with("Its .toc files declare interfaces 20300 and 20400;"));
}

TEST_F(AddonCard, Renders) {
  Cards c;
  // A download of 300000 bytes out of 1200000, so the offered card renders with a progress bar
  // part filled.
  c.page.installs["omen"].stage = InstallStage::Downloading{"GitHub", 300000, 1200000};
  // The four kinds of card, stacked with 10 px spacing and padding, are rendered at 1000x760 and
  // checked under the name "addon-cards".
  views_tests::expect_renders<AddonsMessage>(
      "addon-cards",
      [&] {
        return tk::Element<AddonsMessage>(
            tk::widget::column(c.card(c.bagnon()), c.card(c.omen()), c.card(c.outfitter()), c.card(c.recount()))
                .spacing(10)
                .padding(tk::Padding(10)));
      },
      {1000, 760});
}

}  // namespace
