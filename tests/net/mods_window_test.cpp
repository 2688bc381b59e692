// The Mods page end to end in the real program on a private X server: a mod
// installed from its card (its release served on loopback, slowly enough
// that its progress shows) lands in the fixture client with its record, the
// card then offers its removal, and removing it takes its files away again.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/digest.h"
#include "tests/app/launcher.h"
#include "tests/core/pe_fixture.h"
#include "tests/net/mod_jobs_support.h"
#include "tests/net/server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Point {
  int x = 0;
  int y = 0;
};

// Where a button of the page (below the header, right of the sidebar) shows
// `colour` (each channel within 2), which its gradient holds along one row:
// the row with the most such pixels close together (gaps under 30, the
// button's label breaking them), not stray pixels of anti-aliased text.
std::optional<Point> find_button(const tests::Screen& screen, std::array<int, 3> colour) {
  std::optional<Point> best;
  int most = 15;
  for (int y = 90; y < screen.height; ++y) {
    int count = 0, first = -1, last = -1;
    const auto close = [&] {
      if (count > most) most = count, best = Point{(first + last) / 2, y};
      count = 0;
    };
    for (int x = 210; x < screen.width; ++x) {
      const auto p = screen.at(x, y);
      bool match = true;
      for (int c = 0; c < 3; ++c) match = match && std::abs(int(p[c]) - colour[c]) <= 2;
      if (!match) continue;
      if (count > 0 && x - last >= 30) close();
      if (count == 0) first = x;
      last = x;
      ++count;
    }
    close();
  }
  return best;
}

constexpr std::array<int, 3> BLUE_BUTTON = {18, 85, 141};
constexpr std::array<int, 3> GREY_BUTTON = {50, 50, 54};
constexpr std::array<int, 3> RED_BUTTON = {104, 8, 8};

// Clicks the button in `colour` until `done` holds: a button can be held back
// for a moment by the check of the client that a refresh started.
bool press_until(const tests::Launcher& l, std::array<int, 3> colour, const std::string& name,
                 const std::function<bool()>& done) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::optional<Point> at;
    if (!l.shown([&](const tests::Screen& s) { return (at = find_button(s, colour)).has_value(); }, 20s)) return false;
    l.keep_screen("mods-" + name);
    l.click(at->x, at->y);
    // Away again, so that no hovered button changes colour in the next picture.
    l.x(fmt::format("xdotool mousemove --window {} 5 795", l.window_id()));
    if (tests::eventually(done, 3s)) return true;
  }
  return false;
}

TEST(ModsWindow, InstallFromTheCardThenRemove) {
  if (!tests::Launcher::tools() || !tests::have("import") || !tests::have("zip")) {
    GTEST_SKIP() << "Xvfb, the X tools, ImageMagick and zip are needed";
  }
  tests::Launcher l;
  ASSERT_TRUE(l.server.display());
  const fs::path client = l.home.path / "games" / "wotlk";
  tarnwick::core::testing::build_exe(client / "Wow.exe", tarnwick::core::testing::ExeSpec{});
  ASSERT_FALSE(HasFatalFailure());
  fs::create_directories(client / "Data" / "enUS");
  fs::create_directories(client / "WTF");
  tests::spit(client / "WTF" / "Config.wtf", "SET locale \"enUS\"\r\n");
  tests::spit(l.home.path / "config" / "tarnwick" / "config.toml",
              fmt::format("installations = [\"{0}\"]\nselected = \"{0}\"\n", client.string()));

  // The release: one file that doesn't compress, served in slow pieces.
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
  tests::spit(l.home.path / "mods.json",
              fmt::format(R"({{"version": 2, "mods": [{{"id": "hd", "name": "HD Characters",
      "description": "Sharper faces and armour for every race.",
      "source": {{"name": "GitHub", "page": "https://github.com/example/hd"}},
      "releases": [{{"version": "2.0", "url": "{}/hd-2.0.zip", "files": [["Fonts/FRIZQT__.TTF", "{}"]]}}]}}]}})",
                          server.base(), tarnwick::core::sha256_hex(font)));

  l.start();
  ASSERT_TRUE(l.first_frame()) << l.log();
  l.keys("key ctrl+2");

  // Install 2.0 on the card: its download shows, then the card says it is installed.
  ASSERT_TRUE(press_until(l, BLUE_BUTTON, "offered", [&] { return l.log().find("Installing HD Characters") != std::string::npos; }))
      << l.log();
  if (l.screen()) l.keep_screen("mods-downloading");
  ASSERT_TRUE(l.logged("\u201CHD Characters\u201D 2.0 is installed.")) << l.log();
  EXPECT_EQ(tests::slurp(client / "Fonts" / "FRIZQT__.TTF"), font);
  const std::string marker = tests::slurp(client / ".tarnwick.toml");
  EXPECT_NE(marker.find("[mods.hd]"), std::string::npos) << marker;
  EXPECT_NE(marker.find("version = \"2.0\""), std::string::npos) << marker;
  ASSERT_TRUE(l.logged("hd in ")) << l.log();

  // Nothing newer is offered; Uninstall, then Remove in the card's question.
  const auto installed = l.shown([](const tests::Screen& s) { return find_button(s, GREY_BUTTON).has_value(); }, 20s);
  ASSERT_TRUE(installed);
  EXPECT_FALSE(find_button(*installed, BLUE_BUTTON)) << "nothing newer to install";
  const auto asked = [&] {
    const auto s = l.screen();
    return s && find_button(*s, RED_BUTTON).has_value();
  };
  ASSERT_TRUE(press_until(l, GREY_BUTTON, "installed", asked)) << l.log();
  ASSERT_TRUE(press_until(l, RED_BUTTON, "asked", [&] { return l.log().find("Removing HD Characters from") != std::string::npos; }))
      << l.log();
  EXPECT_TRUE(tests::eventually([&] { return !fs::exists(client / "Fonts" / "FRIZQT__.TTF"); }, 20s));
  EXPECT_TRUE(tests::eventually([&] { return !fs::exists(client / ".tarnwick.toml"); }, 20s))
      << tests::slurp(client / ".tarnwick.toml");
  // Back to not installed: the install button again.
  EXPECT_TRUE(l.shown([](const tests::Screen& s) { return find_button(s, BLUE_BUTTON).has_value(); }, 20s)) << l.log();
  l.keep_screen("mods-removed");

  l.keys("key ctrl+q");
  EXPECT_EQ(l.ended(), 0) << l.log();
}

}  // namespace
