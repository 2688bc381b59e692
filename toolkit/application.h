#pragma once
// The application runner: an application is a boot step, an update function,
// a view, a subscription and a title, over one state on the GUI thread.
//
//   boot() -> (State, Task)           once, at start
//   update(State&, Message) -> Task   for every message
//   view(const State&) -> Element     after every update
//   subscription(const State&)        after every update, diffed by identity
//   title(const State&)               after every update
//
// The runner owns the window, the event loop (which sleeps while nothing
// changes), the runtime and the mailbox that brings results back.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/core/text.h"
#include "toolkit/error.h"
#include "toolkit/runtime.h"
#include "toolkit/subscription.h"
#include "toolkit/task.h"
#include "toolkit/theme.h"
#include "toolkit/widget.h"
#include "toolkit/window.h"

namespace toolkit {

struct Settings {
  // Font files loaded at start, in this order: bytes that are part of the
  // program and live as long as it.
  std::vector<std::span<const std::uint8_t>> fonts;
  // What texts that name no font or size are drawn with.
  Font default_font;
  float default_text_size = 16;
  // Multiplies the scale the system gives the window.
  float scale_factor = 1;
  bool antialiasing = true;
  RuntimeOptions runtime;
};

namespace detail {

// What the runner needs of an application, without its types.
class Program {
 public:
  virtual ~Program() = default;
  virtual TaskCore boot() = 0;
  virtual TaskCore update(AnyMessage message) = 0;
  virtual std::unique_ptr<Widget> view() = 0;
  virtual SubscriptionCore subscription() = 0;
  virtual std::string title() = 0;
  virtual Theme theme() = 0;
};

// Runs the program until its window closes or a task closes it.
std::expected<void, Error> run_program(Program& program, const Settings& settings,
                                       const window::Settings& window_settings);

}  // namespace detail

template <class State, class Message>
class Application {
 public:
  using Boot = std::function<std::pair<State, Task<Message>>()>;
  using Update = std::function<Task<Message>(State&, Message)>;
  using View = std::function<Element<Message>(const State&)>;

  Application(Boot boot, Update update, View view)
      : boot_(std::move(boot)), update_(std::move(update)), view_(std::move(view)) {}

  Application title(std::function<std::string(const State&)> f) && { return title_ = std::move(f), std::move(*this); }
  Application subscription(std::function<Subscription<Message>(const State&)> f) && {
    return subscription_ = std::move(f), std::move(*this);
  }
  Application theme(std::function<Theme(const State&)> f) && { return theme_ = std::move(f), std::move(*this); }
  Application settings(Settings s) && { return settings_ = std::move(s), std::move(*this); }
  Application window(window::Settings s) && { return window_ = std::move(s), std::move(*this); }

  // Runs until the loop ends. A toolkit that can't start gives its error.
  std::expected<void, Error> run() && {
    Adapter adapter(*this);
    return detail::run_program(adapter, settings_, window_);
  }

 private:
  class Adapter final : public detail::Program {
   public:
    explicit Adapter(Application& app) : app_(app) {}
    TaskCore boot() override {
      auto [state, task] = app_.boot_();
      state_.emplace(std::move(state));
      return std::move(task).into_core();
    }
    TaskCore update(AnyMessage message) override {
      return app_.update_(*state_, std::move(message).template take<Message>()).into_core();
    }
    std::unique_ptr<Widget> view() override { return app_.view_(*state_).into_widget(); }
    SubscriptionCore subscription() override {
      if (!app_.subscription_) return {};
      return app_.subscription_(*state_).into_core();
    }
    std::string title() override { return app_.title_ ? app_.title_(*state_) : std::string(); }
    Theme theme() override { return app_.theme_ ? app_.theme_(*state_) : Theme(); }

   private:
    Application& app_;
    std::optional<State> state_;
  };

  Boot boot_;
  Update update_;
  View view_;
  std::function<std::string(const State&)> title_;
  std::function<Subscription<Message>(const State&)> subscription_;
  std::function<Theme(const State&)> theme_;
  Settings settings_;
  window::Settings window_;
};

// The process status for a run's result: 0, or 1 after printing the error on
// standard error.
int exit_status(const std::expected<void, Error>& result);

}  // namespace toolkit
