// The Mods page: its header, notice and cards in every state, the cards'
// questions, the banners, which controls a game, a job, a patch look or a
// mods check hold back (and the tooltip that says why), and renders.
#include <gtest/gtest.h>

#include <functional>

#include "src/mods/banner_view.h"
#include "src/mods/card_view.h"
#include "src/mods/page_view.h"
#include "src/mods/progress_view.h"
#include "core/patches/scan.h"
#include "src/mods/texts.h"
#include "tests/views/support.h"
#include "toolkit/tooltip.h"
#include "toolkit/widgets.h"

namespace {

namespace tk = toolkit;
namespace fs = std::filesystem;
using namespace tarnwick;
namespace problem = core::mods::problem;
using views_tests::English;
using core::Locale;
using El = tk::Element<ModsMessage>;

// Two client folders; OTHER carries jobs and questions that must not show on CLIENT's page but may
// still hold its controls back.
const fs::path CLIENT = "/games/wow";
const fs::path OTHER = "/games/wow-ptr";

// Each file gets the same 64-character string of 'a', and the URL is built from the version, so
// releases differ only by version and file list.
core::mods::Release release(std::string version, std::vector<std::string> files) {
  core::mods::Release r;
  r.version = std::move(version);
  r.url = "https://example.org/" + r.version + ".zip";
  for (auto& f : files) r.files.push_back({std::move(f), std::string(64, 'a')});
  return r;
}

// The source is named "GitHub" and points at a URL built from the id; CardsInEachState expects
// that link text and target.
core::mods::Mod mod(std::string id, std::string name, std::vector<core::mods::Release> releases) {
  core::mods::Mod m;
  m.id = std::move(id);
  m.name = std::move(name);
  m.source = {"GitHub", "https://github.com/example/" + m.id};
  m.releases = std::move(releases);
  return m;
}

// A missing version together with an Unknown problem is what the cards read as a manual install.
core::mods::Status installed(std::optional<std::string> version, std::vector<core::mods::ModProblem> problems = {}) {
  return core::mods::Status{std::move(version), std::move(problems)};
}

// One client with a mod in every state the cards tell apart.
struct Scene {
  // Tests change these fields directly between renders; the views read them on every call and keep
  // nothing.
  ModsPage page;
  // Passed to every view; while true, the game's reason outranks every other hold on a control.
  bool game_running = false;

  // Tests pick mods by position (mods[0] hd, [1] wide, [2] tex, [3] sound), so this order has to
  // stay as it is.
  Scene() {
    auto hd = mod("hd", "HD Characters", {release("2.0", {"Data/patch-H.MPQ"})});
    hd.description = "Sharper faces and armour for every race.";
    auto wide = mod("wide", "Widescreen", {release("1.10", {"Data/patch-W.MPQ"}), release("1.9", {"Data/patch-W.MPQ"})});
    wide.settings = {"WTF/wide.txt"};
    auto tex = mod("tex", "Texture pack", {release("3.1", {"Data/patch-T.MPQ"}), release("3.0", {"Data/patch-T.MPQ"})});
    auto sound = mod("sound", "Sound pack", {release("1.0", {"Data/patch-S.MPQ", "Data/sound.txt"})});
    auto maps = mod("maps", "Map pack", {release("1.0", {"Data/patch-M.MPQ"})});
    auto fonts = mod("fonts", "Fonts", {release("1.0", {"Fonts/FRIZQT__.TTF"})});
    // The {locale} URL and the frFR and enUS file sets are what give the language pick list its
    // two entries, while deDE is marked missing below.
    fonts.releases[0].url = "https://example.org/fonts-{locale}.zip";
    fonts.releases[0].languages[Locale::frFR] = {{"Data/frFR/patch-frFR-F.MPQ", std::string(64, 'b')}};
    fonts.releases[0].languages[Locale::enUS] = {{"Data/enUS/patch-enUS-F.MPQ", std::string(64, 'b')}};
    auto lite = mod("maps-lite", "Map pack lite", {release("0.5", {"Data/patch-L.MPQ"})});
    // maps is installed on CLIENT, so this alternative's install button is disabled and the
    // conflict becomes its tooltip.
    lite.alternatives = {"maps"};
    page.list.mods = {hd, wide, tex, sound, maps, fonts, lite};

    // hd, fonts and maps-lite have no status here, so they read as not installed. wide is behind
    // 1.10; tex is a manual 3.0; sound has problems enough to need a repair; maps is up to date.
    page.statuses[CLIENT] = {
        {"wide", installed("1.9")},
        {"tex", installed(std::nullopt, {problem::Unknown{"3.0", {}}})},
        {"sound", installed("1.0", {problem::Missing{{"Data/patch-S.MPQ", "Data/sound.txt"}},
                                    problem::Config{{{"gxMultisample", "1", "4"}}}})},
        {"maps", installed("1.0")},
    };
    // An empty set, so no mod is unavailable. Clearing the whole map is how WhichModsGetACard
    // reaches the state from before any check.
    page.unavailable[CLIENT] = {};
    page.missing_languages[CLIENT] = {{"fonts", {Locale::deDE}}};
    // The installed half of the maps report is the line its card shows under its state.
    page.conflict_reports[CLIENT]["maps"].installed = {"patch-5.MPQ overrides its world map."};
  }

