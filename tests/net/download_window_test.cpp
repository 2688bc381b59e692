// A new client through the add-a-client form of the real program on a private
// X server: its .torrent address served on loopback, the folder answered by a
// fake zenity, and a libtorrent session seeding the fixture client on
// 127.0.0.1 that holds back its uploads while the test looks at the dialog.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/app/launcher.h"
#include "tests/net/server.h"
#include "tests/net/torrent_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tests::Screen;
using Rgb = std::array<std::uint8_t, 3>;

constexpr Rgb RIM{104, 100, 96};
constexpr Rgb IRON{53, 50, 48};
constexpr Rgb WELL{3, 3, 5};
constexpr Rgb NOTICE{17, 130, 4};

// The blue of a main button or of a progress bar's filled part.
bool blue(const Rgb& p) { return p[2] >= 95 && p[2] > p[0] + 60 && p[1] >= 50 && p[1] < p[2]; }

// A row of a progress bar that starts at x: at least 150 pixels, blue where
// it is filled and the empty track after, between the bar's border or its
// blue at either end. Gives where it ends and how many pixels are filled.
std::optional<std::pair<int, int>> bar_row(const Screen& s, int x, int y) {
  const auto edge = [](const Rgb& p) { return p == IRON || blue(p); };
  if (!edge(s.at(x, y)) || (x > 0 && edge(s.at(x - 1, y)))) return std::nullopt;
  // Up to two blended pixels where the filled part meets the empty one.
  int filled = 0, blended = 0, last_edge = x;
  for (int end = x; end < s.width; ++end) {
    const Rgb p = s.at(end, y);
    if (blue(p)) {
      ++filled;
    } else if (p != WELL && p != IRON && ++blended > 2) {
      break;
    }
    if (edge(p)) last_edge = end;
  }
  if (last_edge - x + 1 < 150) return std::nullopt;
  return std::pair{last_edge, filled};
}

// The share of the dialog's progress bar that is filled, when a bar shows:
// rows as bar_row finds them, 6 to 10 of them above each other.
std::optional<double> progress_shown(const Screen& s) {
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const auto row = bar_row(s, x, y);
      if (!row) continue;
      int height = 1;
      while (y + height < s.height && bar_row(s, x, y + height)) ++height;
      if (height >= 6 && height <= 10) return static_cast<double>(row->second) / (row->first - x + 1);
      x = row->first;
    }
  }
  return std::nullopt;
}

// Whether a row holds at least `length` pixels of the colour one after another.
bool has_line_of(const Screen& s, const Rgb& colour, int length) {
  for (int y = 0; y < s.height; ++y) {
    int run = 0;
    for (int x = 0; x < s.width; ++x) {
      run = s.at(x, y) == colour ? run + 1 : 0;
      if (run >= length) return true;
    }
  }
  return false;
}
// The dialog's frame, or the green frame of a notice.
bool dialog_shown(const Screen& s) { return has_line_of(s, RIM, 300); }
bool notice_shown(const Screen& s) { return has_line_of(s, NOTICE, 300); }

