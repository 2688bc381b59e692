// The recognition banner and its details dialog in the window: their texts,
// the messages their buttons send, their place among the panels and
// dialogs, and renders of both.
#include <gtest/gtest.h>

#include "src/recognize/view.h"
#include "src/views/root.h"
#include "tests/views/support.h"

namespace {

namespace tk = toolkit;
using namespace tarnwick;
using views_tests::English;

const std::filesystem::path FOLDER = "/games/wotlk";
constexpr tk::Size WINDOW{1320, 800};

// Proposals differ only in name, source id and folders. The rest of the marker is the same for
// every one.
RecognizedAddon proposal(std::string name, std::string source, std::vector<std::string> folders) {
  return RecognizedAddon{std::move(name), core::Marker{std::move(source), "x", "https://example.invalid/x.zip"},
                         std::move(folders)};
}

// The App has one configured installation, opened as the client with a 3.3.5 enUS identity, plus
// two catalog sources, four catalog entries given only by name, and the given proposals.
App app_with(std::vector<RecognizedAddon> proposals) {
  App app;
  app.config.installations = {FOLDER};
  OpenClient open;
  open.identity.folder = FOLDER;
  open.identity.exe = FOLDER / "Wow.exe";
  open.identity.version = {3, 3, 5, 12340};
  open.identity.locale = core::Locale::enUS;
  open.scan = ScanSlot{};
  app.client = std::move(open);
  // Only "github" and "wowace" are known sources. The "curse-mirror" proposal in three() therefore
  // makes the dialog fall back to showing the raw id.
  app.catalog.sources = {{"github", "GitHub", "https://github.com"}, {"wowace", "WowAce", "https://wowace.com"}};
  for (const char* name : {"Bagnon", "Questie", "Details! Damage Meter", "Atlas Loot"}) {
    app.catalog.entries.push_back(core::Entry{.name = name});
  }
  app.recognition.proposals = std::move(proposals);
  return app;
}

// The order is Atlas Loot, Bagnon, Questie. The dialog test relies on Atlas Loot coming before
// Questie.
std::vector<RecognizedAddon> three() {
  return {proposal("Atlas Loot", "wowace", {"AtlasLoot", "AtlasLoot_Cache", "AtlasLoot_Loader", "AtlasLoot_OriginalWoW"}),
          proposal("Bagnon", "github", {"Bagnon", "Bagnon_Config"}),
          proposal("Questie", "curse-mirror", {"Questie"})};
}

// Every window simulation uses WINDOW, 1320 by 800. The long-list test checks the dialog's bounds
// against these sizes.
tk::Simulator<Message> simulate(const App& app) { return views_tests::simulate(view(app), WINDOW); }

// std::get throws if m does not hold msg::Recognize. sends checks holds_alternative first, so it
// never calls this on another alternative.
RecognizeMessage recognize_of(const Message& m) { return std::get<msg::Recognize>(m).message; }

// True only when a click produced exactly one message, and that message is a Recognize wrapper
// holding T. A click that sends nothing, or sends two messages, fails.
template <class T>
bool sends(const std::vector<Message>& messages) {
  return messages.size() == 1 && std::holds_alternative<msg::Recognize>(messages[0]) &&
         std::holds_alternative<T>(recognize_of(messages[0]));
}

using Recognition = English;

TEST_F(Recognition, TheBannerNamesOneAndCountsMore) {
  // The banner's "Details" button is used to detect whether the banner is there.
  EXPECT_FALSE(simulate(app_with({})).find_text("Details")) << "no banner without proposals";

  // With one proposal the banner names the addon. With three it gives the count instead.
  auto one = simulate(app_with({proposal("Bagnon", "github", {"Bagnon"})}));
  EXPECT_TRUE(one.find_text("Bagnon was installed without the launcher and is available here too. Recognize it, so it "
                            "shows as installed and can be updated from here?"));
  auto more = simulate(app_with(three()));
  EXPECT_TRUE(more.find_text("3 addons installed without the launcher are available here too. Recognize them, so they "
                             "show as installed and can be updated from here?"));
  EXPECT_TRUE(sends<recognize_msg::ShowDetails>(more.click("Details")));
  EXPECT_TRUE(sends<recognize_msg::Recognize>(more.click("Recognize")));
  EXPECT_TRUE(sends<recognize_msg::NotNow>(more.click("Not now")));

  // The plural forms of the other languages.
  for (const auto& [language, two] : {std::pair{"es", "2 addons instalados sin el lanzador"},
                                      std::pair{"ca", "2 addons instal·lats sense el llançador"}}) {
    views_tests::show_language(language);
    // The count is passed as 2.0. The test checks that the translated plural starts with the
    // expected words, and that a window with two proposals shows exactly that text.
    const std::string shown = message_text_with("recognize-proposal-many", {{"count", 2.0}});
    EXPECT_TRUE(shown.starts_with(two)) << shown;
    EXPECT_TRUE(simulate(app_with({proposal("A", "github", {"A"}), proposal("B", "github", {"B"})})).find_text(shown))
        << language;
  }
}

// While recognizing, the Recognize button reads "Recognizing…" and sends nothing, and so does "Not
// now". Only Details still answers.
TEST_F(Recognition, WhileRecognizingOnlyDetailsAnswers) {
  App app = app_with(three());
  app.recognition.recognizing = true;
  auto sim = simulate(app);
  EXPECT_FALSE(sim.find_text("Recognize"));
  EXPECT_TRUE(sim.click("Recognizing…").empty());
  EXPECT_TRUE(sim.click("Not now").empty());
  EXPECT_TRUE(sends<recognize_msg::ShowDetails>(sim.click("Details")));

  // The dialog is simulated on its own at 700 by 700, apart from the window.
  auto dialog = views_tests::simulate(view_recognition_dialog(app.recognition, app.catalog.sources), {700, 700});
  EXPECT_TRUE(dialog.click("Recognizing…").empty());
  EXPECT_TRUE(sends<recognize_msg::CloseDetails>(dialog.click("Close")));
}

TEST_F(Recognition, TheDialogListsEachProposalWithItsSourceAndFolders) {
  App app = app_with(three());
  app.recognition.details_open = true;
  auto dialog = views_tests::simulate(view_recognition_dialog(app.recognition, app.catalog.sources), {700, 700});
  EXPECT_TRUE(dialog.find_text("Addons to recognize"));
  EXPECT_TRUE(dialog.find_text("WowAce"));
  EXPECT_TRUE(dialog.find_text("GitHub"));
  EXPECT_TRUE(dialog.find_text("curse-mirror")) << "an unknown source shows its id";
  EXPECT_TRUE(dialog.find_text("Folders: Bagnon, Bagnon_Config"));
  const auto atlas = dialog.find_text("Atlas Loot");
  const auto questie = dialog.find_text("Questie");
  ASSERT_TRUE(atlas && questie);
  // A smaller y means higher on screen, so Atlas Loot's row is above Questie's.
  EXPECT_LT(atlas->bounds().y, questie->bounds().y) << "rows keep the proposals' order";
  EXPECT_TRUE(sends<recognize_msg::Recognize>(dialog.click("Recognize")));
  EXPECT_TRUE(sends<recognize_msg::CloseDetails>(dialog.click("Close")));
  // In the window, a press on the backdrop closes it too.
  EXPECT_TRUE(sends<recognize_msg::CloseDetails>(simulate(app).click_at({20, 780})));

  // A long list scrolls inside its box: the dialog stays inside the window.
  std::vector<RecognizedAddon> many;
  // Thirty proposals, each with one folder, make the long list for this check.
  for (int i = 0; i < 30; ++i) many.push_back(proposal(fmt::format("Addon {}", i), "github", {fmt::format("Addon{}", i)}));
  App long_list = app_with(std::move(many));
  long_list.recognition.details_open = true;
  auto window = simulate(long_list);
  const auto title = window.find_text("Addons to recognize");
  const auto close = window.find_text("Close");
  ASSERT_TRUE(title && close);
  // The title stays below the window's top edge. The bottom of Close stays above 800. The gap
  // between the two stays under 700.
  EXPECT_GT(title->bounds().y, 0);
  EXPECT_LT(close->bounds().y + close->bounds().height, WINDOW.height);
  EXPECT_LT(close->bounds().y - title->bounds().y, 700);
}

TEST_F(Recognition, TheDialogSitsUnderTheFormAndTheBannerComesFirst) {
  App app = app_with(three());
  app.recognition.details_open = true;
  // details_open is still true here, so if the dialog's title is absent, the setup form has taken
  // its place.
  app.setup = new_setup_form(true);
  EXPECT_FALSE(simulate(app).find_text("Addons to recognize")) << "the add-a-client form is above it";

  App panels = app_with(three());
  panels.notice = "Recognized 3 addons: now listed as installed.";
  panels.errors = {"Could not read the catalog: timed out"};
  auto sim = simulate(panels);
  const auto banner = sim.find_text("Details");
  const auto notice = sim.find_text("Recognized 3 addons: now listed as installed.");
  const auto toast = sim.find_text("Could not read the catalog: timed out");
  ASSERT_TRUE(banner && notice && toast);
  // The vertical order is banner, then notice, then error toast.
  EXPECT_LT(banner->bounds().y, notice->bounds().y);
  EXPECT_LT(notice->bounds().y, toast->bounds().y);
}

TEST(Renders, RecognitionBannerAndDialog) {
  // Three renders: the banner alone, the banner with its dialog open, and a single proposal while
  // recognizing.
  views_tests::expect_renders<Message>("window-recognition", [] { return view(app_with(three())); }, WINDOW);
  views_tests::expect_renders<Message>("window-recognition-dialog", [] {
    App app = app_with(three());
    app.recognition.details_open = true;
    return view(app);
  }, WINDOW);
  views_tests::expect_renders<Message>("window-recognition-running", [] {
    App app = app_with({proposal("Details! Damage Meter", "github", {"Details", "Details_DataStorage", "Details_TinyThreat"})});
    app.recognition.recognizing = true;
    return view(app);
  }, WINDOW);
}

}  // namespace
