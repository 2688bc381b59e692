// The subscription: the key table through the toolkit's key listener, the
// window's events, and the two timers with their identities.
#include <gtest/gtest.h>

#include "src/app/subscription.h"
#include "tests/app/app_harness.h"

using namespace app_tests;
namespace kb = toolkit::keyboard;
using M = kb::Modifiers;

namespace {

// Adds to the harness a subscription tracker on the same runtime and mailbox. The destructor
// clears the tracker so that no timer outlives the test.
struct Listening : Harness {
  toolkit::SubscriptionTracker tracker{*runtime, box};
  ~Listening() { tracker.clear(); }
  // Recomputes the subscription from the current app state and hands it to the tracker. Tests call
  // this after each change to the state, since the tracker sees nothing otherwise.
  void listen() { tracker.update(subscription(app).into_core()); }
  // Feeds one toolkit event through the tracker and converts each resulting core message back into
  // a Message. Status defaults to Ignored, meaning no widget took the event.
  std::vector<Message> events(const toolkit::Event& e, toolkit::Status status = toolkit::Status::Ignored) {
    std::vector<Message> out;
    for (auto& m : tracker.on_event(e, status)) out.push_back(std::move(m).take<Message>());
    return out;
  }
  // Builds a key press with the given raw modifier bits and routes it through events.
  std::vector<Message> press(kb::Key key, std::uint8_t mods, toolkit::Status status = toolkit::Status::Ignored) {
    kb::KeyPressed p;
    p.key = std::move(key);
    p.modifiers.bits = mods;
    return events(kb::Event(p), status);
  }
};

}  // namespace

// A row with no message expects the press to produce nothing. An added Shift still selects a tab,
// and Ctrl+Alt+F focuses the search. Uppercase letters with Ctrl match nothing, nor do digits or q
// without Ctrl, nor Ctrl+F4.
TEST(AppSubscription, TheShortcutsFollowTheKeyTable) {
  Listening l;
  l.listen();
  using K = kb::Key;
  struct Case {
    K key;
    std::uint8_t mods;
    std::optional<std::size_t> message;
  };
  // Compares only which alternative the Message holds, so the tab that SelectTab carries is
  // checked separately in the loop below.
  auto index = [](Message m) { return m.index(); };
  const std::vector<Case> cases = {
      {K::character("1"), M::CTRL, index(msg::SelectTab{})},
      {K::character("1"), M::CTRL | M::SHIFT, index(msg::SelectTab{})},
      {K::character("3"), 0, std::nullopt},
      {K::character("f"), M::CTRL | M::ALT, index(msg::FocusSearch{})},
      {K::character("q"), M::CTRL, index(msg::QuitRequested{})},
      {K::character("F"), M::CTRL, std::nullopt},  // Caps Lock on
      {K::character("Q"), M::CTRL, std::nullopt},
      {K::character("q"), 0, std::nullopt},
      {K::named(kb::Named::Escape), M::CTRL, index(msg::Escape{})},
      {K::named(kb::Named::F5), M::SHIFT, index(msg::Refresh{})},
      {K::named(kb::Named::F4), M::CTRL, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = l.press(c.key, c.mods);
    if (!c.message) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    // A matched key must give exactly one message, never several.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].index(), *c.message);
  }
  // Each digit picks its tab.
  const std::vector<std::pair<std::string, Tab>> tabs = {
      {"1", Tab::Addons}, {"2", Tab::Mods}, {"3", Tab::Clients}, {"4", Tab::Settings}};
  // Ctrl with each digit from 1 to 4 selects the tab of that position.
  for (const auto& [digit, tab] : tabs) {
    auto got = l.press(K::character(digit), M::CTRL);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::get<msg::SelectTab>(got[0]).tab, tab);
  }
  // A key a focused widget took stays there.
  EXPECT_TRUE(l.press(K::character("q"), M::CTRL, toolkit::Status::Captured).empty());
}

TEST(AppSubscription, TheWindowsCloseRequestAndFocusBecomeMessages) {
  Listening l;
  l.listen();
  // Closing the window goes through the same QuitRequested message as Ctrl+Q, so it is subject to
  // the same question while work is under way.
  auto close = l.events(toolkit::window::Event(toolkit::window::CloseRequested{}));
  ASSERT_EQ(close.size(), 1u);
  EXPECT_TRUE(holds<msg::QuitRequested>(close[0]));
  auto focus = l.events(toolkit::window::Event(toolkit::window::Unfocused{}));
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_FALSE(std::get<msg::WindowFocused>(focus[0]).focused);
}

// The game-watch timer runs while any game is recorded. The download timer runs only while the
// download is in a working phase. Neither runs in an empty state.
TEST(AppSubscription, TheTimersRunExactlyWhileTheirConditionsHold) {
  Listening l;
  l.listen();
  EXPECT_EQ(l.tracker.running_timers(), 0u);

  l.app.games["/games/a"] = GameRun{};
  l.listen();
  // A zero id would mean the tracker holds no timer under that key.
  const auto watch = l.tracker.timer_of(std::string(GAME_WATCH_TIMER) + "/every/1000000000");
  EXPECT_NE(watch, 0u);
  EXPECT_EQ(l.tracker.running_timers(), 1u);

  // A download waiting for the user's choice gets no tick; one downloading does.
  ClientDownload record;
  record.phase = phase::Ready{};
  l.app.download.download = record;
  l.listen();
  // Ready is a waiting phase, so only the game-watch timer runs.
  EXPECT_EQ(l.tracker.running_timers(), 1u);
  // Each phase is paired with whether it should add the download timer. The waiting or finished
  // phases (Finding, Checked, Intact, Damaged, Failed) do not.
  const std::vector<std::pair<DownloadPhase, bool>> phases = {
      {phase::Finding{}, false},     {phase::GettingExe{}, true},  {phase::Comparing{}, true},
      {phase::CheckingMods{}, true}, {phase::Checked{}, false},    {phase::Intact{}, false},
      {phase::Damaged{}, false},     {phase::Downloading{}, true}, {phase::Putting{}, true},
      {phase::Failed{}, false},
  };
  for (const auto& [p, ticks] : phases) {
    l.app.download.download->phase = p;
    l.listen();
    // The phase's variant index is printed on failure to tell the cases apart.
    EXPECT_EQ(l.tracker.running_timers(), ticks ? 2u : 1u) << p.index();
    // The watch timer keeps its identity through every update.
    EXPECT_EQ(l.tracker.timer_of(std::string(GAME_WATCH_TIMER) + "/every/1000000000"), watch);
  }
  l.app.download.download->phase = phase::Downloading{};
  l.listen();
  const auto ticking = l.tracker.timer_of(std::string(DOWNLOAD_TIMER) + "/every/500000000");
  EXPECT_NE(ticking, 0u);
  l.app.download.download->phase = phase::Putting{};
  l.listen();
  // Moving between two working phases keeps the same download timer rather than starting a new
  // one.
  EXPECT_EQ(l.tracker.timer_of(std::string(DOWNLOAD_TIMER) + "/every/500000000"), ticking);

  // With no game and no download, both timers stop.
  l.app.games.clear();
  l.app.download.download.reset();
  l.listen();
  EXPECT_EQ(l.tracker.running_timers(), 0u);
}
