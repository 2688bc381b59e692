#pragma once
// Tasks: effects as values. An update returns a task; the runner starts its
// jobs on the runtime and carries out its widget and window operations. Every
// message a job produces comes back to the GUI thread through the mailbox.
//
// Only the message plumbing is templated: `Task<M>` is a typed handle over
// `TaskCore`, whose actions the non-template runner executes.
#include <atomic>
#include <concepts>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/any_message.h"
#include "toolkit/operation.h"
#include "toolkit/runtime.h"
#include "toolkit/window.h"

namespace toolkit {

// Where a started job sends its messages: from any thread, any number of times.
class Sender {
 public:
  using Deliver = std::function<void(AnyMessage)>;

  Sender() = default;
  explicit Sender(std::shared_ptr<const Deliver> deliver) : deliver_(std::move(deliver)) {}

  void send(AnyMessage message) const {
    if (deliver_) (*deliver_)(std::move(message));
  }

 private:
  std::shared_ptr<const Deliver> deliver_;
};

using MessageMap = std::shared_ptr<const std::function<AnyMessage(AnyMessage)>>;

// A sender that maps every message with `map` before handing it to `out`.
Sender map_sender(Sender out, MessageMap map);

struct TaskCore {
  // Called on the GUI thread when the runner starts the task; hands work to
  // the runtime, which sends its messages through the sender.
  using Start = std::move_only_function<void(Runtime&, Sender)>;
  struct Run {
    Start start;
  };
  // A message ready at once.
  struct Emit {
    AnyMessage message;
  };
  using Action = std::variant<Run, Emit, widget::Operation, window::Action>;

  std::vector<Action> actions;
};

TaskCore map_task(TaskCore task, MessageMap map);

// What a job ends with: its value, or the text of what went wrong.
template <class T>
using Outcome = std::expected<T, std::string>;

namespace detail {

template <class R>
struct OutcomeOf {
  using type = Outcome<R>;
};
template <class T>
struct OutcomeOf<std::expected<T, std::string>> {
  using type = Outcome<T>;
};

// Runs `work` and gives its outcome; a job that returns an outcome itself is
// taken as it is.
template <class Work>
auto run_for_outcome(Work& work) -> typename OutcomeOf<std::invoke_result_t<Work&>>::type {
  using R = std::invoke_result_t<Work&>;
  if constexpr (std::is_void_v<R>) {
    work();
    return {};
  } else {
    return work();
  }
}

}  // namespace detail

// Typed sender for streams.
template <class M>
class Emitter {
 public:
  explicit Emitter(Sender sender) : sender_(std::move(sender)) {}
  void operator()(M message) const { sender_.send(AnyMessage(std::move(message))); }

 private:
  Sender sender_;
};

// Completes an async job once, from any thread. When the last copy is dropped
// without a result, the job counts as cancelled.
template <class T>
class Promise {
 public:
  using Wrap = std::move_only_function<AnyMessage(Outcome<T>)>;

  Promise(std::uint64_t id, Sender out, Wrap wrap) : state_(std::make_shared<State>(id, std::move(out), std::move(wrap))) {}

  template <class... Args>
  void set_value(Args&&... args) const {
    state_->finish(Outcome<T>(std::in_place, std::forward<Args>(args)...));
  }
  void set_error(std::string text) const { state_->finish(Outcome<T>(std::unexpect, std::move(text))); }
  void set_outcome(Outcome<T> outcome) const { state_->finish(std::move(outcome)); }
  std::uint64_t id() const { return state_->id; }

 private:
  struct State {
    State(std::uint64_t id, Sender out, Wrap wrap) : id(id), out(std::move(out)), wrap(std::move(wrap)) {}
    ~State() {
      if (!done.exchange(true)) out.send(wrap(Outcome<T>(std::unexpect, job_cancelled_text(id))));
    }
    void finish(Outcome<T> outcome) {
      if (!done.exchange(true)) out.send(wrap(std::move(outcome)));
    }
    std::uint64_t id;
    Sender out;
    Wrap wrap;
    std::atomic<bool> done{false};
  };
  std::shared_ptr<State> state_;
};

// A task that produces no messages: widget and window operations.
struct Effect {
  TaskCore core;
};

template <class M>
class Task {
 public:
  using Message = M;

