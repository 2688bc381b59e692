// The demo program in a real window on a private X server: it shows its
// widgets, and a click on its button raises the count in the window title.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "tests/toolkit/render_support.h"
#include "tests/toolkit/xvfb.h"
#include "toolkit/examples/counter.h"

namespace tk = toolkit;

namespace {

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

// The first window whose title is exactly `title`, waiting up to a minute.
std::string wait_for_window(const std::string& title) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string id = run("xdotool search --name '^" + title + "$' 2>/dev/null | head -n 1");
    if (!id.empty()) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

}  // namespace

TEST(Demo, ShowsItsWidgetsInAWindowAndCountsClicks) {
  const std::string demo = std::string(TARNWICK_BINARY_DIR) + "/toolkit_demo";
  if (!toolkit_tests::Xvfb::available() || std::system("command -v xdotool >/dev/null") != 0 ||
      std::system("command -v import >/dev/null") != 0 || !std::filesystem::exists(demo)) {
    GTEST_SKIP() << "Xvfb, xdotool, ImageMagick and the demo program are needed";
  }
  toolkit_tests::Xvfb server(900, 520);
  ASSERT_TRUE(server.display());
  setenv("DISPLAY", server.display()->c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  unsetenv("WAYLAND_DISPLAY");

  Child child;
  const char* argv[] = {demo.c_str(), nullptr};
  ASSERT_EQ(posix_spawn(&child.pid, demo.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  const std::string window = wait_for_window("Toolkit demo: 0");
  ASSERT_FALSE(window.empty()) << "the demo's window did not appear";

  // What the window shows: the dark background, the tinted star and the
  // primary button, the panel, the dialog. The first frame may come well after
  // the window appears on a loaded machine, so the picture is taken again
  // until it shows the background or half a minute has passed.
  const auto shot = toolkit_tests::out_dir() / "demo-window.png";
  const tk::Theme theme = tk::Theme::dark();
  std::optional<lumenplate::RgbaImage> image;
  const auto count = [&](tk::Color c) {
    const auto rgb = [](float v) { return static_cast<int>(std::lround(v * 255)); };
    int n = 0;
    for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
      const std::uint8_t* p = image->pixels.data() + i;
      if (std::abs(p[0] - rgb(c.r)) <= 2 && std::abs(p[1] - rgb(c.g)) <= 2 && std::abs(p[2] - rgb(c.b)) <= 2) ++n;
    }
    return n;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(std::system(("import -window " + window + " " + shot.string()).c_str()), 0);
    auto loaded = lumenplate::load_image(tk::ImageHandle::from_path(shot));
    ASSERT_TRUE(loaded);
    image = std::move(*loaded);
  } while (count(theme.palette().background) <= 760 * 420 / 4 && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(image->width, 760U);
  EXPECT_EQ(image->height, 420U);
  EXPECT_GT(count(theme.palette().background), 760 * 420 / 4);
  EXPECT_GT(count(theme.palette().primary), 500) << "the star and the primary buttons";

  // The simulator knows where the button is; the real window counts the click.
  tk::Simulator<counter_demo::Message> sim(counter_demo::view(counter_demo::State{}), {760, 420}, theme,
                                           toolkit_tests::simulator_settings());
  const tk::Point at = sim.find("increment")->bounds().center();
  const std::string click = fmt::format("xdotool mousemove --window {} {} {} click 1", window, static_cast<int>(at.x),
                                        static_cast<int>(at.y));
  ASSERT_EQ(std::system(click.c_str()), 0);
  EXPECT_FALSE(wait_for_window("Toolkit demo: 1").empty()) << "the title did not follow the count";

  unsetenv("DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
}
