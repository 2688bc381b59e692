// The Mods page end to end in the real program on a private X server: a mod
// installed from its card (its release served on loopback) lands in the
// fixture client with its record, the card then offers its removal, and
// removing it takes its files away again.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "core/digest.h"
#include "lumenplate/image.h"
#include "tests/app/process_support.h"
#include "tests/core/pe_fixture.h"
#include "tests/net/mod_jobs_support.h"
#include "tests/net/server.h"
#include "tests/toolkit/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool have(const char* program) { return std::system(fmt::format("command -v {} >/dev/null", program).c_str()) == 0; }

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

const fs::path EXE = fs::path(TARNWICK_BINARY_DIR) / "tarnwick";

struct Point {
  int x = 0;
  int y = 0;
};

// The program on its own X server with a fixture client selected.
struct Window {
  toolkit_tests::Xvfb server{1600, 1000};
  tests::TempDir home;
  fs::path client = home.path / "games" / "wotlk";
  fs::path err = home.path / "stderr";
  pid_t pid = -1;

  ~Window() {
    if (pid > 0 && tests::process_alive(pid)) {
      ::kill(pid, SIGKILL);
      tests::finish_child(pid);
    }
  }
  std::string display() const { return *server.display(); }
  std::string x(const std::string& command) const {
    return output_of(fmt::format("DISPLAY={} {} 2>/dev/null", display(), command));
  }
  std::string log() const { return tests::slurp(err); }
  bool logged(std::string_view line, std::chrono::milliseconds wait = 20s) const {
    return tests::eventually([&] { return log().find(line) != std::string::npos; }, wait);
  }
  void start(const fs::path& mods_list) {
    tests::spit(home.path / "wotlk.json", R"({"version": 2, "sources": [], "entries": []})");
    fs::create_directories(home.path / "config" / "tarnwick");
    tests::spit(home.path / "config" / "tarnwick" / "config.toml",
                fmt::format("installations = [\"{0}\"]\nselected = \"{0}\"\n", client.string()));
    const std::vector<std::string> env{"DISPLAY=" + display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY=",
                                       "XDG_CONFIG_HOME=" + (home.path / "config").string(),
                                       "XDG_DATA_HOME=" + (home.path / "data").string(), "HOME=" + home.path.string(),
                                       "TARNWICK_CONFIG=", "TARNWICK_INDEX=" + (home.path / "wotlk.json").string(),
                                       "TARNWICK_MODS=" + mods_list.string(), "TARNWICK_RELEASE=", "GH_TOKEN=",
                                       "GITHUB_TOKEN=", "TARNWICK_LOG=warn,tarnwick=info,toolkit=debug"};
    pid = tests::start_child({EXE.string()}, home.path, env, err);
  }
  std::string window_id() const {
    std::string id;
    tests::eventually([&] { return !(id = x("xdotool search --name '^Tarnwick$'")).empty(); }, 10s);
    return id.substr(0, id.find('\n'));
  }
  // Where a button of the page (below the header, right of the sidebar)
  // shows `colour` (each channel within 2), which its gradient holds along
  // one row; none when none shows.
  std::optional<Point> find_colour(std::array<int, 3> colour, const std::string& name) const {
    const fs::path shot = home.path / (name + ".png");
    std::this_thread::sleep_for(400ms);
    if (std::system(fmt::format("DISPLAY={} import -window {} {}", display(), window_id(), shot.string()).c_str()) != 0) {
      return std::nullopt;
    }
    const fs::path keep = fs::path(TARNWICK_BINARY_DIR) / "app-screens";
    fs::create_directories(keep);
    fs::copy_file(shot, keep / ("mods-" + name + ".png"), fs::copy_options::overwrite_existing);
    auto image = lumenplate::load_image(toolkit::ImageHandle::from_path(shot));
    if (!image) return std::nullopt;
    // The row with the most pixels of the colour close together (gaps
    // under 30: a button's, broken only by its label), not stray pixels of
    // anti-aliased text.
    std::optional<Point> best;
    int most = 15;
    for (std::uint32_t y = 90; y < image->height; ++y) {
      int count = 0, first = -1, last = -1;
      const auto close = [&] {
        if (count > most) most = count, best = Point{(first + last) / 2, int(y)};
        count = 0;
      };
      for (std::uint32_t x = 210; x < image->width; ++x) {
        const auto* p = image->pixels.data() + (static_cast<std::size_t>(y) * image->width + x) * 4;
        bool match = true;
        for (int c = 0; c < 3; ++c) match = match && std::abs(int(p[c]) - colour[c]) <= 2;
        if (!match) continue;
        if (count > 0 && int(x) - last >= 30) close();
        if (count == 0) first = int(x);
        last = int(x);
        ++count;
      }
      close();
    }
    return best;
  }
  // Clicks the button in `colour` until what it leads to shows: a button can
  // be held back for a moment by a check of the client that a refresh started.
  bool press_until(std::array<int, 3> colour, const std::string& name, const std::function<bool()>& shown) const {
    for (int attempt = 0; attempt < 10; ++attempt) {
      std::optional<Point> at;
      if (!tests::eventually([&] { return (at = find_colour(colour, name)).has_value(); }, 20s)) return false;
      click(*at);
      if (tests::eventually(shown, 3s)) return true;
    }
    return false;
  }
  void click(Point at) const {
    x(fmt::format("xdotool mousemove --window {} {} {} click 1", window_id(), at.x, at.y));
    // Away again, so that no hovered button changes colour in the next picture.
    x(fmt::format("xdotool mousemove --window {} 5 795", window_id()));
  }
};