// The middle of the largest main (blue) button below the middle of the window.
std::optional<std::pair<int, int>> blue_button(const Screen& s) {
  int left = s.width, right = -1, top = s.height, bottom = -1;
  for (int y = s.height / 2; y < s.height; ++y) {
    int run = 0;
    for (int x = 0; x < s.width; ++x) {
      run = blue(s.at(x, y)) ? run + 1 : 0;
      if (run >= 40) {
        left = std::min(left, x - run + 1);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (right < 0 || bottom - top < 12) return std::nullopt;
  return std::pair{(left + right) / 2, (top + bottom) / 2};
}

TEST(DownloadWindow, ANewClientFromATorrentAddressIsOfferedDownloadedAndListed) {
  if (!tests::Launcher::tools() || !tests::have("import") || !tests::have("convert")) {
    GTEST_SKIP() << "Xvfb, x11-utils, xdotool and ImageMagick are needed";
  }
  // The seeder holds back every byte until the dialog was looked at.
  tests::Seeder seeder;
  seeder.handle.set_upload_limit(1);
  const auto seeded = seeder.root.path / "Client";
  tests::TestServer server{false};
  server.server().Get("/client.torrent", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(seeder.torrent, "application/x-bittorrent");
  });
  server.start();

  tests::Launcher l;
  ASSERT_TRUE(l.server.display());
  const fs::path games = l.home.path / "games";
  fs::create_directories(games);
  // No desktop portal on the session bus: the form's Browse asks zenity, a fake one here.
  const fs::path bin = l.home.path / "bin";
  fs::create_directories(bin);
  const fs::path asked = l.home.path / "zenity.args";
  tests::spit(bin / "zenity", fmt::format("#!/bin/sh\necho '{}'\necho \"$@\" > '{}'\n", games.string(), asked.string()));
  fs::permissions(bin / "zenity", fs::perms::owner_all);
  l.more_env = {"PATH=" + bin.string() + ":" + std::getenv("PATH"),
                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (l.home.path / "no-bus").string(), "TARNWICK_TORRENT_LOCAL=1",
                fmt::format("TARNWICK_PEERS=127.0.0.1:{}", seeder.session->listen_port())};
  l.start();
  ASSERT_TRUE(l.first_frame()) << l.log();

  // The form's torrent road: its frame grows up to row 190; no bar shows on it.
  l.click(651, 345);
  const auto form = l.shown([](const Screen& s) { return s.at(660, 190) == RIM || s.at(660, 191) == RIM; });
  ASSERT_TRUE(form) << l.log();
  EXPECT_FALSE(progress_shown(*form));
  l.click(600, 370);
  l.keys(fmt::format("type '{}/client.torrent'", server.base()));
  // Continue lights up once the address is in, and again once zenity gave the folder.
  const auto continue_lit = [](const Screen& s) {
    const auto at = blue_button(s);
    return at && std::abs(at->first - 903) < 30 && std::abs(at->second - 569) < 10;
  };
  ASSERT_TRUE(l.shown(continue_lit)) << "the address wasn't typed in";
  l.click(903, 476);
  ASSERT_TRUE(tests::eventually([&] { return !tests::slurp(asked).empty(); }, 20s)) << l.log();
  EXPECT_NE(tests::slurp(asked).find("--directory"), std::string::npos);
  ASSERT_TRUE(l.shown(continue_lit));
  // A press that came while the pick was still being taken in is inert: press again then.
  l.click(903, 569);
  if (!l.logged("Finding the torrent of", 10s)) l.click(903, 569);

  // Wow.exe alone, held back by the seeder: the dialog shows it being fetched, with an empty bar.
  ASSERT_TRUE(l.logged(fmt::format("Downloading Wow.exe of Client into {}", (games / ".download").string()))) << l.log();
  auto getting = l.shown([](const Screen& s) { return dialog_shown(s) && progress_shown(s) == 0.0; });
  ASSERT_TRUE(getting) << l.log();
  l.keep_screen("download-window-getting-exe");

  // Let it through: the offer.
  seeder.handle.set_upload_limit(0);
  ASSERT_TRUE(l.logged("Client holds a client, version 3.3.5.12340, in enUS: asking whether to download it")) << l.log();
  auto offer = l.shown([](const Screen& s) { return dialog_shown(s) && !progress_shown(s) && blue_button(s); });
  ASSERT_TRUE(offer) << l.log();
  l.keep_screen("download-window-offer");

  // Download, slowly, then held back again halfway.
  std::int64_t total = 0;
  for (const auto& file : seeder.files) total += static_cast<std::int64_t>(fs::file_size(seeded / file));
  seeder.handle.set_upload_limit(32 * 1024);
  const auto [x, y] = *blue_button(*offer);
  l.click(x, y);
  ASSERT_TRUE(l.logged("Downloading Client, ")) << l.log();
  ASSERT_TRUE(tests::eventually([&] { return seeder.handle.status().total_payload_upload >= total / 2; }, 60s));
  seeder.handle.set_upload_limit(1);
  std::optional<double> part;
  auto downloading = l.shown([&](const Screen& s) {
    part = progress_shown(s);
    return dialog_shown(s) && part && *part > 0.1 && *part < 0.95;
  });
  ASSERT_TRUE(downloading) << l.log() << "\nlast share shown: " << part.value_or(-1);
  l.keep_screen("download-window-downloading");

  // The rest: the client is in place, listed and selected, with its notice.
  seeder.handle.set_upload_limit(0);
  ASSERT_TRUE(l.logged("Downloaded Client: it is ready to play.", 60s)) << l.log();
  const fs::path settings = l.home.path / "config" / "tarnwick" / "config.toml";
  const std::string client = fs::canonical(games).string();
  ASSERT_TRUE(tests::eventually(
      [&] { return tests::slurp(settings).find(fmt::format("selected = \"{}\"", client)) != std::string::npos; }, 20s))
      << tests::slurp(settings);
  EXPECT_NE(tests::slurp(settings).find(fmt::format("installations = [\"{}\"]", client)), std::string::npos)
      << tests::slurp(settings);
  for (const auto& file : seeder.files) {
    EXPECT_EQ(tests::slurp(games / file), tests::slurp(seeded / file)) << file;
  }
  EXPECT_FALSE(fs::exists(games / ".download"));
  auto done = l.shown(notice_shown);
  ASSERT_TRUE(done);
  l.keep_screen("download-window-done");

  l.keys("key ctrl+q");
  EXPECT_EQ(l.ended(), 0) << l.log();
}

}  // namespace
