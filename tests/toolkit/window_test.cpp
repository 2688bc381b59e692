// The application runner in a real window on a private X server: size,
// minimum size, centring, title, focus, keys with their logical text, close
// requests that reach the application, and a start that fails.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "tests/toolkit/xvfb.h"
#include "toolkit/application.h"
#include "toolkit/container.h"
#include "toolkit/space.h"

namespace tk = toolkit;
using namespace std::chrono_literals;

namespace {

// What the application saw, for the test to check afterwards.
struct Seen {
  std::vector<tk::Size> sizes;
  std::optional<tk::Point> position;
  std::vector<bool> focus;
  std::vector<std::string> keys;
  std::string script;
  int close_requests = 0;
  bool open_after_close_request = false;
  bool timed_out = false;
};
Seen seen;
// Whether the window's keyboard state has Caps Lock on, as the application's
// timer last saw it: the user's script waits for it rather than sleeping.
std::atomic<bool> caps_lock{false};
// Keys the window has handled; the script ends only once its last key is among them.
std::atomic<std::size_t> keys_handled{0};

struct Size {
  tk::Size size;
};
struct Position {
  std::optional<tk::Point> position;
};
struct Focus {
  bool focused;
};
struct Key {
  std::string text;
};
struct ScriptDone {
  tk::Outcome<std::string> outcome;
};
struct CloseRequested {};
struct StillOpen {
  tk::Size size;
};
struct Tick {};
using Msg = std::variant<Size, Position, Focus, Key, ScriptDone, CloseRequested, StillOpen, Tick>;

struct State {
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

std::string run_command(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    if (pclose(p) != 0) throw std::runtime_error("failed: " + command);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Plays the user's part with real X input.
std::string play_user() {
  const std::string id = run_command("xdotool search --sync --name '^Toolkit window test$' | head -n1");
  run_command("xdotool windowfocus --sync " + id);
  run_command("xdotool key ctrl+shift+1");
  // Caps Lock goes in on its own, and the next key only once the window has
  // taken the lock's new state (under load that can take a while).
  const auto wait_for_caps = [](bool on) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (caps_lock.load() != on && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  };
  run_command("xdotool key Caps_Lock");
  wait_for_caps(true);
  run_command("xdotool key ctrl+q");
  run_command("xdotool key Caps_Lock");
  wait_for_caps(false);
  run_command("xdotool key shift+a");
  run_command("xdotool key shift+F5");
  // The keys reach the window on their own way: the script's end must not
  // overtake them.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (keys_handled.load() < 4 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return id;
}

tk::Task<Msg> update(State& state, Msg message) {
  return std::visit(
      [&](auto& m) -> tk::Task<Msg> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Size>) {
          seen.sizes.push_back(m.size);
        } else if constexpr (std::is_same_v<M, Position>) {
          seen.position = m.position;
        } else if constexpr (std::is_same_v<M, Focus>) {
          seen.focus.push_back(m.focused);
        } else if constexpr (std::is_same_v<M, Key>) {
          seen.keys.push_back(m.text);
          keys_handled.store(seen.keys.size());
        } else if constexpr (std::is_same_v<M, ScriptDone>) {
          seen.script = m.outcome ? *m.outcome : "failed: " + m.outcome.error();
          // What a window manager does when the close button is pressed.
          SDL_Event close{};
          close.type = SDL_WINDOWEVENT;
          close.window.event = SDL_WINDOWEVENT_CLOSE;
          close.window.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus());
          SDL_PushEvent(&close);
          // A size below the minimum is not taken.
          return tk::Task<Msg>::batch_of(tk::Task<Msg>(tk::window::resize({800, 400})),
                                         tk::window::fetch_size([](tk::Size s) { return Msg(Size{s}); }));
        } else if constexpr (std::is_same_v<M, CloseRequested>) {
          ++seen.close_requests;
          return tk::window::fetch_size([](tk::Size s) { return Msg(StillOpen{s}); });
        } else if constexpr (std::is_same_v<M, StillOpen>) {
          seen.open_after_close_request = true;
          return tk::window::close();
        } else if constexpr (std::is_same_v<M, Tick>) {
          caps_lock.store((SDL_GetModState() & KMOD_CAPS) != 0);
          // The user's script waits up to 30 s twice for Caps Lock: past
          // two and a half minutes something hangs.
          if (std::chrono::steady_clock::now() - state.started > 150s) {
            seen.timed_out = true;
            return tk::window::close();
          }
        }
        return tk::Task<Msg>::none();
      },
      message);
}

