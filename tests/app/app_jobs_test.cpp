// Background jobs and opening things in other programs: the texts a job
// ends with, the desktop opener's failures, and opening the AddOns folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "src/app/jobs.h"
#include "src/app/open.h"
#include "tests/app/app_harness.h"

using namespace app_tests;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Got {
  toolkit::Outcome<int> outcome;
};

// A fake xdg-open first on PATH: it notes its arguments and ends with `status`.
struct FakeOpener {
  // Holds the fake `xdg-open` script and the `calls` log it writes.
  tests::TempDir dir;
  // The PATH as found, or an empty string if unset, so the destructor can put it back.
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  explicit FakeOpener(int status) {
    const fs::path script = dir.path / "xdg-open";
    // The script appends each argument on its own line to `calls` and then exits with the given
    // status.
    tests::spit(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + (dir.path / "calls").string() + "\"\nexit " +
                            std::to_string(status) + "\n");
    // Owner read, write and execute bits make the script runnable.
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", (dir.path.string() + ":" + old_path).c_str(), 1);
  }
  // Restores PATH so later tests find the real opener again.
  ~FakeOpener() { ::setenv("PATH", old_path.c_str(), 1); }
  // An empty string when the opener has not been called yet.
  std::string calls() const { return fs::exists(dir.path / "calls") ? tests::slurp(dir.path / "calls") : ""; }
  // The calls once `lines` of them were noted (the opener runs on the blocking pool).
  std::string calls_after(std::size_t lines) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text = calls();
    // Polls every 10 ms until the log has `lines` newlines or ten seconds pass. On timeout it
    // returns whatever was logged, and the caller's comparison then fails.
    while (std::count(text.begin(), text.end(), '\n') < std::ptrdiff_t(lines) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      text = calls();
    }
    return text;
  }
};

}  // namespace