  // The client's patches inspected: two archives no mod accounts for (one
  // found under two names), one of an installed mod, and a stock one.
  void inspect() {
    auto inspection = std::make_shared<core::patches::PatchInspection>();
    // Only the first two groups are counted as unrecognised, which gives the notice its "2". The
    // second group's two names come back joined by "and" in the notice's tooltip.
    inspection->groups = {{{"Data/patch-4.MPQ"}, 64},
                          {{"Data/patch-X.MPQ", "Data/patch-x.mpq"}, 65},
                          {{"Data/patch-m.mpq"}, 66},
                          {{"Data/patch.MPQ"}, 1}};
    page.inspections[CLIENT] = ClientInspection{inspection, Locale::enUS};
  }

  // Renders the whole page for CLIENT, taking every field of the scene as it stands at the moment
  // of the call.
  El view() const { return view_mods_page(page, CLIENT, game_running); }
  const core::mods::Mod& find(std::string_view id) const {
    // Dereferences the search result without a check, so the id must be in the list.
    return *std::ranges::find(page.list.mods, id, &core::mods::Mod::id);
  }
  // Renders one card as the page would, which lets a test check that card's texts without matching
  // those of other cards.
  El card(std::string_view id) const { return view_mod_card(page, CLIENT, find(id), game_running); }
  // The default height is enough for the whole page, so every card can be found and clicked.
  tk::Simulator<ModsMessage> simulate(El element, tk::Size size = {1000, 1300}) const {
    return views_tests::simulate(std::move(element), size);
  }
  // The banners of the client, stacked as the root view stacks them.
  El banners() const {
    auto stacked = tk::Column<ModsMessage>().spacing(14).width(tk::Length::fill());
    std::size_t position = 0;
    while (auto banner = view_mods_banner(page, CLIENT, game_running, position)) stacked.add(std::move(*banner));
    return stacked;
  }
  std::size_t banner_count() const {
    std::size_t position = 0, count = 0;
    while (view_mods_banner(page, CLIENT, game_running, position)) ++count;
    return count;
  }
};

// The texts shown in the widget, depth first.
void collect_texts(const tk::Widget& w, std::vector<std::string>& out) {
  // Pre-order: a widget's own text comes before its children's, and tooltip tips count as
  // children, so their texts are in the list too.
  if (auto shown = w.shown_text()) out.emplace_back(*shown);
  for (std::size_t i = 0; i < w.child_count(); ++i) collect_texts(w.child(i), out);
}

// Matches a whole text exactly; a text that only contains the string doesn't count.
bool shows(const tk::Widget& w, std::string_view text) {
  std::vector<std::string> texts;
  collect_texts(w, texts);
  return std::ranges::find(texts, text) != texts.end();
}

// The tip of the innermost tooltip around the text `label`; none without one.
std::optional<std::string> tip_of(const tk::Widget& w, std::string_view label) {
  // Children are searched before the widget itself, so when tooltips nest, the innermost one that
  // holds the label answers first.
  for (std::size_t i = 0; i < w.child_count(); ++i) {
    const auto* tooltip = dynamic_cast<const tk::TooltipWidget*>(&w);
    if (tooltip && i == 1) break;  // not inside the tip itself
    if (auto found = tip_of(w.child(i), label)) return found;
  }
  // Only a tooltip whose content shows the label counts; its tip's texts are joined with newlines,
  // one per text found.
  if (const auto* tooltip = dynamic_cast<const tk::TooltipWidget*>(&w); tooltip && shows(*tooltip->content, label)) {
    std::vector<std::string> texts;
    collect_texts(*tooltip->tip, texts);
    std::string joined;
    for (const auto& t : texts) joined += (joined.empty() ? "" : "\n") + t;
    return joined;
  }
  return std::nullopt;
}

// The messages a click on the text sends: none when its control is disabled.
std::vector<ModsMessage> press(tk::Simulator<ModsMessage>& sim, std::string_view label) {
  // The label may be a shown text or a widget id such as "open-data". A disabled control is still
  // found here, but its click sends nothing.
  EXPECT_TRUE(sim.find_text(label) || sim.find(label)) << label;
  return sim.click(label);
}

// Fails unless there is exactly one message of type T. On failure it returns a default T, so the
// caller can read its fields without crashing.
template <class T>
T only(const std::vector<ModsMessage>& messages) {
  EXPECT_EQ(messages.size(), 1u);
  if (messages.size() != 1 || !std::holds_alternative<T>(messages[0])) {
    ADD_FAILURE() << "not the message expected";
    return T{};
  }
  return std::get<T>(messages[0]);
}

using ModsPageView = English;

// With an empty list the page holds exactly these two texts and nothing else.
TEST_F(ModsPageView, HeaderWhenNothingIsListed) {
  Scene s;
  s.page.list.mods.clear();
  const El empty = s.view();
  std::vector<std::string> texts;
  collect_texts(empty.widget(), texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"None listed yet.",
                                             "Servers may forbid modified clients, and their anti-cheat may detect it."}));
  s.page.fetch_error = "timed out";
  EXPECT_TRUE(shows(s.view().widget(), "Could not fetch the list of mods: timed out"));
  // With mods listed, no header even after a failed fetch.
  Scene listed;
  listed.page.fetch_error = "timed out";
  EXPECT_FALSE(shows(listed.view().widget(), "Could not fetch the list of mods: timed out"));
}

