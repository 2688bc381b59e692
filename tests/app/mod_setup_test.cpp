// A release's setup programs run through the wine command: a fake wine on
// the settings' command line that runs each program as a shell script, so
// that every test writes the program it needs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "core/digest.h"
#include "fluent/langid.h"
#include "src/i18n.h"
#include "src/mods/setup_run.h"
#include "tests/app/log_capture.h"
#include "tests/support.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The client folder under the temporary directory has an enUS locale and a tools folder. The fake
// wine script execs /bin/sh with all its arguments, so each setup program is a shell script the
// test writes. `steps` gathers every progress message the runner sends, under `mutex`, because
// `lines()` may read it from another thread.
struct SetupTest : ::testing::Test {
  tests::TempDir dir;
  core::ClientIdentity client;
  Launch launch;
  core::mods::Release release;
  std::mutex mutex;
  std::vector<ModJobStep> steps;

  void SetUp() override {
    apply_language(*fluent::parse_language_identifier("en"));
    client.folder = dir.path / "client";
    client.exe = client.folder / "Wow.exe";
    client.locale = core::Locale::enUS;
    fs::create_directories(client.folder / "tools");
    const fs::path wine = dir.path / "fake-wine";
    tests::spit(wine, "#!/bin/sh\nexec /bin/sh \"$@\"\n");
    // Without execute permission the runner could not start the fake wine.
    fs::permissions(wine, fs::perms::owner_all);
    launch.command = wine.string();
  }

  // Puts a program into the client and lists it in the release as one more step.
  void step(const std::string& run, const std::string& script, std::vector<std::string> arguments = {}) {
    tests::spit(client.folder / run, script);
    // The release lists the program with the SHA-256 of this exact script text. The runner
    // compares that digest with the file on disk, as the changed-file test shows.
    release.files.push_back({run, core::sha256_hex(script)});
    release.setup.push_back({run, std::move(arguments), "made.txt"});
  }

  std::expected<void, std::string> run(const std::function<bool()>& stop = {}) {
    // Each progress message is appended under the lock, so `lines()` sees whole entries only.
    return run_mod_setup(client, launch, release, ModJobSender([this](ModJobStep s) {
                           std::lock_guard lock(mutex);
                           steps.push_back(std::move(s));
                         }),
                         stop);
  }

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& s : steps) {
      // std::get throws if a message is not RunningSetup, so these tests expect the runner to send
      // only setup steps.
      const auto& r = std::get<mod_step::RunningSetup>(s);
      // Formats as "number/count line", with "-" when the step carries no line. For example, "1/1
      // -" is the announcement of the first of one step before it prints anything.
      out.push_back(fmt::format("{}/{} {}", r.number, r.count, r.line.value_or("-")));
    }
    return out;
  }
};

TEST_F(SetupTest, OutcomesAndWhatIsShown) {
  struct Case {
    const char* name;
    std::string script;
    std::optional<std::string> failure;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases{
      {"lines on standard output", "echo Patching...\necho '   done  '\n", std::nullopt,
       {"1/1 -", "1/1 Patching...", "1/1 done"}},
      {"wine's debug line is passed over",
       "echo 0024:fixme:ntdll:NtQuerySystemInformation >&2\necho 'Cannot open Wow.exe' >&2\nexit 1\n",
       "its setup failed: Cannot open Wow.exe", {"1/1 -"}},
      {"the last stdout line when stderr is blank", "echo 'writing 3 files'\necho '   ' >&2\nexit 2\n",
       "its setup failed: writing 3 files", {"1/1 -", "1/1 writing 3 files"}},
      {"stderr before stdout", "echo out\necho err >&2\nexit 1\n", "its setup failed: err", {"1/1 -", "1/1 out"}},
      {"nothing said", "exit 1\n", "its setup failed", {"1/1 -"}},
      {"stderr with success", "echo warning >&2\n", std::nullopt, {"1/1 -"}},
      {"CR LF and a tab", "printf 'Patching\\tWow.exe\\r\\n'\n", std::nullopt, {"1/1 -", "1/1 Patching Wow.exe"}},
      {"bad bytes on stdout", "printf 'ok\\n\\377\\n'\n", "could not run tools/setup.exe: stream did not contain valid UTF-8",
       {"1/1 -", "1/1 ok"}},
      {"bad bytes end stderr only", "echo first >&2\nprintf '\\377\\n' >&2\necho later >&2\nexit 1\n",
       "its setup failed: first", {"1/1 -"}},
  };
  // Each case starts from an empty release and no messages, so the case runs exactly one step, and
  // step() overwrites the same program file.
  for (const auto& c : cases) {
    release = {};
    steps.clear();
    step("tools/setup.exe", c.script);
    auto result = run();
    if (c.failure) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), *c.failure) << c.name;
    } else {
      // gtest evaluates the streamed error only when the expectation fails, that is when `result`
      // holds an error.
      EXPECT_TRUE(result) << c.name << ": " << result.error();
    }
    EXPECT_EQ(lines(), c.shown) << c.name;
  }
}

TEST_F(SetupTest, WineDebugLinesAreLoggedAtDebugOnly) {
  step("tools/setup.exe", "echo 0024:fixme:ntdll:NtQuerySystemInformation >&2\necho said >&2\n");
  {
    // At info level the program's stderr lines are logged with its path in front, but wine's debug
    // lines are not. The running line is matched exactly, trailing space included, since no
    // arguments follow it.
    tests::LogCapture info("warn,tarnwick=info");
    ASSERT_TRUE(run());
    EXPECT_FALSE(info.has("tools/setup.exe: 0024:fixme:ntdll:NtQuerySystemInformation"));
    EXPECT_TRUE(info.has("tools/setup.exe: said"));
    EXPECT_TRUE(info.has("Running tools/setup.exe "));
  }
  // The info capture has already ended, so this one starts from an empty list at debug level.
  tests::LogCapture debug("warn,tarnwick=debug");
  ASSERT_TRUE(run());
  EXPECT_TRUE(debug.has("tools/setup.exe: 0024:fixme:ntdll:NtQuerySystemInformation"));
}