TEST(AppJobs, RunBlockingGivesTheValueOrTheTextOfWhatWentWrong) {
  Harness h;
  // Turns the job's outcome into ShowError text: the value on success, the error text on failure.
  // If no reply comes within `collect`'s timeout, it returns "<nothing>".
  auto run = [&](auto job) {
    h.run(run_blocking<Message>(std::move(job), [](toolkit::Outcome<int> o) -> Message {
      if (!o) return msg::ShowError{o.error()};
      return msg::ShowError{std::to_string(o.value())};
    }));
    auto got = h.collect(1);
    return got.empty() ? std::string("<nothing>") : std::get<msg::ShowError>(got[0]).text;
  };
  EXPECT_EQ(run([]() -> core::Result<int> { return 7; }), "7");
  EXPECT_EQ(run([]() -> core::Result<int> {
              return std::unexpected(core::Error::io("/games/a/Wow.exe", std::make_error_code(std::errc::permission_denied)));
            }),
            error_chain_text(core::Error::io("/games/a/Wow.exe", std::make_error_code(std::errc::permission_denied))));
  const std::string thrown = run([]() -> core::Result<int> { throw std::runtime_error("disk \"gone\""); });
  EXPECT_TRUE(thrown.starts_with("task ")) << thrown;
  EXPECT_TRUE(thrown.ends_with(R"(panicked with message "disk \"gone\"")")) << thrown;
  // The loop goes on after a job threw.
  EXPECT_EQ(run([] { return 1; }), "1");

  // A job the runtime drops before it ran is cancelled.
  auto rt = toolkit::Runtime::start({.workers = 1, .max_blocking_threads = 1}).value();
  // A separate runtime with one worker and one blocking thread, so the second job must queue
  // behind the sleeper.
  auto box = std::make_shared<toolkit::Mailbox>();
  toolkit::Executor exec(*rt, box);
  auto sleeper = run_blocking<Message>([] { std::this_thread::sleep_for(100ms); return 0; },
                                       [](toolkit::Outcome<int>) -> Message { return msg::Refresh{}; });
  auto queued = run_blocking<Message>([] { return 2; }, [](toolkit::Outcome<int> o) -> Message {
    return msg::ShowError{o ? "ran" : o.error()};
  });
  exec.run(std::move(sleeper).into_core());
  exec.run(std::move(queued).into_core());
  // 20 ms lets the 100 ms sleeper start but not finish, so the queued job has not run when the
  // runtime shuts down.
  std::this_thread::sleep_for(20ms);
  rt->shutdown();
  std::string cancelled;
  // The sleeper's Refresh reply, if any, is skipped. Only a ShowError, which only the queued job
  // can send, is kept; it must report cancellation.
  for (auto& letter : box->drain()) {
    auto m = std::move(std::get<toolkit::AnyMessage>(letter)).take<Message>();
    if (auto* e = std::get_if<msg::ShowError>(&m)) cancelled = e->text;
  }
  EXPECT_TRUE(cancelled.starts_with("task ")) << cancelled;
  EXPECT_TRUE(cancelled.ends_with(" was cancelled")) << cancelled;
}

TEST(AppJobs, AFailingOpenerGivesOneToastEvenTwice) {
  FakeOpener opener(3);
  Harness h;
  h.send(msg::OpenWebsite{});
  h.send(msg::OpenWebsite{});
  // Both failing opens send a reply and both are fed back, yet the error list holds one entry.
  // Identical texts do not pile up.
  EXPECT_EQ(h.pump(2).size(), 2u);
  ASSERT_EQ(h.app.errors.size(), 1u);
  EXPECT_EQ(h.app.errors[0], std::string("Could not open ") + WEBSITE + ": xdg-open ended with status 3");

  // A name that is no UTF-8 reaches the opener as it is; the text shows U+FFFD.
  const fs::path odd = h.dir.path / "caf\xe9";
  h.run(open_with_program(odd).map([](std::string text) -> Message { return msg::ShowError{std::move(text)}; }));
  auto got = h.collect(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(std::get<msg::ShowError>(got[0]).text,
            "Could not open " + h.dir.path.string() + "/caf\uFFFD: xdg-open ended with status 3");
  // The log proves three calls: the website twice, then the raw path bytes.
  EXPECT_EQ(opener.calls_after(3), std::string(WEBSITE) + "\n" + WEBSITE + "\n" + odd.string() + "\n");
}

TEST(AppJobs, AnOpenedTargetLeavesTheToastsAlone) {
  FakeOpener opener(0);
  Harness h;
  h.send(msg::Settings{settings_msg::OpenLink{"https://example.org/discord"}});
  // With a zero exit status the opener runs but sends back nothing. `settle` then feeds back any
  // replies until 300 ms pass quietly.
  EXPECT_EQ(opener.calls_after(1), "https://example.org/discord\n");
  h.settle();
  EXPECT_TRUE(h.app.errors.empty());
}

TEST(AppJobs, OpenFolderCreatesTheAddOnsFolderFirst) {
  FakeOpener opener(0);
  Harness h;
  // With no client open, OpenFolder starts nothing, so no reply arrives within 100 ms.
  h.send(msg::OpenFolder{});  // no client: nothing
  EXPECT_TRUE(h.collect(1, 100ms).empty());

  // A lowercase `interface` folder already exists, so `AddOns` is made inside it rather than under
  // a new `Interface`.
  fs::create_directories(h.dir.path / "interface");
  h.open(h.dir.path);
  h.send(msg::OpenFolder{});
  EXPECT_EQ(opener.calls_after(1), (h.dir.path / "interface" / "AddOns").string() + "\n");
  h.settle();
  // An existing folder in another case is used, not made again beside it.
  EXPECT_TRUE(fs::is_directory(h.dir.path / "interface" / "AddOns"));
  EXPECT_FALSE(fs::exists(h.dir.path / "Interface"));
  EXPECT_TRUE(h.app.errors.empty());

  // A folder that can't be made gives one toast at once and opens nothing.
  tests::spit(h.dir.path / "blocked", "a file");
  h.open(h.dir.path / "blocked");
  h.send(msg::OpenFolder{});
  ASSERT_EQ(h.app.errors.size(), 1u);
  EXPECT_TRUE(h.app.errors[0].starts_with("Could not open " + (h.dir.path / "blocked").string())) << h.app.errors[0];
  EXPECT_TRUE(h.collect(1, 200ms).empty());
}

TEST(AppJobs, PageTargetsOpenOnlyWebAddressesAndLocalFiles) {
  FakeOpener opener(0);
  Harness h;
  struct Case {
    std::string target;
    bool opens;
  };
  // Only http or https addresses, in any letter case, and absolute paths not ending in `.desktop`,
  // in any case, reach the opener. Every other target is turned down with a "Could not open" text.
  const std::vector<Case> cases = {
      {"https://github.com/a/b", true},
      {"HTTP://example.org/x", true},
      {"/home/me/readme.txt", true},
      {"file:///usr/bin/xterm", false},
      {"/home/me/evil.desktop", false},
      {"/home/me/Evil.DESKTOP", false},
      {"javascript:alert(1)", false},
      {"-oProxyCommand=x", false},
      {"relative/path", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    h.run(open_target_task(c.target).map([](std::string text) -> Message { return msg::ShowError{std::move(text)}; }));
    // A target that opens sends nothing back, because the opener exits 0. A refused one sends its
    // error within the 300 ms window.
    auto got = h.collect(1, 300ms);
    EXPECT_EQ(got.empty(), c.opens);
    if (!got.empty()) {
      EXPECT_TRUE(std::get<msg::ShowError>(got[0]).text.starts_with("Could not open " + c.target + ": "));
    }
  }
  // The log holds only the three allowed targets, in order, so no refused target ever reached the
  // opener.
  EXPECT_EQ(opener.calls_after(3), "https://github.com/a/b\nHTTP://example.org/x\n/home/me/readme.txt\n");
}
