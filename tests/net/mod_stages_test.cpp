// Both stages of a mod install against a loopback release host: step
// numbers, kept copies that prove bad, failures that are not retried, the
// final message of each stream, and the removal and set-aside tasks.
#include <gtest/gtest.h>

#include "core/clients/marker.h"
#include "core/mods/record.h"
#include "core/mods/removal.h"
#include "src/mods/handler.h"
#include "src/mods/job_tasks.h"
#include "src/mods/prepare_release.h"
#include "src/mods/put_release.h"
#include "tests/app/log_capture.h"
#include "tests/net/mod_jobs_support.h"

namespace mod_jobs_tests {
namespace {

// "step/of" of each item as the page shows it.
std::vector<std::string> shown(ModJobProgress progress, const std::vector<ModJobStep>& items) {
  // Sets each item as the current step of a copy of the progress and formats its number over the
  // count the page shows; the dereference assumes every item has a number.
  std::vector<std::string> out;
  for (const auto& item : items) {
    progress.what = item;
    out.push_back(fmt::format("{}/{}", *step_number(progress), shown_step_count(progress)));
  }
  return out;
}

// Counts lines that begin with the warning about this release's kept copies.
std::size_t warnings_about_kept_copies(const std::vector<std::string>& lines) {
  return std::count_if(lines.begin(), lines.end(),
                       [](const std::string& l) { return l.starts_with("The copies kept of HD Textures 1.0"); });
}

// Each test gets a fresh server, client folder and temporary folders, so hit counts and checks
// start at zero.
struct Stages : ::testing::Test {
  ReleaseServer server;
  Client client;
  tests::TempDir kept;
  tests::TempDir cache;
  tests::TempDir scripts;
  // One setup step: run setup.exe with "--locale={locale}", naming made.txt; server is declared
  // earlier, so it is built first.
  core::mods::Mod mod = server.mod({{"setup.exe", {"--locale={locale}"}, "made.txt"}});
  Launch launch;
  int checks = 0;

  void SetUp() override {
    const auto wine = scripts.path / "wine";
    // The launch command becomes this script: it prints "Patching" with its second argument and
    // writes made.txt in its working folder, and the install test expects that argument to be the
    // filled "--locale=enUS".
    tests::spit(wine, "#!/bin/sh\necho \"Patching $2\"\necho done > made.txt\n");
    // Owner read, write and execute, so the script can be run.
    fs::permissions(wine, fs::perms::owner_all);
    launch.command = wine.string();
  }

