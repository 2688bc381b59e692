// The real program in a real window on a private X server: its size, place
// and minimum, the close request and Ctrl+Q ending it with 0, the font cache,
// and pictures of the first-run form and the recovery screen.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>

#include "tests/app/launcher.h"
#include "tests/core/pe_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using tests::have;
using tests::Launcher;

bool window_tools() { return Launcher::tools(); }

TEST(Window, OpensCentredAtItsSizeKeepsItsMinimumAndACloseRequestEndsItWithZero) {
  if (!window_tools() || !have("wmctrl") || !have("openbox")) GTEST_SKIP() << "Xvfb, x11-utils, xdotool, wmctrl and openbox are needed";
  Launcher l;
  ASSERT_TRUE(l.server.display());
  l.start_window_manager();
  l.start();
  ASSERT_TRUE(l.first_frame()) << tests::slurp(l.err);
  const std::string id = l.window_id();
  ASSERT_FALSE(id.empty());

  const std::string info = l.x("xwininfo -id " + id);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Width: (\d+)\s+Height: (\d+))"))) << info;
  EXPECT_EQ(m[1], "1320");
  EXPECT_EQ(m[2], "800");
  // Centred: the frame's inside starts where a centred 1320 × 800 window starts,
  // give or take the window manager's borders and title bar.
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Absolute upper-left X:\s+(\d+)\s+Absolute upper-left Y:\s+(\d+))")));
  EXPECT_NEAR(std::stoi(m[1]), (1600 - 1320) / 2, 8);
  EXPECT_NEAR(std::stoi(m[2]), (1000 - 800) / 2, 40);
  EXPECT_NE(l.x("xprop -id " + id + " WM_NORMAL_HINTS").find("minimum size: 1320 by 600"), std::string::npos);
  EXPECT_TRUE(fs::exists(l.home.path / "data" / "tarnwick" / "fonts.cache"));

  l.x("wmctrl -c Tarnwick");
  EXPECT_EQ(l.ended(), 0) << tests::slurp(l.err);
}

TEST(Window, CtrlQEndsAFirstRunWithZeroAndTheScreensArePictured) {
  if (!window_tools() || !have("import")) GTEST_SKIP() << "Xvfb, x11-utils, xdotool and ImageMagick are needed";
  {
    Launcher l;
    ASSERT_TRUE(l.server.display());
    l.start();
    ASSERT_TRUE(l.first_frame()) << tests::slurp(l.err);
    l.screenshot("first-run");
    l.x("xdotool search --name '^Tarnwick$' windowfocus --sync key ctrl+q");
    EXPECT_EQ(l.ended(), 0) << tests::slurp(l.err);
    EXPECT_FALSE(fs::exists(l.home.path / "config" / "tarnwick" / "config.toml")) << "a first run writes nothing";
  }
  {
    Launcher l;
    ASSERT_TRUE(l.server.display());
    const std::string broken = "installations = [\"/games/wow\", 'C:\\Games\\WoW']\ninstallations = []\n";
    tests::spit(l.home.path / "config" / "tarnwick" / "config.toml", broken);
    l.start();
    ASSERT_TRUE(l.first_frame()) << tests::slurp(l.err);
    l.screenshot("recovery");
    l.x("xdotool search --name '^Tarnwick$' windowfocus --sync key ctrl+q");
    EXPECT_EQ(l.ended(), 0) << tests::slurp(l.err);
    EXPECT_EQ(tests::slurp(l.home.path / "config" / "tarnwick" / "config.toml"), broken);
  }
}