TEST_F(ModsPageView, UnrecognisedArchivesNotice) {
  Scene s;
  s.inspect();
  const std::string notice =
      "Your game has 2 custom MPQ files unrecognised by this launcher. Installing mods can cause some of them to stop "
      "working.";
  // The notice's count comes from the two unrecognised groups set up by inspect.
  auto sim = s.simulate(s.view());
  ASSERT_TRUE(sim.find_text(notice));
  EXPECT_EQ(tip_of(s.view().widget(), notice), "Data/patch-4.MPQ\nData/patch-X.MPQ and Data/patch-x.mpq");
  // The question asked: the Data folder and the set-aside buttons send their messages.
  only<mods_msg::OpenData>(press(sim, "open-data"));
  // Nothing is asked until set_aside_question names this client, which is why there is no Cancel
  // yet.
  only<mods_msg::AskSetAside>(press(sim, "Set aside"));
  EXPECT_FALSE(sim.find_text("Cancel"));
  s.page.set_aside_question = CLIENT;
  auto asked = s.simulate(s.view());
  EXPECT_TRUE(asked.find_text("Set aside these 2 files? Each is renamed to end in .backup, which the game doesn't load; "
                              "renaming one back restores it."));
  only<mods_msg::CancelSetAside>(press(asked, "Cancel"));
  // Two "Set aside" buttons now: the notice's first, the question's last.
  const auto confirm = [&](tk::Simulator<ModsMessage>& sim_) {
    const auto question = sim_.find_text("Cancel");
    return sim_.click_at({question->bounds().x + question->bounds().width + 40, question->bounds().center().y});
  };
  only<mods_msg::ConfirmSetAside>(confirm(asked));
  // The game, then a job, hold the set-aside back; the game's reason first.
  s.game_running = true;
  s.page.job = ModJob{OTHER, "hd", "Removing \u201CHD Characters\u201D", std::nullopt, {}};
  EXPECT_EQ(tip_of(s.view().widget(), "Set aside"), "Close the game first.");
  auto held = s.simulate(s.view());
  // The confirm button is held back as well, so clicking it sends nothing.
  EXPECT_TRUE(confirm(held).empty());
  s.game_running = false;
  // The job's reason is its said text followed by "… Wait until it's done."
  EXPECT_EQ(tip_of(s.view().widget(), "Set aside"), "Removing \u201CHD Characters\u201D\u2026 Wait until it's done.");
  // The question of another client isn't shown; a patch look hides the notice.
  s.page.set_aside_question = OTHER;
  EXPECT_FALSE(s.simulate(s.view()).find_text("Cancel"));
  s.page.patch_looks.insert(CLIENT);
  EXPECT_FALSE(s.simulate(s.view()).find_text(notice));
  // One archive: the singular.
  Scene one;
  one.inspect();
  // sound is given a clean status and patch-4.MPQ is added to its release, so only the X/x group
  // stays unrecognised and the notice switches to "file" and "it".
  one.page.statuses[CLIENT]["sound"] = installed("1.0");
  one.page.list.mods[3].releases[0].files.push_back({"Data/patch-4.MPQ", std::string(64, 'c')});
  EXPECT_TRUE(one.simulate(one.view())
                  .find_text("Your game has 1 custom MPQ file unrecognised by this launcher. Installing mods can cause "
                             "it to stop working."));
}

TEST_F(ModsPageView, WhichModsGetACard) {
  Scene s;
  // hd gets a requirement and wide an exclusion; tex has neither, so it alone of the three shows
  // before a check.
  s.page.list.mods[0].requires_ = {"Data/common.MPQ"};
  s.page.list.mods[1].excludes = {"d3d9.dll"};
  // Before any check: only mods present or with neither requires nor excludes.
  s.page.statuses.clear();
  s.page.unavailable.clear();
  auto before = s.simulate(s.view());
  EXPECT_FALSE(before.find_text("HD Characters"));
  EXPECT_FALSE(before.find_text("Widescreen"));
  EXPECT_TRUE(before.find_text("Texture pack"));
  // After a check: every mod not unavailable, and every present one.
  Scene after;
  after.page.list.mods[0].requires_ = {"Data/common.MPQ"};
  // hd is hidden because it is unavailable and not installed; wide is unavailable too but has a
  // status on this client.
  after.page.unavailable[CLIENT] = {"hd", "wide"};
  auto checked = after.simulate(after.view());
  EXPECT_FALSE(checked.find_text("HD Characters"));
  EXPECT_TRUE(checked.find_text("Widescreen")) << "present, so shown although unavailable";
}