  PrepareRelease first_stage() {
    // Each call builds a fresh first stage over the fixture's client, mod, cache and kept folders;
    // access(true) sends downloads through the GitHub credentials and the redirect-free client.
    return PrepareRelease{client.identity,
                          mod,
                          mod.releases[0],
                          std::make_shared<const std::vector<core::mods::Mod>>(std::vector{mod}),
                          std::nullopt,
                          [this](const fs::path&, const std::vector<core::mods::Mod>&, const core::mods::Mod&,
                                 const core::mods::InstallPlan& plan,
                                 const core::mods::ReleaseFacts& facts) -> std::optional<ReleaseReport> {
                            // Counts calls and checks one set of facts and two placed files, then
                            // reports one conflict line.
                            ++checks;
                            EXPECT_EQ(facts.size(), 1u);
                            EXPECT_EQ(plan.placed.size(), 2u);
                            return ReleaseReport{{"overrides the logo"}, std::nullopt};
                          },
                          cache.path,
                          kept.path,
                          server.access(true)};
  }
  PutRelease second_stage(ReleaseFiles known = {}) {
    // `known` carries files the first stage left in memory; left empty, this stage fetches for
    // itself.
    return PutRelease{mod, client.identity, kept.path, mod.releases[0], {}, launch, server.access(true),
                      std::move(known), false, std::nullopt};
  }
  // Where the release zip is kept, named from its GitHub address.
  fs::path kept_copy() const { return download_file_name(kept.path, "hd", "1.0", ReleaseServer::RELEASE); }
};

TEST_F(Stages, TwoStageInstallShowsItsStepsAndEndsSetUp) {
  Steps first;
  auto prepared = prepare_mod_release(first_stage(), first.sender());
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ(checks, 1);
  ASSERT_TRUE(prepared->conflicts);
  EXPECT_EQ(prepared->conflicts->lines, std::vector<std::string>{"overrides the logo"});
  // The fresh download is kept and confirmed on disk, so memory lets it go.
  EXPECT_TRUE(prepared->downloads.empty());
  EXPECT_EQ(tests::slurp(kept_copy()), server.zip);
  // Two stages of one mod make four steps: the first stage shows 1/4 and 2/4, the second 3/4 then
  // 4/4 twice, since the setup output line stays on step 4.
  const auto start = starting_progress(1, true);
  EXPECT_EQ(start.steps, 4u);
  EXPECT_EQ(shown(start, first.items), (std::vector<std::string>{"1/4", "2/4"}));

  Steps second;
  auto put = put_mod_release(second_stage(prepared->downloads), second.sender());
  ASSERT_TRUE(put) << put.error();
  EXPECT_EQ(shown(start, second.items), (std::vector<std::string>{"3/4", "4/4", "4/4"}));
  EXPECT_EQ(std::get<mod_step::RunningSetup>(second.items.back()).line, "Patching --locale=enUS");
  // One download for both stages: with nothing held in memory, the second stage reads the kept
  // copy.
  EXPECT_EQ(server.hit("/release/hd.zip"), 1);

  // The marker records that setup ran, the version and the placed files.
  const auto marker = core::read_mod_marker(client.dir.path, "hd");
  ASSERT_TRUE(marker);
  EXPECT_TRUE(marker->set_up);
  EXPECT_EQ(marker->version, "1.0");
  EXPECT_TRUE(marker->files.contains("Data/patch-x.MPQ"));
  EXPECT_EQ(tests::slurp(client.dir.path / "Data" / "patch-x.MPQ"), server.mpq);
  EXPECT_TRUE(fs::exists(client.dir.path / "made.txt"));
}

TEST_F(Stages, OneStageInstallDownloadsItself) {
  Steps steps;
  auto put = put_mod_release(second_stage(), steps.sender());
  ASSERT_TRUE(put) << put.error();
  // Run alone, the stage shows three steps: its first item is 1/3 and putting files is 2/3.
  EXPECT_EQ(shown(starting_progress(1, false), steps.items).front(), "1/3");
  EXPECT_EQ(shown(starting_progress(1, false), {mod_step::PuttingFiles{}}), std::vector<std::string>{"2/3"});
  EXPECT_EQ(tests::slurp(kept_copy()), server.zip);

  // A second install is served from the kept copy.
  tests::LogCapture log("trace");
  Steps again;
  ASSERT_TRUE(put_mod_release(second_stage(), again.sender()));
  // Still one hit and no Downloading step: the second install reads the kept copy and logs so
  // once.
  EXPECT_EQ(server.hit("/release/hd.zip"), 1);
  EXPECT_TRUE(again.received().empty());
  EXPECT_EQ(log.count(std::string(ReleaseServer::RELEASE) + ": as kept"), 1u);
}

TEST_F(Stages, ABadKeptCopyIsFetchedAgainInEitherStage) {
  Steps steps;
  ASSERT_TRUE(prepare_mod_release(first_stage(), steps.sender()));
  // Garbage over the kept copy; the next first stage must warn once, download again and rewrite
  // the copy.
  tests::spit(kept_copy(), "not a zip at all");
  {
    tests::LogCapture log("trace");
    Steps first;
    auto prepared = prepare_mod_release(first_stage(), first.sender());
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(warnings_about_kept_copies(log.all()), 1u);
    EXPECT_EQ(server.hit("/release/hd.zip"), 2);
    EXPECT_EQ(tests::slurp(kept_copy()), server.zip);
  }
  // The same holds for the second stage alone: one warning, a third download, a fresh copy, and
  // the install still ends set up.
  tests::spit(kept_copy(), "not a zip either");
  tests::LogCapture log("trace");
  Steps second;
  auto put = put_mod_release(second_stage(), second.sender());
  ASSERT_TRUE(put) << put.error();
  EXPECT_EQ(warnings_about_kept_copies(log.all()), 1u);
  EXPECT_EQ(server.hit("/release/hd.zip"), 3);
  EXPECT_EQ(tests::slurp(kept_copy()), server.zip);
  EXPECT_TRUE(core::read_mod_marker(client.dir.path, "hd")->set_up);
}

TEST_F(Stages, AForeignFileIsNotRetried) {
  Steps steps;
  ASSERT_TRUE(prepare_mod_release(first_stage(), steps.sender()));
  // A different file sits where the mod's MPQ goes; the second stage must refuse rather than treat
  // it as a bad kept copy.
  tests::spit(client.dir.path / "Data" / "patch-x.MPQ", "someone else's patch");
  tests::LogCapture log("trace");
  Steps second;
  auto put = put_mod_release(second_stage(), second.sender());
  ASSERT_FALSE(put);
  EXPECT_NE(put.error().find("belongs to something else"), std::string::npos) << put.error();
  // No warning and no new download: this failure is not retried, and the foreign file is left as
  // it was.
  EXPECT_EQ(warnings_about_kept_copies(log.all()), 0u);
  EXPECT_EQ(server.hit("/release/hd.zip"), 1);
  EXPECT_EQ(tests::slurp(client.dir.path / "Data" / "patch-x.MPQ"), "someone else's patch");
}

TEST_F(Stages, AClientWithoutTheReleasesLanguagesFailsBeforeDownloading) {
  auto& release = mod.releases[0];
  // A per-language release listing files only for deDE, with no shared files or setup.
  release.url = "https://github.com/owner/hd/releases/download/1.0/hd-{locale}.zip";
  release.files.clear();
  release.setup.clear();
  release.languages[core::Locale::deDE] = {{"Data/deDE/patch-deDE-x.MPQ", std::string(64, '0')}};
  Steps steps;
  auto prepared = prepare_mod_release(first_stage(), steps.sender());
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), "the client has no language data in its Data folder");
  // The check comes before any step, so nothing was downloaded.
  EXPECT_TRUE(steps.items.empty());
}

