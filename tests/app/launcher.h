#pragma once
// The real program on a private X server for the window tests: its folders,
// indexes and release check kept local, X tools to drive it, and pictures of
// its window.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "tests/app/process_support.h"
#include "tests/toolkit/xvfb.h"

namespace tests {

inline bool have(const char* program) {
  return std::system(fmt::format("command -v {} >/dev/null", program).c_str()) == 0;
}

inline std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The window's pixels, as `import` reads them: 8-bit RGB rows.
struct Screen {
  int width = 0;
  int height = 0;
  std::string rgb;
  std::array<std::uint8_t, 3> at(int x, int y) const {
    const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {static_cast<std::uint8_t>(rgb[i]), static_cast<std::uint8_t>(rgb[i + 1]), static_cast<std::uint8_t>(rgb[i + 2])};
  }
};

// A binary PPM (P6, 8 bits) as a Screen; none when it isn't one.
inline std::optional<Screen> read_ppm(const std::string& bytes) {
  std::size_t at = 0;
  auto next = [&]() -> std::optional<long> {
    while (at < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else {
        ++at;
      }
    }
    const std::size_t start = at;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) ++at;
    if (start == at) return std::nullopt;
    return std::stol(bytes.substr(start, at - start));
  };
  if (!bytes.starts_with("P6")) return std::nullopt;
  at = 2;
  const auto width = next(), height = next(), depth = next();
  if (!width || !height || depth != 255) return std::nullopt;
  ++at;  // the one white space before the pixels
  const auto size = static_cast<std::size_t>(*width * *height * 3);
  if (bytes.size() < at + size) return std::nullopt;
  return Screen{static_cast<int>(*width), static_cast<int>(*height), bytes.substr(at, size)};
}

// One run of the launcher on its own X server, with its folders, indexes and
// release check kept local.
struct Launcher {
  toolkit_tests::Xvfb server{1600, 1000};
  TempDir home;
  std::filesystem::path err = home.path / "stderr";
  pid_t window_manager = -1;
  pid_t pid = -1;
  std::vector<std::string> more_env;

  Launcher() {
    std::filesystem::create_directories(home.path / "config" / "tarnwick");
    spit(home.path / "wotlk.json", R"({"version": 2, "sources": [], "entries": []})");
    spit(home.path / "mods.json", R"({"version": 2, "mods": []})");
  }
  ~Launcher() {
    for (pid_t p : {pid, window_manager}) {
      if (p > 0 && process_alive(p)) {
        ::kill(p, SIGKILL);
        finish_child(p);
      }
    }
  }
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  // Whether Xvfb, the X tools and the program are there.
  static bool tools() {
    return toolkit_tests::Xvfb::available() && have("xdotool") && have("xwininfo") && have("xprop") &&
           std::filesystem::exists(TARNWICK_EXE);
  }

  std::string display() const { return *server.display(); }
  std::string x(const std::string& command) const {
    return output_of(fmt::format("DISPLAY={} {} 2>/dev/null", display(), command));
  }
  std::string log() const { return slurp(err); }
  // Waits for a line of the log holding `text`.
  bool logged(std::string_view text, std::chrono::milliseconds wait = std::chrono::seconds(30)) const {
    return eventually([&] { return log().find(text) != std::string::npos; }, wait);
  }

  void start_window_manager() {
    window_manager = start_child({"/usr/bin/openbox"}, home.path, {"DISPLAY=" + display()}, home.path / "openbox.err");
  }
  void start() {
    std::vector<std::string> env{"DISPLAY=" + display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY=",
                                 "XDG_CONFIG_HOME=" + (home.path / "config").string(),
                                 "XDG_DATA_HOME=" + (home.path / "data").string(), "HOME=" + home.path.string(),
                                 "TARNWICK_CONFIG=", "TARNWICK_INDEX=" + (home.path / "wotlk.json").string(),
                                 "TARNWICK_MODS=" + (home.path / "mods.json").string(), "TARNWICK_RELEASE=",
                                 "GH_TOKEN=", "GITHUB_TOKEN=", "TARNWICK_LOG=warn,tarnwick=info,toolkit=debug"};
    env.insert(env.end(), more_env.begin(), more_env.end());
    pid = start_child({TARNWICK_EXE}, home.path, env, err);
  }
  bool first_frame() const { return logged("Presented the first frame"); }
  std::string window_id() const {
    std::string id;
    eventually([&] { return !(id = x("xdotool search --name '^Tarnwick$'")).empty(); }, std::chrono::seconds(10));
    return id.substr(0, id.find('\n'));
  }
  // The status it ended with, or -1 when it still runs after the wait.
  int ended(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    if (!eventually([&] { return !process_running(pid); }, wait)) return -1;
    const int status = finish_child(pid);
    pid = -1;
    return status;
  }
  // A left click at a point of the window.
  void click(int x_, int y_) const {
    x(fmt::format("xdotool mousemove --window {} {} {} click 1", window_id(), x_, y_));
  }
  // Keys or text sent to the focused window.
  void keys(const std::string& what) const {
    x(fmt::format("xdotool search --name '^Tarnwick$' windowfocus --sync {}", what));
  }
  // What the window shows now.
  std::optional<Screen> screen() const {
    const std::string file = (home.path / "screen.ppm").string();
    if (std::system(fmt::format("DISPLAY={} import -window {} -depth 8 ppm:{}", display(), window_id(), file).c_str()) != 0) {
      return std::nullopt;
    }
    return read_ppm(slurp(file));
  }
  // Waits until what the window shows passes `shows`.
  std::optional<Screen> shown(const std::function<bool(const Screen&)>& shows,
                              std::chrono::milliseconds wait = std::chrono::seconds(30)) const {
    std::optional<Screen> seen;
    if (eventually([&] { return (seen = screen()) && shows(*seen); }, wait)) return seen;
    return std::nullopt;
  }
  // The last screen read, kept as a picture under the build folder's app-screens.
  std::filesystem::path keep_screen(const std::string& name) const {
    const std::filesystem::path out = std::filesystem::path(TARNWICK_BINARY_DIR) / "app-screens";
    std::filesystem::create_directories(out);
    const std::filesystem::path png = out / (name + ".png");
    EXPECT_EQ(std::system(fmt::format("convert ppm:{} {}", (home.path / "screen.ppm").string(), png.string()).c_str()), 0);
    return png;
  }
  // A picture of the window under the build folder's app-screens.
  void screenshot(const std::string& name) {
    const std::filesystem::path out = std::filesystem::path(TARNWICK_BINARY_DIR) / "app-screens";
    std::filesystem::create_directories(out);
    // The first frame is shown: a short wait lets the window manager settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(std::system(fmt::format("DISPLAY={} import -window {} {}", display(), window_id(),
                                      (out / (name + ".png")).string())
                              .c_str()),
              0);
  }
};

}  // namespace tests