constexpr std::array<int, 3> BLUE_BUTTON = {18, 85, 141};
constexpr std::array<int, 3> GREY_BUTTON = {50, 50, 54};
constexpr std::array<int, 3> RED_BUTTON = {104, 8, 8};

TEST(ModsWindow, InstallFromTheCardThenRemove) {
  if (!toolkit_tests::Xvfb::available() || !have("xdotool") || !have("import") || !have("zip") || !fs::exists(EXE)) {
    GTEST_SKIP() << "Xvfb, xdotool, ImageMagick, zip and the program are needed";
  }
  Window w;
  ASSERT_TRUE(w.server.display());
  tarnwick::core::testing::build_exe(w.client / "Wow.exe", tarnwick::core::testing::ExeSpec{});
  ASSERT_FALSE(HasFatalFailure());
  fs::create_directories(w.client / "Data" / "enUS");
  fs::create_directories(w.client / "WTF");
  tests::spit(w.client / "WTF" / "Config.wtf", "SET locale \"enUS\"\r\n");

  // The release: one file in a zip, served slowly enough that its download shows.
  // Bytes that don't compress, so that the download takes a few seconds.
  std::string font(400000, '\0');
  std::uint32_t seed = 12345;
  for (char& c : font) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
  const std::string zip = mod_jobs_tests::make_zip({{"Fonts/FRIZQT__.TTF", font}});
  tests::TestServer server(false);
  server.server().Get("/hd-2.0.zip", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(zip.size(), "application/zip", [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(100ms);
      sink.write(zip.data() + offset, std::min<std::size_t>(16384, zip.size() - offset));
      return true;
    });
  });
  server.start();
  const fs::path list = w.home.path / "mods.json";
  tests::spit(list, fmt::format(R"({{"version": 2, "mods": [{{"id": "hd", "name": "HD Characters",
      "description": "Sharper faces and armour for every race.",
      "source": {{"name": "GitHub", "page": "https://github.com/example/hd"}},
      "releases": [{{"version": "2.0", "url": "{}/hd-2.0.zip", "files": [["Fonts/FRIZQT__.TTF", "{}"]]}}]}}]}})",
                                server.base(), tarnwick::core::sha256_hex(font)));

  w.start(list);
  ASSERT_TRUE(w.logged("Presented the first frame", 30s)) << w.log();
  w.x("xdotool search --name '^Tarnwick$' windowfocus --sync key ctrl+2");

  // Install 2.0 on the card: the job runs, then the card says it is installed.
  ASSERT_TRUE(w.press_until(BLUE_BUTTON, "offered", [&] { return w.log().find("Installing HD Characters") != std::string::npos; }))
      << w.log();
  // A picture while the release downloads, kept with the others for a look.
  w.find_colour(BLUE_BUTTON, "downloading");
  ASSERT_TRUE(w.logged("\u201CHD Characters\u201D 2.0 is installed.", 30s)) << w.log();
  EXPECT_EQ(tests::slurp(w.client / "Fonts" / "FRIZQT__.TTF"), font);
  const std::string marker = tests::slurp(w.client / ".tarnwick.toml");
  EXPECT_NE(marker.find("[mods.hd]"), std::string::npos) << marker;
  EXPECT_NE(marker.find("version = \"2.0\""), std::string::npos) << marker;
  ASSERT_TRUE(w.logged("hd in ", 20s)) << w.log();

  // Uninstall, then Remove in the question on the card.
  EXPECT_FALSE(w.find_colour(BLUE_BUTTON, "installed")) << "nothing newer to install";
  ASSERT_TRUE(w.press_until(GREY_BUTTON, "installed", [&] { return w.find_colour(RED_BUTTON, "asked").has_value(); }))
      << w.log();
  ASSERT_TRUE(w.press_until(RED_BUTTON, "asked", [&] { return w.log().find("Removing HD Characters from") != std::string::npos; }))
      << w.log();
  EXPECT_TRUE(tests::eventually([&] { return !fs::exists(w.client / "Fonts" / "FRIZQT__.TTF"); }, 20s));
  EXPECT_TRUE(tests::eventually([&] { return !fs::exists(w.client / ".tarnwick.toml"); }, 20s))
      << tests::slurp(w.client / ".tarnwick.toml");
  // Back to not installed: the install button again.
  EXPECT_TRUE(tests::eventually([&] { return w.find_colour(BLUE_BUTTON, "removed").has_value(); }, 20s)) << w.log();

  w.x("xdotool search --name '^Tarnwick$' windowfocus --sync key ctrl+q");
  EXPECT_TRUE(tests::eventually([&] { return !tests::process_running(w.pid); }, 10s));
}

}  // namespace