tk::Subscription<Msg> subscription(const State&) {
  return tk::Subscription<Msg>::batch_of(
      tk::keyboard::on_key_press([](const tk::keyboard::Key& key, tk::keyboard::Modifiers) -> std::optional<Msg> {
        if (auto c = key.as_character()) return Msg(Key{*c});
        if (key.is(tk::keyboard::Named::F5)) return Msg(Key{"F5"});
        return std::nullopt;
      }),
      tk::window::close_requests().map([](tk::window::CloseRequested) { return Msg(CloseRequested{}); }),
      tk::window::focus_changes().map([](bool f) { return Msg(Focus{f}); }),
      tk::time::every(50ms).map([](tk::Instant) { return Msg(Tick{}); }));
}

struct DisplayEnvironment {
  explicit DisplayEnvironment(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  ~DisplayEnvironment() {
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
};

}  // namespace

TEST(Window, OpensCentredKeepsItsMinimumAndHandsCloseRequestsToTheApplication) {
  if (!toolkit_tests::Xvfb::available() || std::system("command -v xdotool >/dev/null") != 0) {
    GTEST_SKIP() << "Xvfb and xdotool are needed";
  }
  toolkit_tests::Xvfb server(1920, 1080);
  ASSERT_TRUE(server.display());
  DisplayEnvironment env(*server.display());
  seen = {};
  keys_handled.store(0);

  tk::window::Settings window;
  window.size = {1320, 800};
  window.min_size = tk::Size{1320, 600};
  window.position = tk::window::Position::Centered;
  window.exit_on_close_request = false;
  std::vector<std::uint8_t> pixels(16 * 16 * 4, 0xC0);
  window.icon = tk::window::Icon::from_rgba(pixels, 16, 16).value();

  auto boot = [] {
    auto task = tk::Task<Msg>::batch_of(
        tk::window::fetch_size([](tk::Size s) { return Msg(Size{s}); }),
        tk::window::fetch_position([](std::optional<tk::Point> p) { return Msg(Position{p}); }),
        tk::Task<Msg>::blocking(play_user, [](tk::Outcome<std::string> o) { return Msg(ScriptDone{std::move(o)}); }));
    return std::pair{State{}, std::move(task)};
  };
  auto view = [](const State&) { return tk::Element<Msg>(tk::widget::container(tk::Space(tk::Fill, tk::Fill))); };
  auto result = tk::Application<State, Msg>(boot, update, view)
                    .title([](const State&) { return std::string("Toolkit window test"); })
                    .subscription(subscription)
                    .window(window)
                    .run();
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_FALSE(seen.timed_out);
  EXPECT_FALSE(seen.script.starts_with("failed")) << seen.script;

  ASSERT_EQ(seen.sizes.size(), 2u);
  EXPECT_EQ(seen.sizes[0], (tk::Size{1320, 800}));
  EXPECT_EQ(seen.sizes[1], (tk::Size{1320, 600}));
  ASSERT_TRUE(seen.position);
  EXPECT_EQ(*seen.position, (tk::Point{300, 140}));
  ASSERT_FALSE(seen.focus.empty());
  EXPECT_TRUE(seen.focus.front());
  EXPECT_EQ(seen.keys, (std::vector<std::string>{"!", "Q", "A", "F5"}));
  EXPECT_EQ(seen.close_requests, 1);
  EXPECT_TRUE(seen.open_after_close_request);
}

TEST(Window, AToolkitThatCannotStartGivesItsErrorAndAFailureStatus) {
  DisplayEnvironment env(":65000");  // no server there
  auto boot = [] { return std::pair{State{}, tk::Task<Msg>::none()}; };
  auto view = [](const State&) { return tk::Element<Msg>(tk::Space(tk::Fill, tk::Fill)); };
  auto result = tk::Application<State, Msg>(boot, update, view).run();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text().starts_with("the event loop could not start: ")) << result.error().text();

  testing::internal::CaptureStderr();
  EXPECT_EQ(tk::exit_status(result), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), result.error().text() + "\n");
}