TEST(Window, BrowsingTheFormAddsAClientThroughTheFileChooser) {
  if (!window_tools()) GTEST_SKIP() << "Xvfb, x11-utils and xdotool are needed";
  Launcher l;
  ASSERT_TRUE(l.server.display());
  const fs::path client = l.home.path / "games" / "wotlk";
  tarnwick::core::testing::build_exe(client / "Wow.exe", tarnwick::core::testing::ExeSpec{});
  ASSERT_FALSE(HasFatalFailure());
  fs::create_directories(client / "Data" / "enUS");
  fs::create_directories(client / "Data" / "esES");
  tests::spit(client / "Data" / "enUS" / "realmlist.wtf", "set realmlist logon.example.com\r\n");
  fs::create_directories(client / "WTF");
  tests::spit(client / "WTF" / "Config.wtf", "SET locale \"enUS\"\r\n");
  // No desktop portal on the session bus: the form's Browse asks zenity, a fake one here.
  const fs::path bin = l.home.path / "bin";
  fs::create_directories(bin);
  tests::spit(bin / "zenity", fmt::format("#!/bin/sh\necho \"$@\" > '{}'\necho '{}'\n", (l.home.path / "zenity.args").string(),
                                          client.string()));
  fs::permissions(bin / "zenity", fs::perms::owner_all);
  l.more_env = {"PATH=" + bin.string() + ":" + std::getenv("PATH"),
                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (l.home.path / "no-bus").string()};
  l.start();
  ASSERT_TRUE(l.first_frame()) << tests::slurp(l.err);
  // The form's Browse button, in the middle of the 1320 x 800 window.
  l.x(fmt::format("xdotool mousemove --window {} 903 445 click 1", l.window_id()));
  const fs::path settings = l.home.path / "config" / "tarnwick" / "config.toml";
  ASSERT_TRUE(tests::eventually([&] { return tests::slurp(settings).find("selected") != std::string::npos; }, 20s))
      << tests::slurp(l.err);
  EXPECT_NE(tests::slurp(l.home.path / "zenity.args").find("--directory"), std::string::npos);
  const std::string saved = tests::slurp(settings);
  EXPECT_NE(saved.find(fmt::format("selected = \"{}\"", fs::canonical(client).string())), std::string::npos) << saved;
  // On the Clients tab: the language pick list, then its second choice, esES.
  l.x("xdotool search --name '^Tarnwick$' windowfocus --sync key ctrl+3");
  ASSERT_TRUE(tests::eventually([&] { return tests::slurp(l.err).find("holds 5 KB") != std::string::npos; }, 10s));
  std::this_thread::sleep_for(300ms);
  l.x(fmt::format("xdotool mousemove --window {} 366 308 click 1", l.window_id()));
  std::this_thread::sleep_for(300ms);
  l.x(fmt::format("xdotool mousemove --window {} 366 366 click 1", l.window_id()));
  EXPECT_TRUE(tests::eventually([&] { return tests::slurp(client / "WTF" / "Config.wtf") == "SET locale \"esES\"\r\n"; }, 10s))
      << tests::slurp(client / "WTF" / "Config.wtf");
  // A wine command typed in, then another tab: saved once. (esES has no
  // realmlist.wtf: its warning moves the field down a line.)
  std::this_thread::sleep_for(300ms);
  l.x(fmt::format("xdotool mousemove --window {} 300 698 click 1", l.window_id()));
  l.x("xdotool search --name '^Tarnwick$' windowfocus --sync type wine64");
  l.x("xdotool search --name '^Tarnwick$' windowfocus --sync key ctrl+1");
  EXPECT_TRUE(tests::eventually([&] { return tests::slurp(settings).find("command = \"wine64\"") != std::string::npos; }, 10s))
      << tests::slurp(settings);
  const std::string log = tests::slurp(l.err);
  std::size_t changed = 0;
  for (auto at = log.find("The launch settings changed"); at != std::string::npos; at = log.find("The launch settings changed", at + 1)) ++changed;
  EXPECT_EQ(changed, 1u) << log;
  l.x("xdotool search --name '^Tarnwick$' windowfocus --sync key ctrl+q");
  EXPECT_EQ(l.ended(), 0) << tests::slurp(l.err);
}

}  // namespace