  Task() = default;
  explicit Task(TaskCore core) : core_(std::move(core)) {}
  Task(Effect effect) : core_(std::move(effect.core)) {}

  static Task none() { return Task(); }

  // A task that gives `message` at once.
  static Task done(M message) {
    TaskCore core;
    core.actions.emplace_back(TaskCore::Emit{AnyMessage(std::move(message))});
    return Task(std::move(core));
  }

  static Task batch(std::vector<Task> tasks) {
    TaskCore core;
    for (auto& t : tasks) {
      for (auto& a : t.core_.actions) core.actions.push_back(std::move(a));
    }
    return Task(std::move(core));
  }

  template <class... Tasks>
  static Task batch_of(Tasks&&... tasks) {
    std::vector<Task> list;
    (list.push_back(Task(std::forward<Tasks>(tasks))), ...);
    return batch(std::move(list));
  }

  // Runs `work` on the blocking pool. `wrap` turns its outcome into a message:
  // the value, or the failure text when it throws or never runs. A job that
  // returns an `Outcome` itself keeps its own failure texts.
  template <class Work, class Wrap>
  static Task blocking(Work work, Wrap wrap) {
    using O = typename detail::OutcomeOf<std::invoke_result_t<Work&>>::type;
    TaskCore core;
    core.actions.emplace_back(TaskCore::Run{[work = std::move(work), wrap = std::move(wrap)](Runtime& rt, Sender out) mutable {
      auto shared_wrap = std::make_shared<Wrap>(std::move(wrap));
      const auto id = rt.next_job_id();
      rt.spawn_blocking(
          id,
          [work = std::move(work), shared_wrap, out]() mutable {
            O outcome = detail::run_for_outcome(work);
            out.send(AnyMessage(M((*shared_wrap)(std::move(outcome)))));
          },
          [shared_wrap, out](std::string text) { out.send(AnyMessage(M((*shared_wrap)(O(std::unexpect, std::move(text)))))); });
    }});
    return Task(std::move(core));
  }

  // Starts an async job on a worker thread of the runtime: `start` gets the
  // io_context and a `Promise<T>` to complete, now or later. `wrap` turns the
  // outcome into a message; a throwing start or a dropped promise fails.
  template <class T, class Start, class Wrap>
  static Task future(Start start, Wrap wrap) {
    TaskCore core;
    core.actions.emplace_back(TaskCore::Run{[start = std::move(start), wrap = std::move(wrap)](Runtime& rt, Sender out) mutable {
      const auto id = rt.next_job_id();
      Promise<T> promise(id, out, [wrap = std::move(wrap)](Outcome<T> o) { return AnyMessage(M(wrap(std::move(o)))); });
      rt.spawn(
          id, [start = std::move(start), promise, &rt]() mutable { start(rt.context(), promise); },
          [promise](std::string text) { promise.set_error(std::move(text)); });
    }});
    return Task(std::move(core));
  }

  // Runs `producer` on the blocking pool; it sends any number of messages
  // through the emitter (progress, then the result). When it throws, `on_error`
  // turns the failure text into a last message.
  template <class Producer, class OnError>
  static Task stream(Producer producer, OnError on_error) {
    TaskCore core;
    core.actions.emplace_back(TaskCore::Run{[producer = std::move(producer), on_error = std::move(on_error)](Runtime& rt, Sender out) mutable {
      const auto id = rt.next_job_id();
      rt.spawn_blocking(
          id, [producer = std::move(producer), out]() mutable { producer(Emitter<M>(out)); },
          [on_error = std::move(on_error), out](std::string text) mutable { out.send(AnyMessage(M(on_error(std::move(text))))); });
    }});
    return Task(std::move(core));
  }

  // The same, for a producer whose failures are only logged.
  template <class Producer>
  static Task stream(Producer producer) {
    TaskCore core;
    core.actions.emplace_back(TaskCore::Run{[producer = std::move(producer)](Runtime& rt, Sender out) mutable {
      const auto id = rt.next_job_id();
      rt.spawn_blocking(
          id, [producer = std::move(producer), out]() mutable { producer(Emitter<M>(out)); }, log_stream_failure);
    }});
    return Task(std::move(core));
  }