TEST_F(ModsPageView, CardsInEachState) {
  Scene s;
  auto sim = s.simulate(s.view());
  struct Case {
    std::string state;
    std::vector<std::string> buttons;
  };
  // The state line each card must show and the whole set of buttons it may hold.
  const std::vector<std::pair<std::string, Case>> cards = {
      {"hd", {"Not installed.", {"Install 2.0"}}},
      {"wide", {"Version 1.9 installed; 1.10 is out.", {"Update to 1.10", "Uninstall"}}},
      {"tex", {"Version 3.0 installed manually; its files differ from the release.", {"Install 3.1", "Uninstall"}}},
      {"sound", {"Version 1.0 installed.", {"Repair", "Uninstall"}}},
      {"maps", {"Version 1.0 installed.", {"Uninstall"}}},
  };
  for (const auto& [id, c] : cards) {
    const El card = s.card(id);
    EXPECT_TRUE(shows(card.widget(), c.state)) << id;
    for (const char* label : {"Install 2.0", "Update to 1.10", "Install 3.1", "Repair", "Uninstall"}) {
      // Every label is checked against every card, so a button that appears where it shouldn't
      // fails as well as one that is missing.
      const bool expected = std::ranges::find(c.buttons, label) != c.buttons.end();
      EXPECT_EQ(shows(card.widget(), label), expected) << id << ": " << label;
    }
  }
  EXPECT_TRUE(sim.find_text("Sharper faces and armour for every race."));
  // The link's text and target both come from the source that mod() built.
  EXPECT_EQ(only<mods_msg::Open>(press(sim, "GitHub \u2197")).target, "https://github.com/example/hd");
  EXPECT_EQ(only<mods_msg::Install>(press(sim, "Install 2.0")).mod_id, "hd");
  EXPECT_EQ(only<mods_msg::Install>(press(sim, "Update to 1.10")).mod_id, "wide");
  EXPECT_EQ(only<mods_msg::Repair>(press(sim, "Repair")).mod_id, "sound");
  // The problems, every path named; the manual install tells nothing more than its state.
  EXPECT_TRUE(sim.find_text("Missing: Data/patch-S.MPQ, Data/sound.txt."));
  EXPECT_TRUE(sim.find_text("Config.wtf sets gxMultisample to 1; it needs 4."));
  // The manual install already says it in its state line, so the Unknown problem's own sentence
  // isn't shown again.
  EXPECT_FALSE(sim.find_text("Version 3.0, installed manually."));
  // The installed mod's report line; the language note with its pick list.
  EXPECT_TRUE(sim.find_text("patch-5.MPQ overrides its world map."));
  EXPECT_TRUE(sim.find_text("\u201CFonts\u201D doesn't come in deDE: it goes there in"));
  // fonts has no language picked, so enUS stands in, and clicking it opens a menu of the release's
  // two languages in order.
  EXPECT_TRUE(sim.find_text("enUS")) << "enUS chosen when nothing was picked";
  sim.click("enUS");
  const auto menu = sim.menu();
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].text, "enUS");
  EXPECT_EQ(menu[1].text, "frFR");
  // Clicking the centre of the second entry picks frFR for fonts.
  const auto chosen = only<mods_msg::ChooseLanguage>(sim.click_at(menu[1].bounds.center()));
  EXPECT_EQ(chosen.locale, Locale::frFR);
  EXPECT_EQ(chosen.mod_id, "fonts");
  // An alternative of an installed mod: disabled, the conflict as the tooltip.
  const El lite = s.card("maps-lite");
  EXPECT_EQ(tip_of(lite.widget(), "Install 0.5"), "\u201CMap pack\u201D is installed, and it conflicts with this one.");
  // The disabled install sends nothing when clicked.
  EXPECT_TRUE(press(sim, "Install 0.5").empty());
}

