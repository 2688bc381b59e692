/*
 * Builds the non-template parts of tasks: rewriting a task's messages through a shared map,
 * logging failed streams, and wrapping single widget and window operations into effects. map_task
 * walks the actions once and keeps their order. Ready messages are mapped at once, and jobs get a
 * sender that maps on delivery. Window queries and the follow-up of a custom walk get their
 * answers mapped later, and other operations are copied through untouched.
 */
#include "toolkit/task.h"

#include "platform/log.h"

namespace toolkit {

// Each delivery runs the map first, on whatever thread sends, then forwards the result to out.
Sender map_sender(Sender out, MessageMap map) {
  auto deliver = std::make_shared<const Sender::Deliver>(
      [out = std::move(out), map = std::move(map)](AnyMessage m) { out.send((*map)(std::move(m))); });
  return Sender(std::move(deliver));
}

TaskCore map_task(TaskCore task, MessageMap map) {
  TaskCore mapped;
  mapped.actions.reserve(task.actions.size());
  for (auto& action : task.actions) {
    if (auto* run = std::get_if<TaskCore::Run>(&action)) {
      // The map shared_ptr is copied into each wrapper, so all jobs of one task share one
      // function; mapping twice nests senders, so the earlier map runs first.
      mapped.actions.emplace_back(TaskCore::Run{[start = std::move(run->start), map](Runtime& rt, Sender out) mutable {
        start(rt, map_sender(std::move(out), map));
      }});
    } else if (auto* emit = std::get_if<TaskCore::Emit>(&action)) {
      mapped.actions.emplace_back(TaskCore::Emit{(*map)(std::move(emit->message))});
    } else if (auto* w = std::get_if<window::Action>(&action)) {
      // Queries answer with a message, which is mapped like any other.
      std::visit(
          [&](auto& a) {
            using A = std::decay_t<decltype(a)>;
            // Only window actions that have a reply member are changed; the others pass through as
            // they are.
            if constexpr (requires { a.reply; }) {
              a.reply = [reply = std::move(a.reply), map](auto value) { return (*map)(reply(value)); };
            }
            (void)sizeof(A);
          },
          *w);
      mapped.actions.push_back(std::move(action));
    } else if (auto* custom = std::get_if<widget::Custom>(&std::get<widget::Operation>(action))) {
      // What follows a measuring walk sends messages of its own.
      auto then = custom->then;
      // The follow-up task exists only once the walk ends, so the map is applied to it then, again
      // through map_task.
      custom->then = std::make_shared<std::function<std::shared_ptr<widget::TaskCoreHolder>()>>([then, map] {
        auto holder = (*then)();
        holder->core = map_task(std::move(holder->core), map);
        return holder;
      });
      mapped.actions.push_back(std::move(action));
    } else {
      mapped.actions.push_back(std::move(action));
    }
  }
  return mapped;
}

void log_task_failure(const std::string& text) { TLOG_ERROR("toolkit::runtime", "A stream of messages failed: {}", text); }

namespace widget {

// Wraps one operation as an Effect with a single action; focus, unfocus, scroll_to and snap_to
// build on it.
static Effect operation(Operation op) {
  Effect e;
  e.core.actions.emplace_back(std::move(op));
  return e;
}

Effect focus(Id id) { return operation(Focus{std::move(id)}); }
Effect unfocus() { return operation(Unfocus{}); }
Effect scroll_to(Id id, AbsoluteOffset offset) { return operation(ScrollTo{std::move(id), offset}); }
Effect snap_to(Id id, RelativeOffset offset) { return operation(SnapTo{std::move(id), offset}); }

}  // namespace widget

namespace window {

static Effect action(Action a) {
  Effect e;
  e.core.actions.emplace_back(std::move(a));
  return e;
}

Effect minimize(bool minimized) { return action(Minimize{minimized}); }
Effect close() { return action(Close{}); }
Effect resize(Size size) { return action(Resize{size}); }

}  // namespace window

}  // namespace toolkit
