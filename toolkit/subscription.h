#pragma once
// Subscriptions: the outside events and timers an application listens to, as
// values. The runner asks for them after every update and compares them with
// the running ones by identity: a timer whose identity stays keeps running
// (and keeps its rhythm), one that is gone stops, a new one starts.
//
// All user code of a subscription runs on the GUI thread: a timer's thread
// only posts a tick, which the runner turns into a message with the recipe
// current at that moment.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/any_message.h"
#include "toolkit/event.h"
#include "toolkit/mailbox.h"

namespace toolkit {

class Runtime;

struct Recipe {
  // What makes two recipes the same listener from one update to the next.
  std::string identity;
  // Set for timers: the time between ticks.
  std::optional<std::chrono::nanoseconds> period;
  std::function<std::optional<AnyMessage>(Instant)> on_tick;
  std::function<std::optional<AnyMessage>(const Event&, Status)> on_event;
};

struct SubscriptionCore {
  std::vector<Recipe> recipes;
};

SubscriptionCore map_subscription(SubscriptionCore core,
                                  std::shared_ptr<const std::function<AnyMessage(AnyMessage)>> map);

template <class M>
class Subscription {
 public:
  using Message = M;

  Subscription() = default;
  explicit Subscription(SubscriptionCore core) : core_(std::move(core)) {}

  static Subscription none() { return {}; }
  static Subscription batch(std::vector<Subscription> list) {
    SubscriptionCore core;
    for (auto& s : list) {
      for (auto& r : s.core_.recipes) core.recipes.push_back(std::move(r));
    }
    return Subscription(std::move(core));
  }
  template <class... S>
  static Subscription batch_of(S... subs) {
    std::vector<Subscription> list;
    (list.push_back(std::move(subs)), ...);
    return batch(std::move(list));
  }

  template <class F>
  auto map(F f) && -> Subscription<std::invoke_result_t<F&, M>> {
    using B = std::invoke_result_t<F&, M>;
    auto fn = std::make_shared<const std::function<AnyMessage(AnyMessage)>>(
        [f = std::move(f)](AnyMessage m) { return AnyMessage(B(f(std::move(m).template take<M>()))); });
    return Subscription<B>(map_subscription(std::move(core_), std::move(fn)));
  }

  // Another identity for the same recipes, to tell apart two subscriptions
  // that would otherwise be the same (two timers of the same period).
  Subscription with_key(const std::string& key) && {
    for (auto& r : core_.recipes) r.identity = key + "/" + r.identity;
    return std::move(*this);
  }

  const SubscriptionCore& core() const { return core_; }
  SubscriptionCore into_core() && { return std::move(core_); }

 private:
  SubscriptionCore core_;
};

namespace time {
// A tick every `period`, the first one period after the timer starts.
Subscription<Instant> every(std::chrono::nanoseconds period);
}  // namespace time

namespace event {
// Every event, with whether a widget captured it; `f` picks the ones that matter.
template <class F>
auto listen_with(F f) -> Subscription<typename std::invoke_result_t<F&, const Event&, Status>::value_type> {
  using M = typename std::invoke_result_t<F&, const Event&, Status>::value_type;
  SubscriptionCore core;
  core.recipes.push_back(Recipe{"event", std::nullopt, nullptr,
                                [f = std::move(f)](const Event& e, Status s) mutable -> std::optional<AnyMessage> {
                                  if (auto m = f(e, s)) return AnyMessage(M(std::move(*m)));
                                  return std::nullopt;
                                }});
  return Subscription<M>(std::move(core));
}
}  // namespace event

namespace keyboard {
// Key presses that no widget captured; `f` gets the logical key and the
// modifiers and picks the ones that matter.
template <class F>
auto on_key_press(F f) -> Subscription<typename std::invoke_result_t<F&, const Key&, Modifiers>::value_type> {
  using M = typename std::invoke_result_t<F&, const Key&, Modifiers>::value_type;
  SubscriptionCore core;
  core.recipes.push_back(Recipe{"keyboard/press", std::nullopt, nullptr,
                                [f = std::move(f)](const toolkit::Event& e, Status s) mutable -> std::optional<AnyMessage> {
                                  if (s == Status::Captured) return std::nullopt;
                                  const auto* k = std::get_if<toolkit::keyboard::Event>(&e);
                                  const auto* press = k ? std::get_if<KeyPressed>(k) : nullptr;
                                  if (!press) return std::nullopt;
                                  if (auto m = f(press->key, press->modifiers)) return AnyMessage(M(std::move(*m)));
                                  return std::nullopt;
                                }});
  return Subscription<M>(std::move(core));
}
}  // namespace keyboard

namespace window {
// Every window event.
Subscription<Event> events();
// The close button and other requests to close the window.
Subscription<CloseRequested> close_requests();
// True when the window gains the keyboard focus, false when it loses it.
Subscription<bool> focus_changes();
}  // namespace window

// Runs the timers of the current subscription on the runtime and hands events
// and ticks to the current recipes. Lives on the GUI thread.
class SubscriptionTracker {
 public:
  SubscriptionTracker(Runtime& runtime, std::shared_ptr<Mailbox> mailbox);
  ~SubscriptionTracker();
  SubscriptionTracker(const SubscriptionTracker&) = delete;
  SubscriptionTracker& operator=(const SubscriptionTracker&) = delete;

  // Takes the new subscription: starts the timers it adds, stops those it
  // drops, and leaves the others running.
  void update(SubscriptionCore core);
  std::vector<AnyMessage> on_event(const Event& event, Status status) const;
  std::vector<AnyMessage> on_tick(const Tick& tick) const;
  // Stops every timer.
  void clear();

  std::size_t running_timers() const { return timers_.size(); }
  // The runner's number of the timer with this identity, 0 when none runs.
  std::uint64_t timer_of(const std::string& identity) const;

 private:
  struct Timer;
  Runtime& runtime_;
  std::shared_ptr<Mailbox> mailbox_;
  SubscriptionCore current_;
  std::map<std::string, std::shared_ptr<Timer>> timers_;
  std::uint64_t next_timer_ = 0;
};

}  // namespace toolkit
