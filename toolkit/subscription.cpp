/*
 * Builds subscription recipes and keeps their timers running. A recipe has an identity, an
 * optional period with a tick callback, and an optional event callback. map_subscription wraps
 * both callbacks so that their messages pass through one shared map function.
 * SubscriptionTracker::update compares recipe identities with the running timers: it stops the
 * timers no longer wanted and starts new ones, each on its own strand, and each posts a Tick to
 * the mailbox. on_tick finds the identity that belongs to a tick's timer id and asks the matching
 * recipes, while on_event asks every recipe in the current set.
 */
#include "toolkit/subscription.h"

#include <fmt/format.h>

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <set>

#include "toolkit/runtime.h"

namespace toolkit {

// Callbacks that are null stay null, so the tracker still skips them. All the wrapped lambdas
// share one map through the pointer.
SubscriptionCore map_subscription(SubscriptionCore core,
                                  std::shared_ptr<const std::function<AnyMessage(AnyMessage)>> map) {
  for (auto& r : core.recipes) {
    if (r.on_tick) {
      r.on_tick = [inner = std::move(r.on_tick), map](Instant at) -> std::optional<AnyMessage> {
        // A callback that yields no message still yields none after wrapping, so map only ever
        // sees real messages.
        if (auto m = inner(at)) return (*map)(std::move(*m));
        return std::nullopt;
      };
    }
    if (r.on_event) {
      r.on_event = [inner = std::move(r.on_event), map](const Event& e, Status s) -> std::optional<AnyMessage> {
        if (auto m = inner(e, s)) return (*map)(std::move(*m));
        return std::nullopt;
      };
    }
  }
  return core;
}

namespace time {

Subscription<Instant> every(std::chrono::nanoseconds period) {
  SubscriptionCore core;
  // The identity carries the period's nanosecond count, so every(1s) becomes "every/1000000000".
  // Two calls with the same period share one timer, and different periods get separate timers.
  core.recipes.push_back(Recipe{fmt::format("every/{}", period.count()), period,
                                [](Instant at) -> std::optional<AnyMessage> { return AnyMessage(at); }, nullptr});
  return Subscription<Instant>(std::move(core));
}

}  // namespace time

namespace window {

namespace {
// The recipe has no period, so the tracker starts no timer for it. Events that are not window
// events, or that f rejects, yield nothing.
template <class M, class F>
Subscription<M> window_listener(std::string identity, F f) {
  SubscriptionCore core;
  core.recipes.push_back(Recipe{std::move(identity), std::nullopt, nullptr,
                                [f = std::move(f)](const toolkit::Event& e, Status) -> std::optional<AnyMessage> {
                                  const auto* w = std::get_if<window::Event>(&e);
                                  if (!w) return std::nullopt;
                                  std::optional<M> m = f(*w);
                                  if (!m) return std::nullopt;
                                  return AnyMessage(std::move(*m));
                                }});
  return Subscription<M>(std::move(core));
}
}  // namespace

Subscription<Event> events() {
  return window_listener<Event>("window/events", [](const Event& e) { return std::optional<Event>(e); });
}

Subscription<CloseRequested> close_requests() {
  return window_listener<CloseRequested>("window/close-requests", [](const Event& e) -> std::optional<CloseRequested> {
    if (std::holds_alternative<CloseRequested>(e)) return CloseRequested{};
    return std::nullopt;
  });
}

Subscription<bool> focus_changes() {
  return window_listener<bool>("window/focus", [](const Event& e) -> std::optional<bool> {
    if (std::holds_alternative<Focused>(e)) return true;
    if (std::holds_alternative<Unfocused>(e)) return false;
    return std::nullopt;
  });
}

}  // namespace window

// ---- Tracker ----

// A running timer. It lives on its own strand; the GUI thread only sets the
// stop flag and posts the cancellation there.
struct SubscriptionTracker::Timer : std::enable_shared_from_this<Timer> {
  // The timer is bound to the strand, so its waits and completion handlers run there one at a
  // time.
  Timer(asio::io_context& io, std::uint64_t id, std::chrono::nanoseconds period, std::weak_ptr<Mailbox> mailbox)
      : strand(asio::make_strand(io)), timer(strand), id(id), period(period), mailbox(std::move(mailbox)) {}