  // Runs `start` on a worker thread with the io_context and an emitter, for
  // work that goes on asynchronously (timers, sockets) and sends as it goes.
  template <class Start>
  static Task run(Start start) {
    TaskCore core;
    core.actions.emplace_back(TaskCore::Run{[start = std::move(start)](Runtime& rt, Sender out) mutable {
      const auto id = rt.next_job_id();
      rt.spawn(
          id, [start = std::move(start), out, &rt]() mutable { start(rt.context(), Emitter<M>(out)); },
          log_stream_failure);
    }});
    return Task(std::move(core));
  }

  // Turns every message into another; operations pass through unchanged.
  template <class F>
  auto map(F f) && -> Task<std::invoke_result_t<F&, M>> {
    using B = std::invoke_result_t<F&, M>;
    auto fn = std::make_shared<const std::function<AnyMessage(AnyMessage)>>(
        [f = std::move(f)](AnyMessage m) mutable { return AnyMessage(B(f(std::move(m).template take<M>()))); });
    return Task<B>(map_task(std::move(core_), std::move(fn)));
  }

  bool is_none() const { return core_.actions.empty(); }
  std::size_t action_count() const { return core_.actions.size(); }
  TaskCore into_core() && { return std::move(core_); }

 private:
  static void log_stream_failure(std::string text);
  TaskCore core_;
};

void log_task_failure(const std::string& text);

template <class M>
void Task<M>::log_stream_failure(std::string text) {
  log_task_failure(text);
}

namespace widget {

struct TaskCoreHolder {
  TaskCore core;
};

// Walks the widget tree with `op` (an `Operator` of the application's own),
// then runs the task `then(op)` gives: a message made of what the operator
// found, a scroll, or nothing.
template <class O, class F>
  requires std::derived_from<O, Operator>
auto operate(O op, F then) -> std::invoke_result_t<F&, O&> {
  using T = std::invoke_result_t<F&, O&>;
  auto shared = std::make_shared<O>(std::move(op));
  auto next = std::make_shared<std::function<std::shared_ptr<TaskCoreHolder>()>>(
      [shared, then = std::make_shared<F>(std::move(then))]() {
        return std::make_shared<TaskCoreHolder>(TaskCoreHolder{T((*then)(*shared)).into_core()});
      });
  TaskCore core;
  core.actions.emplace_back(Operation(Custom{shared, std::move(next)}));
  return T(std::move(core));
}

// Gives the keyboard focus to the widget with `id` and takes it from every other.
Effect focus(Id id);
Effect unfocus();
Effect scroll_to(Id id, AbsoluteOffset offset);
Effect snap_to(Id id, RelativeOffset offset);
}  // namespace widget

namespace window {
Effect minimize(bool minimized = true);
// Closes the window; closing the main window ends the event loop.
Effect close();
Effect resize(Size size);

template <class F>
auto fetch_size(F f) -> Task<std::invoke_result_t<F&, Size>> {
  using M = std::invoke_result_t<F&, Size>;
  TaskCore core;
  core.actions.emplace_back(window::Action(FetchSize{[f = std::move(f)](Size s) mutable { return AnyMessage(M(f(s))); }}));
  return Task<M>(std::move(core));
}

template <class F>
auto fetch_position(F f) -> Task<std::invoke_result_t<F&, std::optional<Point>>> {
  using M = std::invoke_result_t<F&, std::optional<Point>>;
  TaskCore core;
  core.actions.emplace_back(
      window::Action(FetchPosition{[f = std::move(f)](std::optional<Point> p) mutable { return AnyMessage(M(f(p))); }}));
  return Task<M>(std::move(core));
}

template <class F>
auto fetch_scale_factor(F f) -> Task<std::invoke_result_t<F&, float>> {
  using M = std::invoke_result_t<F&, float>;
  TaskCore core;
  core.actions.emplace_back(
      window::Action(FetchScaleFactor{[f = std::move(f)](float s) mutable { return AnyMessage(M(f(s))); }}));
  return Task<M>(std::move(core));
}
}  // namespace window

}  // namespace toolkit