TEST_F(ModsPageView, StateLinesAndLabels) {
  struct Case {
    std::string name;
    std::optional<core::mods::Status> status;
    std::string state;
    std::optional<std::string> install;
  };
  // Versions compare by number, so 1.9 is behind 1.10. A suffix leaves 1.10-beta equal to 1.10, so
  // no update is offered. A version without numbers gives no comparison and so no button.
  const std::vector<Case> cases = {
      {"numbers, not text order", installed("1.9"), "Version 1.9 installed; 1.10 is out.", "Update to 1.10"},
      {"a suffix is ignored", installed("1.10-beta"), "Version 1.10-beta installed.", std::nullopt},
      {"no version read", installed("latest"), "Version latest installed.", std::nullopt},
      {"manual, unknown", installed(std::nullopt, {problem::Unknown{}}), "Installed manually, unrecognised version",
       "Install 1.10"},
      {"manual, not listed", installed(std::nullopt, {problem::Unknown{"0.1", {}}}), "Version 0.1 installed manually.",
       "Install 1.10"},
      {"no release text", installed(std::nullopt, {problem::Unchecked{}}), "Installed.", std::nullopt},
  };
  for (const auto& c : cases) {
    Scene s;
    s.page.statuses[CLIENT]["wide"] = *c.status;
    const El card = s.card("wide");
    EXPECT_TRUE(shows(card.widget(), c.state)) << c.name;
    EXPECT_TRUE(shows(card.widget(), "Uninstall")) << c.name;
    for (const char* label : {"Install 1.10", "Update to 1.10"}) {
      // An optional compared with a label is false while it is empty, so a case without an install
      // label expects neither button.
      EXPECT_EQ(shows(card.widget(), label), c.install == label) << c.name << ": " << label;
    }
  }
  // A mod without releases and status: no button at all.
  Scene bare;
  // With no releases and no status there is nothing to install or remove, so the card holds only
  // these four texts.
  bare.page.list.mods[0].releases.clear();
  std::vector<std::string> texts;
  collect_texts(bare.card("hd").widget(), texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"HD Characters", "GitHub \u2197", "Sharper faces and armour for every race.",
                                             "Not installed."}));
}

TEST_F(ModsPageView, WhatHoldsActionsBackInOrder) {
  ModJob job{OTHER, "maps", "Installing \u201CMap pack\u201D 1.0", std::nullopt, starting_progress(0, false)};
  struct Case {
    std::string name;
    std::function<void(Scene&)> set;
    std::string tip;
  };
  // Each case also sets a cause that ranks below its own, so the tip proves the order: game over
  // job, job over patch look, and patch look over mods check.
  const std::vector<Case> cases = {
      {"the game first, even during a job", [&](Scene& s) { s.game_running = true, s.page.job = job; },
       "Close the game first."},
      {"a job in another client", [&](Scene& s) { s.page.job = job, s.page.patch_looks.insert(CLIENT); },
       "Installing \u201CMap pack\u201D 1.0\u2026 Wait until it's done."},
      {"a patch look", [](Scene& s) { s.page.patch_looks.insert(CLIENT), s.page.checks[CLIENT] = false; },
       "Looking at this client's patches\u2026 Wait until it's done."},
      {"a mods check", [](Scene& s) { s.page.checks[CLIENT] = false; }, "Looking at this client\u2026 Wait until it's done."},
      {"no result yet", [](Scene& s) { s.page.statuses.clear(); }, "Looking at this client\u2026 Wait until it's done."},
  };
  for (const auto& c : cases) {
    Scene s;
    c.set(s);
    // With no statuses wide isn't installed and has no Uninstall, so these cases use hd's install
    // button instead.
    const El card = s.card(s.page.statuses.contains(CLIENT) ? "wide" : "hd");
    const std::string label = s.page.statuses.contains(CLIENT) ? "Uninstall" : "Install 2.0";
    EXPECT_EQ(tip_of(card.widget(), label), c.tip) << c.name;
    auto sim = s.simulate(s.card(s.page.statuses.contains(CLIENT) ? "wide" : "hd"));
    EXPECT_TRUE(press(sim, label).empty()) << c.name;
  }
  // Nothing blocks: no tooltip.
  Scene free;
  // With nothing holding it back, the button isn't wrapped in a tooltip at all.
  EXPECT_FALSE(tip_of(free.card("wide").widget(), "Uninstall"));
  // A conflict wins over everything on the install button.
  Scene both;
  // The conflict outranks even the running game on the alternative's install button.
  both.game_running = true;
  EXPECT_EQ(tip_of(both.card("maps-lite").widget(), "Install 0.5"),
            "\u201CMap pack\u201D is installed, and it conflicts with this one.");
}

TEST_F(ModsPageView, LookingHidesTheResult) {
  Scene s;
  // Without a result for this client the card says "Looking…" and offers no action that depends on
  // one.
  s.page.statuses.clear();
  const El card = s.card("tex");
  EXPECT_TRUE(shows(card.widget(), "Looking\u2026"));
  EXPECT_FALSE(shows(card.widget(), "Uninstall"));
  // A running check keeps the last result on show.
  Scene checking;
  // true here is a check still running, and the last result stays on show until it ends.
  checking.page.checks[CLIENT] = true;
  EXPECT_TRUE(shows(checking.card("wide").widget(), "Version 1.9 installed; 1.10 is out."));
  // A patch look: "Looking…" and no report lines, even for an installed mod.
  Scene patching;
  patching.page.patch_looks.insert(CLIENT);
  const El maps = patching.card("maps");
  EXPECT_TRUE(shows(maps.widget(), "Looking\u2026"));
  EXPECT_FALSE(shows(maps.widget(), "patch-5.MPQ overrides its world map."));
}