TEST_F(Stages, EachStreamEndsWithItsOneFinalMessage) {
  TaskRunner runner;
  // Anything but JobProgress ends a stream.
  auto is_final = [](const ModsMessage& m) { return !std::holds_alternative<mods_msg::JobProgress>(m); };
  auto first = runner.run(prepare_task(first_stage(), client.dir.path, "hd"), is_final);
  ASSERT_FALSE(first.empty());
  auto* prepared = std::get_if<mods_msg::Prepared>(&first.back());
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(prepared->result) << prepared->result.error();
  // The Prepared result is the last message and the only final one.
  EXPECT_EQ(std::count_if(first.begin(), first.end(), is_final), 1);

  auto second = runner.run(put_task(second_stage(prepared->result->downloads), client.dir.path, "hd", "It is installed."),
                           is_final);
  auto* done = std::get_if<mods_msg::JobDone>(&second.back());
  ASSERT_TRUE(done);
  // value_or turns a failed outcome into "failed", so the comparison shows it.
  EXPECT_EQ(done->outcome.value_or("failed"), "It is installed.");
  EXPECT_EQ(done->mod_id, "hd");
  EXPECT_EQ(std::count_if(second.begin(), second.end(), is_final), 1);
  // No message arrives within a second afterwards, so neither stream sent anything past its end.
  EXPECT_TRUE(runner.run({}, is_final, std::chrono::seconds(1)).empty());

  // A job that fails after its progress still ends with its one message.
  fs::remove_all(kept.path / "hd");
  // With the kept folder gone and the address answering 404, the second stage must download and
  // fail after its progress, still ending with one JobDone whose error carries the status.
  mod.releases[0].url = server.tls.base() + "/missing";
  auto failed = runner.run(put_task(second_stage(), client.dir.path, "hd", "done"), is_final);
  auto* failure = std::get_if<mods_msg::JobDone>(&failed.back());
  ASSERT_TRUE(failure);
  ASSERT_FALSE(failure->outcome);
  EXPECT_NE(failure->outcome.error().find("404"), std::string::npos);

  // The removal takes the mod's files and its record.
  auto removed = runner.run(removal_task({client.dir.path, "hd", "It is removed.", client.identity, mod, true}),
                            is_final);
  // A removal sends only its JobDone, and both the mod's MPQ and its marker are gone.
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(std::get<mods_msg::JobDone>(removed[0]).outcome.value_or("failed"), "It is removed.");
  EXPECT_FALSE(fs::exists(client.dir.path / "Data" / "patch-x.MPQ"));
  EXPECT_FALSE(core::read_mod_marker(client.dir.path, "hd"));
}