  void start() {
    // Must be called once the Timer is owned by a shared_ptr, because shared_from_this needs one.
    // The first deadline is set on the strand, so next is only touched there.
    asio::post(strand, [self = shared_from_this()] {
      self->next = Clock::now() + self->period;
      self->arm();
    });
  }

  void arm() {
    timer.expires_at(next);
    timer.async_wait([self = shared_from_this()](const std::error_code& ec) {
      // Checking the flag means a wait that ends after stop was called, but before the posted
      // cancel runs, posts nothing.
      if (ec || self->stopped) return;
      const Instant now = Clock::now();
      // The mailbox is held weakly so a timer never keeps it alive. Once the mailbox is gone, the
      // tick is dropped.
      if (auto box = self->mailbox.lock()) box->post(Tick{self->id, now});
      self->next += self->period;
      // After a long stall, start the rhythm again rather than firing a burst.
      if (self->next < now) self->next = now + self->period;
      self->arm();
    });
  }

  void stop() {
    stopped = true;
    // The lambda holds self, so the Timer lives on after it leaves timers_ until the cancel has
    // run.
    asio::post(strand, [self = shared_from_this()] { self->timer.cancel(); });
  }

  asio::strand<asio::io_context::executor_type> strand;
  asio::steady_timer timer;
  std::uint64_t id;
  std::chrono::nanoseconds period;
  Instant next;
  std::weak_ptr<Mailbox> mailbox;
  std::atomic<bool> stopped{false};
};

SubscriptionTracker::SubscriptionTracker(Runtime& runtime, std::shared_ptr<Mailbox> mailbox)
    : runtime_(runtime), mailbox_(std::move(mailbox)) {}

SubscriptionTracker::~SubscriptionTracker() { clear(); }

void SubscriptionTracker::clear() {
  for (auto& [_, t] : timers_) t->stop();
  timers_.clear();
  current_ = {};
}

void SubscriptionTracker::update(SubscriptionCore core) {
  std::set<std::string> wanted;
  for (const auto& r : core.recipes) {
    // Only a positive period needs a timer; a zero or negative period counts as none.
    if (r.period && r.period->count() > 0) wanted.insert(r.identity);
  }
  for (auto it = timers_.begin(); it != timers_.end();) {
    // A timer whose identity is still wanted keeps running and keeps its phase, even if its
    // recipe's period has changed.
    if (!wanted.contains(it->first)) {
      it->second->stop();
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& r : core.recipes) {
    if (!r.period || r.period->count() <= 0 || timers_.contains(r.identity)) continue;
    // The id is pre-incremented, so a timer started again under an old identity gets a new id. A
    // late Tick from the stopped timer then matches nothing.
    auto timer = std::make_shared<Timer>(runtime_.context(), ++next_timer_, *r.period, mailbox_);
    timer->start();
    timers_.emplace(r.identity, std::move(timer));
  }
  // The new recipes are stored after the timers are reconciled, so on_event and on_tick use the
  // new callbacks.
  current_ = std::move(core);
}

std::vector<AnyMessage> SubscriptionTracker::on_event(const Event& event, Status status) const {
  std::vector<AnyMessage> out;
  for (const auto& r : current_.recipes) {
    if (!r.on_event) continue;
    // Every recipe that yields a message adds it, and the messages keep the order of the recipes.
    if (auto m = r.on_event(event, status)) out.push_back(std::move(*m));
  }
  return out;
}

std::vector<AnyMessage> SubscriptionTracker::on_tick(const Tick& tick) const {
  std::vector<AnyMessage> out;
  const std::string* identity = nullptr;
  // The scan is linear over all timers and matches on id, because timers_ is keyed by identity.
  for (const auto& [id, t] : timers_) {
    if (t->id == tick.timer) identity = &id;
  }
  if (!identity) return out;  // stopped since
  for (const auto& r : current_.recipes) {
    // Several recipes can share one identity and so one timer, and each of them is asked.
    if (!r.on_tick || r.identity != *identity) continue;
    if (auto m = r.on_tick(tick.at)) out.push_back(std::move(*m));
  }
  return out;
}

std::uint64_t SubscriptionTracker::timer_of(const std::string& identity) const {
  auto it = timers_.find(identity);
  // 0 means that no timer runs under that identity.
  return it == timers_.end() ? 0 : it->second->id;
}

}  // namespace toolkit