TEST_F(ModsPageView, ReleaseReportOnTheCard) {
  Scene s;
  s.page.conflict_reports[CLIENT]["hd"].release =
      ReleaseReport{{"patch-H.MPQ overrides patch-4.MPQ's character models."}, ReleaseBreaks{"It would break patch-4.MPQ.", "Both change Character/Human."}};
  const El card = s.card("hd");
  // The card shows the break sentence with its detail as the tooltip; the lines wait for the
  // anyway question.
  EXPECT_TRUE(shows(card.widget(), "It would break patch-4.MPQ."));
  EXPECT_EQ(tip_of(card.widget(), "It would break patch-4.MPQ."), "Both change Character/Human.");
  EXPECT_FALSE(shows(card.widget(), "patch-H.MPQ overrides patch-4.MPQ's character models.")) << "lines go in the question";
}

TEST_F(ModsPageView, JobAndNotesOnCardAndBanners) {
  Scene s;
  s.page.job = ModJob{CLIENT, "hd", "Installing \u201CHD Characters\u201D 2.0", std::nullopt, starting_progress(1, true)};
  // 512 bytes of 2048 show as "1 KB of 2 KB".
  s.page.job->progress.what = mod_step::Downloading{512, 2048};
  s.page.done_notice = ModJob{CLIENT, "maps", "\u201CMap pack\u201D 1.0 is installed.", std::nullopt, {}};
  auto sim = s.simulate(s.view());
  EXPECT_TRUE(sim.find_text("Installing \u201CHD Characters\u201D 2.0\u2026"));
  EXPECT_TRUE(sim.find_text("Step 1 of 4: downloading, 1 KB of 2 KB"));
  EXPECT_TRUE(sim.find_text("\u201CMap pack\u201D 1.0 is installed."));
  // Banners in list order: the job, the repair (its button waiting), the done note.
  std::vector<std::string> texts;
  collect_texts(s.banners().widget(), texts);
  // collect_texts also walks tooltips, so "…Wait until it's done." is the tooltip of the Repair
  // button, held back by the job.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Installing \u201CHD Characters\u201D 2.0\u2026", "Step 1 of 4: downloading, 1 KB of 2 KB",
                       "The launcher needs to repair \u201CSound pack\u201D before starting the game. Missing: "
                       "Data/patch-S.MPQ, Data/sound.txt. Config.wtf sets gxMultisample to 1; it needs 4.",
                       "Repair", "Installing \u201CHD Characters\u201D 2.0\u2026 Wait until it's done.",
                       "\u201CMap pack\u201D 1.0 is installed.", "Dismiss"}));
  auto banners = s.simulate(s.banners(), {760, 400});
  EXPECT_TRUE(press(banners, "Repair").empty());
  // Dismiss still works during the job, while Repair sends nothing.
  only<mods_msg::Dismiss>(press(banners, "Dismiss"));
  // With the game running the repair says so, job or not.
  s.game_running = true;
  EXPECT_EQ(tip_of(s.banners().widget(), "Repair"), "Close the game first.");
  // A refusal note goes before the done note of the same mod, its reason as the tooltip.
  s.page.refusal_notice = ModJob{CLIENT, "maps", "Not installing \u201CMap pack\u201D", "It would break patch-4.MPQ.", {}};
  EXPECT_EQ(tip_of(s.banners().widget(), "Not installing \u201CMap pack\u201D"), "It would break patch-4.MPQ.");
  // The refusal note for maps takes the place of the maps done note rather than sitting beside it.
  EXPECT_FALSE(shows(s.banners().widget(), "\u201CMap pack\u201D 1.0 is installed."));
  // Problems that need no repair give no banner; another client's job none either.
  Scene quiet;
  // Unchecked alone needs no repair, so sound gets no banner here.
  quiet.page.statuses[CLIENT]["sound"] = installed("1.0", {problem::Unchecked{}});
  quiet.page.job = ModJob{OTHER, "hd", "Removing \u201CHD Characters\u201D", std::nullopt, {}};
  EXPECT_EQ(quiet.banner_count(), 0u);
}

TEST_F(ModsPageView, ProgressLines) {
  struct Case {
    ModJobProgress progress;
    std::optional<std::string> line;
  };
  // No step means no line and no progress view; each row gives the line the step and the two
  // figures make.
  const std::vector<Case> cases = {
      {{std::nullopt, 0, false}, std::nullopt},
      {{mod_step::Downloading{512, std::nullopt}, 2, false}, "Step 1 of 2: downloading, 1 KB"},
      {{mod_step::LookingAtArchives{}, 3, true}, "Step 2 of 3: looking at its archives"},
      {{mod_step::PuttingFiles{}, 2, false}, "Step 2 of 2: putting its files in place"},
      {{mod_step::PuttingFiles{}, 3, true}, "Step 3 of 3: putting its files in place"},
      {{mod_step::RunningSetup{1, 2, std::nullopt}, 5, true}, "Step 4 of 5: running its setup"},
      {{mod_step::RunningSetup{3, 2, std::nullopt}, 4, false}, "Step 5 of 5: running its setup"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mod_step_line(c.progress), c.line);
    const ModJob job{CLIENT, "hd", "Installing", std::nullopt, c.progress};
    // The progress view exists exactly when a step line does.
    EXPECT_EQ(view_mod_progress(job).has_value(), c.line.has_value());
  }
  // The setup's last line under the bar.
  const ModJob setup{CLIENT, "hd", "Installing", std::nullopt, {mod_step::RunningSetup{1, 1, "Patching Wow.exe"}, 3, false}};
  // The setup's last output line shows under the bar as given.
  EXPECT_TRUE(shows(view_mod_progress(setup)->widget(), "Patching Wow.exe"));
}