TEST(ModTasks, RemovingAModThatNoLongerResolvesOnlyForgetsItAndSaysSo) {
  Client client;
  core::mods::Mod mod;
  mod.id = "words";
  mod.name = "Words";
  core::mods::Release release;
  release.version = "1";
  release.url = "https://example.org/w.zip";
  release.files = {{"Interface/w.txt", std::string(64, 'a')}};
  mod.releases = {release};
  // The mod also writes a path with "{locale}", which needs the client's language to be filled.
  mod.writes = {"Data/{locale}/w.txt"};
  fs::create_directories(client.dir.path / "Interface");
  tests::spit(client.dir.path / "Interface" / "w.txt", "w");
  ASSERT_TRUE(core::mods::record_installed_mod(client.dir.path, "words", release, true, std::nullopt, {}));
  // The client has no language any more: the mod's "{locale}" names can't be filled.
  fs::remove_all(client.dir.path / "Data" / "enUS");
  // Without Data/enUS and Config.wtf, the locale cannot be found.
  fs::remove(client.dir.path / "WTF" / "Config.wtf");
  TaskRunner runner;
  auto any = [](const ModsMessage&) { return true; };
  // The last argument is the outcome given when the mod can only be forgotten: the marker goes and
  // the installed file stays.
  auto done = runner.run(
      removal_task({client.dir.path, "words", "It is removed.", client.identity, mod, false, "It is forgotten."}), any);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(std::get<mods_msg::JobDone>(done[0]).outcome.value_or("failed"), "It is forgotten.");
  EXPECT_FALSE(core::read_mod_marker(client.dir.path, "words"));
  EXPECT_TRUE(fs::exists(client.dir.path / "Interface" / "w.txt"));
}

TEST(ModTasks, ASourceLinkOpensOnlyAsAWebAddressOrAPath) {
  TaskRunner runner;
  ModsState page;
  std::optional<fs::path> selected;
  Config settings;
  WebClientSlot web = std::unexpected(std::string("unused"));
  Toasts toasts;
  const ModsInputs inputs{selected, nullptr, settings, false, web, toasts};
  // A file:// address from the mods list never reaches the opener.
  auto result = mods_update(page, mods_msg::Open{"file:///etc/passwd"}, inputs);
  auto any = [](const ModsMessage&) { return true; };
  // Its task sends exactly one Failed message, beginning with the address.
  auto failed = runner.run(std::move(result.task), any, std::chrono::seconds(5));
  ASSERT_EQ(failed.size(), 1u);
  const std::string text = std::get<mods_msg::Failed>(failed[0]).text;
  EXPECT_TRUE(text.starts_with("Could not open file:///etc/passwd: ")) << text;
  // Its failure becomes one toast.
  (void)mods_update(page, std::move(failed[0]), inputs);
  EXPECT_EQ(toasts, std::vector<std::string>{text});
}

TEST(ModTasks, SettingFilesAside) {
  Client client;
  for (const char* name : {"a.MPQ", "b.MPQ", "c.MPQ"}) tests::spit(client.dir.path / "Data" / name, name);
  TaskRunner runner;
  auto any = [](const ModsMessage&) { return true; };
  // All three are set aside, each renamed with a .backup ending, and the outcome counts them.
  auto three = runner.run(set_aside_task(client.dir.path, client.identity, {"Data/a.MPQ", "Data/b.MPQ", "Data/c.MPQ"}), any);
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(std::get<mods_msg::SetAsideDone>(three[0]).outcome.value_or(0), 3u);
  EXPECT_TRUE(fs::exists(client.dir.path / "Data" / "b.MPQ.backup"));

  tests::spit(client.dir.path / "Data" / "d.MPQ", "d");
  tests::spit(client.dir.path / "Data" / "f.MPQ", "f");
  // e.MPQ does not exist, so the task fails naming it after setting d.MPQ aside and before
  // touching f.MPQ: files go in order and stop at the first failure.
  auto failed = runner.run(set_aside_task(client.dir.path, client.identity, {"Data/d.MPQ", "Data/e.MPQ", "Data/f.MPQ"}), any);
  ASSERT_EQ(failed.size(), 1u);
  const auto& outcome = std::get<mods_msg::SetAsideDone>(failed[0]).outcome;
  ASSERT_FALSE(outcome);
  EXPECT_NE(outcome.error().find("e.MPQ"), std::string::npos) << outcome.error();
  EXPECT_TRUE(fs::exists(client.dir.path / "Data" / "d.MPQ.backup"));
  EXPECT_TRUE(fs::exists(client.dir.path / "Data" / "f.MPQ"));
}

}  // namespace
}  // namespace mod_jobs_tests
