// The demo program in a real window on a private X server: it shows its
// widgets, a click on its button raises the count in the window title, and
// its form takes typed text, a picked option and a copied selection that
// another program reads from the clipboard.
//
// Every step waits for what it needs (a window title, drawn pixels, the
// clipboard's text) with a generous deadline instead of a fixed pause, so a
// loaded machine only makes the test slower.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "tests/toolkit/render_support.h"
#include "tests/toolkit/xvfb.h"
#include "toolkit/examples/demo.h"

namespace tk = toolkit;

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Asks `ready` again every 100 ms until it holds or the deadline passes.
bool wait_until(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The first window whose title is exactly `title` (whose "|" are taken literally).
std::string wait_for_window(const std::string& title) {
  std::string pattern;
  for (const char c : title) pattern += c == '|' ? std::string("[|]") : std::string(1, c);
  std::string id;
  wait_until([&] {
    id = run("xdotool search --name '^" + pattern + "$' 2>/dev/null | head -n 1");
    return !id.empty();
  });
  return id;
}

struct Child {
  pid_t pid = -1;
  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  ~Child() { stop(); }
};

int count_colour(const lumenplate::RgbaImage& image, tk::Color c) {
  const auto rgb = [](float v) { return static_cast<int>(std::lround(v * 255)); };
  int n = 0;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const std::uint8_t* p = image.pixels.data() + i;
    if (std::abs(p[0] - rgb(c.r)) <= 2 && std::abs(p[1] - rgb(c.g)) <= 2 && std::abs(p[2] - rgb(c.b)) <= 2) ++n;
  }
  return n;
}

// The demo program on its own X server, its window found by its first title.
class DemoWindow : public testing::Test {
 protected:
  void SetUp() override {
    program = std::string(TARNWICK_BINARY_DIR) + "/toolkit_demo";
    if (!toolkit_tests::Xvfb::available() || std::system("command -v xdotool >/dev/null") != 0 ||
        std::system("command -v import >/dev/null") != 0 || !std::filesystem::exists(program)) {
      GTEST_SKIP() << "Xvfb, xdotool, ImageMagick and the demo program are needed";
    }
    server.emplace(1000, 800);
    ASSERT_TRUE(server->display());
    setenv("DISPLAY", server->display()->c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
    const char* argv[] = {program.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&child.pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    window = wait_for_window("Toolkit demo: 0");
    ASSERT_FALSE(window.empty()) << "the demo's window did not appear";
  }
  void TearDown() override {
    child.stop();
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }

  // A screenshot of the window, once it shows the dark background over a
  // quarter of it (it may take a while to draw its first frame).
  std::optional<lumenplate::RgbaImage> screenshot(const std::string& name) {
    const auto shot = toolkit_tests::out_dir() / name;
    std::optional<lumenplate::RgbaImage> image;
    wait_until([&] {
      if (std::system(("import -window " + window + " " + shot.string() + " 2>/dev/null").c_str()) != 0) return false;
      auto loaded = lumenplate::load_image(tk::ImageHandle::from_path(shot));
      if (!loaded) return false;
      image = std::move(*loaded);
      return count_colour(*image, tk::Theme::dark().palette().background) >
             static_cast<int>(image->width * image->height / 4);
    });
    return image;
  }

  // Where the simulator puts things in the same view at the same size.
  tk::Simulator<demo::Message> simulate(const demo::State& state) {
    return tk::Simulator<demo::Message>(demo::view(state), demo::window_size, tk::Theme::dark(),
                                        toolkit_tests::simulator_settings());
  }
  std::string click_at(tk::Point p) {
    return fmt::format("mousemove --window {} {} {} click 1", window, static_cast<int>(p.x), static_cast<int>(p.y));
  }
  int xdotool(const std::string& args) { return std::system(("xdotool " + args).c_str()); }

  std::string program;
  std::optional<toolkit_tests::Xvfb> server;
  Child child;
  std::string window;
};

TEST_F(DemoWindow, ShowsItsWidgetsAndCountsClicks) {
  // What the window shows: the dark background, the tinted star and the
  // primary button, the panel, the dialog, the form.
  auto image = screenshot("demo-window.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, static_cast<std::uint32_t>(demo::window_size.width));
  EXPECT_EQ(image->height, static_cast<std::uint32_t>(demo::window_size.height));
  EXPECT_GT(count_colour(*image, tk::Theme::dark().palette().primary), 500) << "the star and the primary buttons";

  auto sim = simulate(demo::State{});
  ASSERT_EQ(xdotool(click_at(sim.find("increment")->bounds().center())), 0);
  EXPECT_FALSE(wait_for_window("Toolkit demo: 1").empty()) << "the title did not follow the count";
}

TEST_F(DemoWindow, TypesPicksAndCopiesASelectionOtherProgramsRead) {
  if (std::system("command -v xclip >/dev/null") != 0) GTEST_SKIP() << "xclip is needed";
  ASSERT_TRUE(screenshot("demo-form-before.png"));
  ASSERT_EQ(xdotool("windowfocus --sync " + window), 0);

  demo::State state;
  auto sim = simulate(state);
  const tk::Point name = sim.find("name")->bounds().center();
  ASSERT_EQ(xdotool(click_at(name) + " type --delay 30 'Ada'"), 0);
  ASSERT_FALSE(wait_for_window("Toolkit demo: 0 | Ada").empty()) << "the typed name did not reach the application";

  // The menu opens with the first click; the second lands on its third
  // option. X delivers both in order, so no pause is needed between them.
  sim.click("fruit");
  const auto menu = sim.menu();
  ASSERT_GE(menu.size(), 3U);
  ASSERT_EQ(xdotool(click_at(sim.find("fruit")->bounds().center()) + " " + click_at(menu[2].bounds.center())), 0);
  ASSERT_FALSE(wait_for_window("Toolkit demo: 0 | Ada | Cherry").empty()) << "the pick did not reach the application";

  // Select the name and copy it; the clipboard's owner is the window, which
  // answers xclip while its loop runs.
  ASSERT_EQ(xdotool(click_at(name) + " key ctrl+a ctrl+c"), 0);
  std::string copied;
  EXPECT_TRUE(wait_until([&] {
    copied = run("timeout 5 xclip -o -selection clipboard 2>/dev/null");
    return copied == "Ada";
  })) << "the clipboard holds \"" << copied << "\"";

  auto image = screenshot("demo-form-window.png");
  ASSERT_TRUE(image);
  EXPECT_GT(count_colour(*image, tk::Theme::dark().extended().primary.weak.color), 20) << "the selection is drawn";
}

}  // namespace