TEST_F(ModsPageView, ProblemTexts) {
  const std::vector<core::mods::Release> releases{release("2.0", {})};
  struct Case {
    core::mods::ModProblem problem;
    bool with_releases;
    std::string text;
  };
  const std::vector<Case> cases = {
      {problem::Unchecked{}, true, "Its files couldn't be checked against its releases."},
      {problem::Unknown{}, true, "Installed manually."},
      {problem::Unknown{"1.2", {"d3d9"}}, true, "Version 1.2, installed manually."},
      {problem::Unlisted{"1.0"}, true, "Version 1.0 is no longer listed: repairing installs 2.0."},
      {problem::Unlisted{"1.0"}, false, "Version 1.0 is no longer listed: repairing installs the newest release."},
      {problem::Changed{{"a", "b", "c"}}, true, "Not as released: a, b, c."},
      {problem::NotSetUp{{"a.dll", "b.dll", "c.dll"}}, true, "Its setup needs to run to make a.dll, b.dll and c.dll."},
      {problem::Config{{{"a", "1", "2"}, {"b", "x", "y"}}}, true,
       "Config.wtf sets a to 1; it needs 2. Config.wtf sets b to x; it needs y."},
  };
  for (const auto& c : cases) {
    // An empty release list switches the Unlisted wording to "the newest release".
    EXPECT_EQ(view_mod_problem(c.with_releases ? releases : std::vector<core::mods::Release>{}, c.problem), c.text);
  }
}

TEST_F(ModsPageView, RemovalQuestion) {
  Scene s;
  s.page.removal_question = RemovalQuestion{CLIENT, "wide", false};
  // The last field is false, so clicking the settings box reports it as checked.
  auto sim = s.simulate(s.card("wide"), {1000, 400});
  EXPECT_TRUE(sim.find_text("Remove \u201CWidescreen\u201D from this client?"));
  EXPECT_TRUE(only<mods_msg::DeleteSettings>(press(sim, "Delete its settings too")).checked);
  only<mods_msg::CancelRemove>(press(sim, "Cancel"));
  only<mods_msg::Remove>(press(sim, "Remove"));
  // The buttons sit at the right, with or without the box.
  const float right = sim.find_text("Remove")->bounds().x;
  s.page.list.mods[1].settings.clear();
  auto bare = s.simulate(s.card("wide"), {1000, 400});
  EXPECT_FALSE(bare.find_text("Delete its settings too"));
  EXPECT_FLOAT_EQ(bare.find_text("Remove")->bounds().x, right);
  // A job holds Remove back, not Cancel.
  s.page.job = ModJob{OTHER, "hd", "Removing", std::nullopt, {}};
  auto busy = s.simulate(s.card("wide"), {1000, 400});
  EXPECT_TRUE(press(busy, "Remove").empty());
  // Cancel still sends its message while a job runs; only Remove is held back.
  EXPECT_EQ(press(busy, "Cancel").size(), 1u);
  // About another client, or a mod no longer present: no panel.
  s.page.removal_question->client = OTHER;
  EXPECT_FALSE(shows(s.card("wide").widget(), "Remove \u201CWidescreen\u201D from this client?"));
  // hd isn't installed, so a removal question about it shows no panel.
  s.page.removal_question = RemovalQuestion{CLIENT, "hd", false};
  EXPECT_FALSE(shows(s.card("hd").widget(), "Remove \u201CHD Characters\u201D from this client?"));
}