TEST_F(SetupTest, LocaleArguments) {
  // Every {locale} in an argument is replaced, even several in one argument: "{locale}/{locale}"
  // becomes "enUS/enUS". An argument without the placeholder, such as "plain", passes through
  // unchanged.
  step("tools/setup.exe", "echo \"$1 $2 $3\"\ntouch started\n", {"--locale={locale}", "{locale}/{locale}", "plain"});
  ASSERT_TRUE(run());
  EXPECT_EQ(lines().back(), "1/1 --locale=enUS enUS/enUS plain");

  // With no client locale, a step that needs {locale} fails before anything runs. No "started"
  // file appears and no progress is sent.
  client.locale.reset();
  steps.clear();
  fs::remove(client.folder / "started");
  auto failed = run();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the client has no language data in its Data folder");
  EXPECT_FALSE(fs::exists(client.folder / "started"));
  EXPECT_TRUE(steps.empty());

  release = {};
  // Arguments without a placeholder need no locale, so this release runs even though the client
  // still has none.
  step("tools/plain.exe", "echo \"$1\"\n", {"--quiet"});
  EXPECT_TRUE(run());
}

TEST_F(SetupTest, TheProgramMustBeTheFileTheReleaseHas) {
  // The release lists a program that is not on disk, and the failure carries the system's error
  // text.
  release.files.push_back({"tools/gone.exe", core::sha256_hex("x")});
  release.setup.push_back({"tools/gone.exe", {}, "made.txt"});
  auto missing = run();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "could not run tools/gone.exe: No such file or directory");

  release = {};
  step("tools/setup.exe", "touch started\n");
  // This overwrites the program after step() recorded the digest of the first script, so the
  // digests differ. The program is refused before it starts, and no progress is sent.
  tests::spit(client.folder / "tools" / "setup.exe", "touch started\n# changed since the install\n");
  auto changed = run();
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), "could not run tools/setup.exe: tools/setup.exe isn't the file its release has");
  EXPECT_FALSE(fs::exists(client.folder / "started"));
  EXPECT_TRUE(steps.empty());
}

TEST_F(SetupTest, TheLaunchEnvironmentReachesTheProgram) {
  // The environment text is split into shell-like words with the quotes removed. The script also
  // prints `pwd`, showing that the program runs in the client folder.
  launch.env = "WINEPREFIX='" + (dir.path / "prefix").string() + "' EXTRA=1";
  step("tools/setup.exe", "echo \"$WINEPREFIX $EXTRA\"\npwd\n");
  ASSERT_TRUE(run());
  EXPECT_EQ(lines(), (std::vector<std::string>{"1/1 -", "1/1 " + (dir.path / "prefix").string() + " 1",
                                               "1/1 " + client.folder.string()}));

  // Words that are not NAME=value assignments make the run fail with a message about environment
  // variables.
  launch.env = "NOT A WORD";
  auto bad = run();
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("environment variables"), std::string::npos) << bad.error();
}

TEST_F(SetupTest, AFailedStepEndsTheRun) {
  // The first step exits with status 3. Only its announcement "1/2 -" is sent, and the second
  // program never starts.
  step("tools/first.exe", "exit 3\n");
  step("tools/second.exe", "touch started\n");
  auto result = run();
  ASSERT_FALSE(result);
  EXPECT_EQ(lines(), (std::vector<std::string>{"1/2 -"}));
  EXPECT_FALSE(fs::exists(client.folder / "started"));
}

TEST_F(SetupTest, NoStepsNoProgress) {
  // With no setup steps the wine command is never used, so even a path that does not exist
  // succeeds with no progress.
  launch.command = "/nowhere/wine";
  EXPECT_TRUE(run());
  EXPECT_TRUE(steps.empty());
}

TEST_F(SetupTest, ADroppedJobLeavesNoProcessBehind) {
  // The script starts a background sleep, records its own pid and the sleep's pid, says "started",
  // then waits. The dropper thread polls for up to about 5 s until two lines ("1/1 -" and "1/1
  // started") have arrived, then raises the stop flag.
  step("tools/setup.exe", "sleep 30 &\necho $! > child\necho $$ > leader\necho started\nwait\n");
  std::atomic<bool> dropped{false};
  std::thread dropper([&] {
    for (int i = 0; i < 500 && lines().size() < 2; ++i) std::this_thread::sleep_for(10ms);
    dropped = true;
  });
  auto result = run([&] { return dropped.load(); });
  dropper.join();
  ASSERT_FALSE(result);
  // The pid files are read only after run() has returned, by which time the script has written
  // both.
  const pid_t leader = std::stoi(tests::slurp(client.folder / "leader"));
  const pid_t child = std::stoi(tests::slurp(client.folder / "child"));
  // kill with signal 0 returns -1 once the process no longer exists.
  EXPECT_EQ(::kill(leader, 0), -1);
  // The background sleep, reparented away from us, goes with the group.
  bool gone = false;
  // Polls for up to about 2 s, because the group's removal need not be immediate.
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = ::kill(child, 0) == -1;
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace tarnwick
