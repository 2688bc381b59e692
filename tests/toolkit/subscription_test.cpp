// Subscriptions diffed by identity on a real runtime, and the listeners that
// turn events into messages.
#include <gtest/gtest.h>

#include "toolkit/runtime.h"
#include "toolkit/subscription.h"

using namespace toolkit;
using namespace std::chrono_literals;

namespace {

enum class Msg { Watch, Download, Focused, Unfocused, Quit, Escape, Tab1, Search };

// The tracker is optional so that TearDown can destroy it before the runtime shuts down.
struct Fixture : ::testing::Test {
  std::unique_ptr<Runtime> runtime = Runtime::start().value();
  std::shared_ptr<Mailbox> box = std::make_shared<Mailbox>();
  std::optional<SubscriptionTracker> tracker{std::in_place, *runtime, box};

  // The messages of the ticks that arrive within `time`.
  std::vector<Msg> ticks_for(std::chrono::milliseconds time) {
    std::vector<Msg> out;
    const auto end = Clock::now() + time;
    while (Clock::now() < end) {
      box->wait_for(5ms);
      for (auto& letter : box->drain()) {
        // Each letter must be a Tick; std::get throws on any other alternative.
        for (auto& m : tracker->on_tick(std::get<Tick>(letter))) out.push_back(std::move(m).take<Msg>());
      }
    }
    return out;
  }

  void TearDown() override {
    // The tracker goes first, while the runtime it was built on is still running.
    tracker.reset();
    runtime->shutdown();
  }
};

using SubscriptionTest = Fixture;

// The focus and close listeners are always there; each timer is added only when asked for.
Subscription<Msg> app_subscription(bool watching, bool downloading) {
  std::vector<Subscription<Msg>> list;
  list.push_back(window::focus_changes().map([](bool f) { return f ? Msg::Focused : Msg::Unfocused; }));
  list.push_back(window::close_requests().map([](window::CloseRequested) { return Msg::Quit; }));
  if (watching) list.push_back(time::every(30ms).map([](Instant) { return Msg::Watch; }));
  if (downloading) list.push_back(time::every(20ms).map([](Instant) { return Msg::Download; }));
  return Subscription<Msg>::batch(std::move(list));
}

}  // namespace

TEST_F(SubscriptionTest, ATimerRunsExactlyWhileItIsAskedFor) {
  tracker->update(app_subscription(true, false).into_core());
  // The key holds the 30 ms period in nanoseconds, 30,000,000; 0 means no timer runs under it.
  const auto watch_timer = tracker->timer_of("every/30000000");
  ASSERT_NE(watch_timer, 0u);
  auto got = ticks_for(200ms);
  // 200 ms at a 30 ms period should give at least two ticks.
  EXPECT_GE(got.size(), 2u);
  EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](Msg m) { return m == Msg::Watch; }));

  // Asked for again (with a new download timer beside it): the same timer keeps running.
  tracker->update(app_subscription(true, true).into_core());
  // The watch timer keeps its id, and the new download timer runs beside it.
  EXPECT_EQ(tracker->timer_of("every/30000000"), watch_timer);
  EXPECT_EQ(tracker->running_timers(), 2u);
  got = ticks_for(200ms);
  EXPECT_NE(std::find(got.begin(), got.end(), Msg::Download), got.end());

  // No longer asked for: no tick arrives any more, not even one already on its way.
  tracker->update(app_subscription(false, false).into_core());
  EXPECT_EQ(tracker->running_timers(), 0u);
  // With both timers stopped, on_tick turns no tick into a message, even one sent before the
  // update.
  EXPECT_TRUE(ticks_for(80ms).empty());

  // Asked for again later: a new timer.
  tracker->update(app_subscription(true, false).into_core());
  // A subscription asked for again after a gap gets a timer with a new id.
  EXPECT_NE(tracker->timer_of("every/30000000"), watch_timer);
}

TEST_F(SubscriptionTest, TwoTimersOfOnePeriodAreToldApartByKey) {
  auto a = time::every(20ms).map([](Instant) { return Msg::Watch; }).with_key("watch");
  auto b = time::every(20ms).map([](Instant) { return Msg::Download; }).with_key("download");
  tracker->update(Subscription<Msg>::batch_of(std::move(a), std::move(b)).into_core());
  // Keys tell apart two timers of the same period, so both run.
  EXPECT_EQ(tracker->running_timers(), 2u);
}

TEST_F(SubscriptionTest, WindowEventsBecomeMessages) {
  tracker->update(app_subscription(false, false).into_core());
  // Hands one event to the tracker as not captured by any widget and collects the messages.
  auto messages = [&](Event e) {
    std::vector<Msg> out;
    for (auto& m : tracker->on_event(e, Status::Ignored)) out.push_back(std::move(m).take<Msg>());
    return out;
  };
  EXPECT_EQ(messages(window::Event(window::Focused{})), std::vector<Msg>{Msg::Focused});
  EXPECT_EQ(messages(window::Event(window::Unfocused{})), std::vector<Msg>{Msg::Unfocused});
  EXPECT_EQ(messages(window::Event(window::CloseRequested{})), std::vector<Msg>{Msg::Quit});
  // No listener here turns a resize into a message.
  EXPECT_TRUE(messages(window::Event(window::Resized{{10, 10}})).empty());
}

TEST_F(SubscriptionTest, KeyPressesNoWidgetCapturedReachTheShortcuts) {
  auto shortcuts = keyboard::on_key_press([](const keyboard::Key& key, keyboard::Modifiers mods) -> std::optional<Msg> {
    if (key.is(keyboard::Named::Escape)) return Msg::Escape;
    if (mods.control() && key.is("1")) return Msg::Tab1;
    if (mods.control() && key.is("f")) return Msg::Search;
    return std::nullopt;
  });
  tracker->update(std::move(shortcuts).into_core());
  auto press = [&](keyboard::Key key, std::uint8_t mods, Status status) {
    keyboard::KeyPressed p;
    p.key = std::move(key);
    p.modifiers.bits = mods;
    std::vector<Msg> out;
    for (auto& m : tracker->on_event(keyboard::Event(p), status)) out.push_back(std::move(m).take<Msg>());
    return out;
  };
  using K = keyboard::Key;
  using M = keyboard::Modifiers;
  // Only Control is checked, so Control with Shift and "1" still gives Tab1.
  EXPECT_EQ(press(K::character("1"), M::CTRL | M::SHIFT, Status::Ignored), std::vector<Msg>{Msg::Tab1});
  EXPECT_TRUE(press(K::character("1"), 0, Status::Ignored).empty());
  // The test expects "F" not to match "f", so Control with capital F gives nothing.
  EXPECT_TRUE(press(K::character("F"), M::CTRL, Status::Ignored).empty());
  // Escape matches with any modifiers.
  EXPECT_EQ(press(K::named(keyboard::Named::Escape), M::CTRL, Status::Ignored), std::vector<Msg>{Msg::Escape});
  // A focused widget that took the key keeps it.
  EXPECT_TRUE(press(K::character("f"), M::CTRL, Status::Captured).empty());
  // Releases are not presses.
  EXPECT_TRUE(tracker->on_event(keyboard::Event(keyboard::KeyReleased{K::named(keyboard::Named::Escape)}), Status::Ignored).empty());
}