TEST_F(ModsPageView, AnywayQuestion) {
  // A manual install: the install wording.
  Scene s;
  s.page.anyway_question = AnywayQuestion{CLIENT, "tex"};
  // A file marked overridden adds a sentence of its own to the panel.
  s.page.overridden[CLIENT]["tex"] = {"Data/patch-T.MPQ"};
  auto sim = s.simulate(s.card("tex"), {1000, 500});
  // tex is a manual install, so the panel uses the install wording and names 3.1.
  EXPECT_TRUE(sim.find_text("\u201CTexture pack\u201D is installed manually: installing 3.1 overrides it safely (backed up)."));
  EXPECT_TRUE(sim.find_text("Data/patch-T.MPQ belongs to something else: installing \u201CTexture pack\u201D overrides it safely (backed up)."));
  EXPECT_TRUE(sim.find_text("Install \u201CTexture pack\u201D anyway?"));
  only<mods_msg::InstallAnyway>(press(sim, "Install anyway"));
  only<mods_msg::CancelAnyway>(press(sim, "Cancel"));
  // A mod the launcher installed: the update wording, with the release report's lines.
  Scene update;
  update.page.anyway_question = AnywayQuestion{CLIENT, "wide"};
  update.page.conflict_reports[CLIENT]["wide"].release = ReleaseReport{{"patch-W.MPQ overrides patch-3.MPQ's interface."}, std::nullopt};
  auto updating = update.simulate(update.card("wide"), {1000, 500});
  EXPECT_TRUE(updating.find_text("patch-W.MPQ overrides patch-3.MPQ's interface."));
  EXPECT_TRUE(updating.find_text("Update \u201CWidescreen\u201D anyway?"));
  // A job on another client holds back "Update anyway" but not Cancel.
  update.page.job = ModJob{OTHER, "hd", "Removing", std::nullopt, {}};
  auto busy = update.simulate(update.card("wide"), {1000, 500});
  EXPECT_TRUE(press(busy, "Update anyway").empty());
  EXPECT_EQ(press(busy, "Cancel").size(), 1u);
  // Nothing to ask about: no panel. A manual install without releases: "the newest release".
  Scene nothing;
  // hd has nothing installed and nothing overridden, so there is nothing to ask and no panel.
  nothing.page.anyway_question = AnywayQuestion{CLIENT, "hd"};
  EXPECT_FALSE(shows(nothing.card("hd").widget(), "Install \u201CHD Characters\u201D anyway?"));
  nothing.page.anyway_question = AnywayQuestion{CLIENT, "tex"};
  // With tex's releases gone the sentence can name no version.
  nothing.page.list.mods[2].releases.clear();
  EXPECT_TRUE(shows(nothing.card("tex").widget(),
                    "\u201CTexture pack\u201D is installed manually: installing the newest release overrides it safely (backed up)."));
}

}  // namespace

namespace {

TEST_F(ModsPageView, Renders) {
  Scene page;
  page.inspect();
  // The notes the handler stores are made in the language of the moment.
  const auto said = [](std::string_view id, std::string name, std::string version) {
    return message_text_with(id, {{"name", std::move(name)}, {"version", std::move(version)}});
  };
  // The said texts start empty and are filled in inside the lambda, so they are rebuilt on every
  // call of it.
  page.page.job = ModJob{CLIENT, "hd", "", std::nullopt, starting_progress(1, true)};
  // The download figures are 300000 of 1200000 bytes.
  page.page.job->progress.what = mod_step::Downloading{300000, 1200000};
  page.page.done_notice = ModJob{CLIENT, "maps", "", std::nullopt, {}};
  page.page.set_aside_question = CLIENT;
  views_tests::expect_renders<ModsMessage>(
      "mods-page",
      [&] {
        page.page.job->said = said("mods-installing", "HD Characters", "2.0");
        page.page.done_notice->said = said("mods-installed", "Map pack", "1.0");
        return page.view();
      },
      {1000, 960});

  Scene asked;
  // true sets the removal question's last field, which RemovalQuestion leaves false.
  asked.page.removal_question = RemovalQuestion{CLIENT, "wide", true};
  asked.page.anyway_question = AnywayQuestion{CLIENT, "tex"};
  asked.page.overridden[CLIENT]["tex"] = {"Data/patch-T.MPQ"};
  asked.page.conflict_reports[CLIENT]["tex"].release =
      ReleaseReport{{"patch-T.MPQ overrides patch-4.MPQ's textures of Stormwind."}, std::nullopt};
  asked.page.conflict_reports[CLIENT]["hd"].release =
      ReleaseReport{{}, ReleaseBreaks{"It would break patch-4.MPQ.", "Both change Character/Human."}};
  views_tests::expect_renders<ModsMessage>(
      "mod-questions",
      [&] {
        // Three cards are stacked as the page would stack them: hd with its break sentence, wide
        // with the removal question, tex with the anyway panel.
        return El(tk::widget::column(asked.card("hd"), asked.card("wide"), asked.card("tex")).spacing(14));
      },
      {1000, 560});

  Scene banners;
  banners.page.job = ModJob{CLIENT, "hd", "Installing \u201CHD Characters\u201D 2.0", std::nullopt, starting_progress(2, true)};
  // A running setup with its last line, plus a refusal whose reason becomes the tooltip.
  banners.page.job->progress.what = mod_step::RunningSetup{1, 2, "Patching Wow.exe: 40%"};
  banners.page.refusal_notice =
      ModJob{CLIENT, "maps", "Not installing \u201CMap pack\u201D 1.0", "It would break patch-4.MPQ.", {}};
  views_tests::expect_renders<ModsMessage>("mod-banners", [&] { return banners.banners(); }, {760, 220});
}

}  // namespace
