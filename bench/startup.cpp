// Start-up of the launcher against the toolkit's demo, both on one private X
// server in one run: the time from the start of the process to its first
// presented frame (the runner's debug line "Presented the first frame"), and
// the resident memory right after it. The launcher starts with a warm font
// cache and two fixture clients; the best of five runs counts for each.
// Target: both ratios <= 2, so that no blank window is ever seen.
#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "tests/app/process_support.h"
#include "tests/core/pe_fixture.h"
#include "tests/toolkit/xvfb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Sample {
  double seconds = 0;
  long rss_kib = 0;
};

long resident_kib(pid_t pid) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

std::optional<Sample> start_once(const std::string& program, const fs::path& home, const std::vector<std::string>& env) {
  const fs::path err = home / "stderr";
  fs::remove(err);
  const auto started = Clock::now();
  const pid_t pid = tests::start_child({program}, home, env, err);
  std::optional<Sample> sample;
  const auto deadline = started + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    if (tests::slurp(err).find("Presented the first frame") != std::string::npos) {
      sample = Sample{std::chrono::duration<double>(Clock::now() - started).count(), resident_kib(pid)};
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(pid, SIGKILL);
  tests::finish_child(pid);
  return sample;
}

std::optional<Sample> best_of(int runs, const std::string& program, const fs::path& home,
                              const std::vector<std::string>& env) {
  std::optional<Sample> best;
  for (int i = 0; i < runs; ++i) {
    auto s = start_once(program, home, env);
    if (!s) return std::nullopt;
    if (!best) {
      best = s;
    } else {
      best->seconds = std::min(best->seconds, s->seconds);
      best->rss_kib = std::min(best->rss_kib, s->rss_kib);
    }
  }
  return best;
}

}  // namespace

int main() {
  const std::string launcher = std::string(TARNWICK_BINARY_DIR) + "/tarnwick";
  const std::string demo = std::string(TARNWICK_BINARY_DIR) + "/toolkit_demo";
  if (!toolkit_tests::Xvfb::available() || !fs::exists(launcher) || !fs::exists(demo)) {
    fmt::print("Xvfb, tarnwick and toolkit_demo are needed\n");
    return 1;
  }
  toolkit_tests::Xvfb server(1600, 1000);
  if (!server.display()) return 1;
  tests::TempDir home;
  std::string settings = "installations = [";
  for (const char* name : {"client-one", "client-two"}) {
    const fs::path client = home.path / name;
    tarnwick::core::testing::build_exe(client / "Wow.exe", {});
    fs::create_directories(client / "Data" / "enUS");
    settings += fmt::format("\"{}\", ", client.string());
  }
  settings += "]\n";
  fs::create_directories(home.path / "config" / "tarnwick");
  tests::spit(home.path / "config" / "tarnwick" / "config.toml", settings);
  tests::spit(home.path / "wotlk.json", R"({"version": 2, "sources": [], "addons": []})");
  tests::spit(home.path / "mods.json", R"({"version": 2, "mods": []})");
  const std::vector<std::string> env{"DISPLAY=" + *server.display(), "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY=",
                                     "XDG_CONFIG_HOME=" + (home.path / "config").string(),
                                     "XDG_DATA_HOME=" + (home.path / "data").string(), "HOME=" + home.path.string(),
                                     "TARNWICK_CONFIG=", "TARNWICK_INDEX=" + (home.path / "wotlk.json").string(),
                                     "TARNWICK_MODS=" + (home.path / "mods.json").string(), "TARNWICK_RELEASE=",
                                     "TARNWICK_LOG=warn,toolkit::window=debug"};
  // One run first, so that the font cache is warm.
  if (!start_once(launcher, home.path, env)) {
    fmt::print("tarnwick showed no first frame\n");
    return 1;
  }
  const auto ours = best_of(5, launcher, home.path, env);
  const auto reference = best_of(5, demo, home.path, env);
  if (!ours || !reference) {
    fmt::print("a program showed no first frame\n");
    return 1;
  }
  fmt::print("first frame: tarnwick {:.0f} ms, toolkit demo {:.0f} ms, ratio {:.2f} (target <= 2)\n",
             ours->seconds * 1000, reference->seconds * 1000, ours->seconds / reference->seconds);
  fmt::print("resident memory after it: tarnwick {} KiB, toolkit demo {} KiB, ratio {:.2f} (target <= 2)\n",
             ours->rss_kib, reference->rss_kib, double(ours->rss_kib) / double(reference->rss_kib));
  return 0;
}
