// The Mods page's state and handler: storing a check, the instead locale,
// the unrecognised archives, and message sequences of mods_update.
#include <gtest/gtest.h>

#include "core/patches/scan.h"
#include "fluent/langid.h"
#include "src/i18n.h"
#include "src/mods/handler.h"
#include "src/mods/start.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using core::Locale;
using core::mods::Mod;
using core::mods::Status;
namespace problem = core::mods::problem;

// Lookups in these tests treat "/games//wow/" as this same client.
const fs::path CLIENT = "/games/wow";

// Like make_mod in the start tests: two releases, "2" first and "1" second, each with one file and
// `setup_steps` setup entries.
Mod listed(std::string id, std::string file, std::size_t setup_steps = 0) {
  Mod mod;
  mod.id = id;
  mod.name = "Mod " + id;
  core::mods::Release release;
  release.version = "2";
  release.url = "https://example.org/" + id + ".zip";
  release.files = {{std::move(file), std::string(64, 'a')}};
  for (std::size_t i = 0; i < setup_steps; ++i) release.setup.push_back({"setup.exe", {}, "made"});
  mod.releases = {release, release};
  mod.releases[1].version = "1";
  return mod;
}

// Builds an inspection with one group per name list, each group given 64 as its second field, and
// an empty load order.
std::shared_ptr<const core::patches::PatchInspection> inspection(std::vector<std::vector<std::string>> groups) {
  auto made = std::make_shared<core::patches::PatchInspection>();
  for (auto& names : groups) made->groups.push_back({std::move(names), 64});
  made->order = std::make_shared<const core::mpq::LoadOrder>();
  return made;
}

// build_mod_states stores every part of a check under the client at once and replaces what was
// there before. The lookups normalise a path with a doubled and a trailing slash to the same
// client.
TEST(ModsPageState, ACheckReplacesTheClientsFivePartsTogether) {
  ModsState page;
  ClientMods first;
  first.statuses["a"] = Status{"1", {}};
  first.overridden["a"] = {"x"};
  first.unavailable = {"b"};
  first.foreign["b"] = {"y"};
  first.missing_languages["c"] = {Locale::deDE};
  build_mod_states(page, CLIENT, first);
  EXPECT_EQ(look_up_status(page.statuses, "/games//wow/", "a")->release, "1");
  EXPECT_EQ(look_up_mod_paths(page.foreign, CLIENT, "b"), std::vector<std::string>{"y"});
  // An empty check still replaces every part: every card reads as not installed.
  build_mod_states(page, CLIENT, ClientMods{});
  // After an empty check the client's entries still exist, but they are empty. A client never
  // checked has no entries at all, and its lookups give empty results.
  EXPECT_TRUE(page.statuses.at(CLIENT).empty());
  EXPECT_TRUE(page.overridden.at(CLIENT).empty());
  EXPECT_TRUE(page.unavailable.at(CLIENT).empty());
  EXPECT_TRUE(page.missing_languages.at(CLIENT).empty());
  EXPECT_FALSE(look_up_status(page.statuses, CLIENT, "a"));
  EXPECT_TRUE(look_up_mod_paths(page.overridden, "/never/checked", "a").empty());
}

// An instead locale exists only when the mod has missing languages on the client. The user's pick
// wins, even one the release does not offer. Otherwise enUS is used when offered, then the first
// offered locale in Locale order, where esES comes before frFR. Nothing is chosen when no
// languages are offered.
TEST(ModsPageState, InsteadLocale) {
  struct Case {
    const char* what;
    std::vector<Locale> missing;
    std::optional<Locale> chosen;
    std::vector<Locale> offered;
    std::optional<Locale> expected;
  };
  const std::vector<Case> cases{
      {"enUS among the offered", {Locale::enGB}, std::nullopt, {Locale::deDE, Locale::enUS}, Locale::enUS},
      {"the first in locale order", {Locale::enGB}, std::nullopt, {Locale::frFR, Locale::esES}, Locale::esES},
      {"the user's pick", {Locale::enGB}, Locale::frFR, {Locale::deDE, Locale::enUS}, Locale::frFR},
      {"nothing missing, even after a pick", {}, Locale::frFR, {Locale::deDE}, std::nullopt},
      {"no languages offered", {Locale::enGB}, std::nullopt, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    ModsState page;
    Mod mod = listed("m", "a.dll");
    // An empty file list is enough for the release to count as offering that locale.
    for (Locale l : c.offered) mod.releases[0].languages[l] = {};
    if (!c.missing.empty()) page.missing_languages[CLIENT]["m"] = c.missing;
    if (c.chosen) page.instead_choices[CLIENT]["m"] = *c.chosen;
    EXPECT_EQ(look_up_instead_locale(page, CLIENT, mod), c.expected) << c.what;
  }
}

TEST(ModsPageState, UnrecognisedArchives) {
  ModsState page;
  page.list.mods = {listed("hd", "Data/Patch-H.MPQ"), listed("other", "Data/patch-o.MPQ")};
  // The {locale} in this path is filled in from the inspection's locale, enUS.
  page.list.mods[0].releases[0].languages[Locale::enUS] = {{"Data/{locale}/patch-{locale}-h.MPQ", "00"}};
  // The groups mix letter cases: "data/patch-h.mpq" and "Data/enUS/Patch-enUS-H.mpq" must still
  // match hd's "Data/Patch-H.MPQ" and its enUS file.
  page.inspections[CLIENT] = {inspection({{"Data/common.MPQ"},
                                          {"data/patch-h.mpq"},
                                          {"Data/enUS/Patch-enUS-H.mpq"},
                                          {"Data/patch-z.MPQ", "data/patch-z.mpq"},
                                          {"Data/patch-o.MPQ"},
                                          {}}),
                              Locale::enUS};
  // Before the first mods check ends: none.
  EXPECT_FALSE(find_unrecognised_archives(page, CLIENT));
  // Once hd is known to be installed, its base and enUS archives are recognised whatever their
  // letter case. "other" is listed but not installed, so patch-o stays unrecognised. The groups
  // come back in their lexicographic order, the empty group first, and common.MPQ is not among
  // them.
  page.statuses[CLIENT]["hd"] = Status{"2", {}};
  const std::vector<std::vector<std::string>> expected{{}, {"Data/patch-o.MPQ"}, {"Data/patch-z.MPQ", "data/patch-z.mpq"}};
  EXPECT_EQ(find_unrecognised_archives(page, CLIENT), expected);
  // While the client's patches are looked at again: none.
  page.patch_looks.insert(CLIENT);
  EXPECT_FALSE(find_unrecognised_archives(page, CLIENT));
}

// The listed mods are a (no setup), b (one setup step) and arch (an archive with no setup). The
// fields are the inputs that `send` passes to every message, so a test can change the selected
// client or the game state between messages.
struct ModsPageHandler : ::testing::Test {
  ModsState page;
  std::optional<fs::path> selected = CLIENT;
  core::ClientIdentity identity{CLIENT};
  Config settings;
  bool game_running = false;
  WebClientSlot web = *net::build_http_client(net::http_client_builder());
  Toasts toasts;

  void SetUp() override {
    apply_language(*fluent::parse_language_identifier("en"));
    page.list.version = 2;
    page.list.mods = {listed("a", "a.dll"), listed("b", "b.dll", 1), listed("arch", "Data/patch-x.MPQ")};
  }
  ModsResult send(ModsMessage message) {
    return mods_update(page, std::move(message), ModsInputs{selected, &identity, settings, game_running, web, toasts});
  }
  // Stores a check result for CLIENT whichever client is selected. That is how the language test
  // delivers a check while another client is chosen.
  void checked(ClientMods mods = {}) { (void)send(mods_msg::Checked{std::move(mods), CLIENT}); }
  // The archives of the client's patches have been looked at.
  void inspected() {
    // A cache folder and an inspection of the client are what let an archive mod take the
    // two-stage path with the archive look.
    page.cache_folder = "/cache";
    page.inspections[CLIENT] = {inspection({}), Locale::enUS};
  }
};

// Each refusal is silent, with no task and no toast, and the order matters. The first install
// comes before any check, and the patch look and the game are cleared before the next case. The
// job started for "a" is what blocks "b".
TEST_F(ModsPageHandler, SilentRefusals) {
  // Before the first check.
  EXPECT_TRUE(send(mods_msg::Install{"a"}).task.is_none());
  checked();
  // While the client's patches are looked at.
  page.patch_looks.insert(CLIENT);
  EXPECT_TRUE(send(mods_msg::Install{"a"}).task.is_none());
  page.patch_looks.clear();
  // While the game runs.
  game_running = true;
  EXPECT_TRUE(send(mods_msg::Install{"a"}).task.is_none());
  // A set-aside request is also refused while the game runs, and no question opens.
  EXPECT_TRUE(send(mods_msg::AskSetAside{}).task.is_none());
  EXPECT_FALSE(page.set_aside_question);
  game_running = false;
  // While another job runs.
  ASSERT_FALSE(send(mods_msg::Install{"a"}).task.is_none());
  const auto running = page.job;
  EXPECT_TRUE(send(mods_msg::Install{"b"}).task.is_none());
  EXPECT_EQ(page.job, running);
  // A listed mod unknown, or a repair of a mod not installed.
  page.job.reset();
  EXPECT_TRUE(send(mods_msg::Install{"gone"}).task.is_none());
  EXPECT_TRUE(send(mods_msg::Repair{"a"}).task.is_none());
  EXPECT_FALSE(page.job);
  EXPECT_TRUE(toasts.empty());
}

TEST_F(ModsPageHandler, TheInstallConfirmationAndTheRemovalQuestion) {
  ClientMods mods;
  mods.overridden["a"] = {"a.dll"};
  mods.statuses["b"] = Status{"1", {}};
  checked(mods);
  (void)send(mods_msg::AskRemove{"b"});
  ASSERT_TRUE(page.removal_question);
  // Files in the way: the confirmation opens instead of a job, and the removal question closes.
  EXPECT_TRUE(send(mods_msg::Install{"a"}).task.is_none());
  EXPECT_EQ(page.anyway_question, (AnywayQuestion{CLIENT, "a"}));
  EXPECT_FALSE(page.removal_question);
  EXPECT_FALSE(page.job);
  // The user switched clients meanwhile: the confirmation is consumed, nothing starts.
  selected = "/games/other";
  // The confirmation belongs to CLIENT. Confirming it while another client is selected clears it
  // and starts nothing.
  EXPECT_TRUE(send(mods_msg::InstallAnyway{}).task.is_none());
  EXPECT_FALSE(page.anyway_question);
  selected = CLIENT;
  (void)send(mods_msg::Install{"a"});
  // The question was asked again by the Install just before, so confirming now starts the job, and
  // the job's text uses the mod's name and version.
  EXPECT_FALSE(send(mods_msg::InstallAnyway{}).task.is_none());
  ASSERT_TRUE(page.job);
  EXPECT_EQ(page.job->said, "Installing “Mod a” 2");
  page.job.reset();

  // The removal question: the box, a refusal while the game runs, then the removal.
  (void)send(mods_msg::AskRemove{"b"});
  (void)send(mods_msg::DeleteSettings{true});
  EXPECT_TRUE(page.removal_question->delete_settings);
  game_running = true;
  EXPECT_TRUE(send(mods_msg::Remove{}).task.is_none());
  EXPECT_TRUE(page.removal_question);
  game_running = false;
  EXPECT_FALSE(send(mods_msg::Remove{}).task.is_none());
  EXPECT_FALSE(page.removal_question);
  EXPECT_EQ(page.job, (ModJob{CLIENT, "b", "Removing “Mod b”", std::nullopt, {}}));
  // Opened again later, the box starts unticked.
  page.job.reset();
  (void)send(mods_msg::AskRemove{"b"});
  EXPECT_FALSE(page.removal_question->delete_settings);
}

TEST_F(ModsPageHandler, OneAndTwoStageInstalls) {
  checked();
  // No archives: straight to putting the files in place, setup steps + 2.
  ASSERT_FALSE(send(mods_msg::Install{"b"}).task.is_none());
  // "b" has one setup step and no archives, so the count is 1 + 2 and nothing waits between
  // stages.
  EXPECT_EQ(page.job->progress, (ModJobProgress{mod_step::Downloading{}, 3, false}));
  EXPECT_FALSE(page.pending_install);
  (void)send(mods_msg::JobDone{CLIENT, "b", std::string("done")});

  struct Case {
    const char* what;
    std::optional<ReleaseReport> report;
    bool anyway;
    bool asks;
    bool refused;
  };
  // The release report from the first stage decides the second stage. No report goes on at once.
  // Overrides ask for confirmation unless it was already given. A break is refused even after a
  // confirmation.
  const std::vector<Case> cases{
      {"nothing to ask", std::nullopt, false, false, false},
      {"what it overrides", ReleaseReport{{"overrides patch-4"}, std::nullopt}, false, true, false},
      {"what it overrides, confirmed before", ReleaseReport{{"overrides patch-4"}, std::nullopt}, true, false, false},
      {"what it breaks", ReleaseReport{{}, ReleaseBreaks{"It breaks", "patch-4 needs x"}}, true, false, true},
  };
  for (const auto& c : cases) {
    // Clears everything an earlier case may have left: the job, the reports, the notices and the
    // question.
    page.job.reset();
    page.conflict_reports.clear();
    page.done_notice.reset();
    page.refusal_notice.reset();
    page.anyway_question.reset();
    checked();
    inspected();
    // The comma expression first opens the question by hand, then confirms it, as if the user had
    // agreed before the first stage started.
    auto first = c.anyway ? (page.anyway_question = AnywayQuestion{CLIENT, "arch"}, send(mods_msg::InstallAnyway{}))
                          : send(mods_msg::Install{"arch"});
    ASSERT_FALSE(first.task.is_none()) << c.what;
    // "arch" has no setup steps and is looked at, so the count is 0 + 3.
    EXPECT_EQ(page.job->progress, (ModJobProgress{mod_step::Downloading{}, 3, true})) << c.what;
    ASSERT_TRUE(page.pending_install) << c.what;
    // Results of other work are dropped on the way.
    (void)send(mods_msg::Prepared{PreparedRelease{}, CLIENT, "a"});
    EXPECT_FALSE(page.pending_install) << c.what;
    page.pending_install = PendingInstall{CLIENT, page.list.mods[2], page.list.mods[2].releases[0], "s", "d",
                                          std::nullopt, c.anyway, std::nullopt};
    auto second = send(mods_msg::Prepared{PreparedRelease{c.report, {}}, CLIENT, "arch"});
    // The second stage starts a task only when nothing needs asking and nothing was refused.
    EXPECT_EQ(second.task.is_none(), c.asks || c.refused) << c.what;
    EXPECT_EQ(page.anyway_question.has_value(), c.asks) << c.what;
    EXPECT_EQ(page.refusal_notice.has_value(), c.refused) << c.what;
    if (c.refused) {
      EXPECT_EQ(page.refusal_notice->said, "It breaks");
      EXPECT_EQ(page.refusal_notice->detail, "patch-4 needs x");
      EXPECT_FALSE(page.pending_install);
      // The break summary is now the mod's conflict text: a new install is refused.
      EXPECT_TRUE(send(mods_msg::Install{"arch"}).task.is_none());
    } else if (c.asks) {
      EXPECT_FALSE(page.job) << c.what;
      // While the confirmation is open, the pending install keeps what the first stage prepared,
      // and no job runs.
      EXPECT_TRUE(page.pending_install && page.pending_install->prepared) << c.what;
      // Confirmed: the second stage goes on from what the first downloaded.
      EXPECT_FALSE(send(mods_msg::InstallAnyway{}).task.is_none());
      EXPECT_EQ(page.job->progress, (ModJobProgress{mod_step::Downloading{}, 3, true}));
    } else {
      EXPECT_EQ(page.job->progress, (ModJobProgress{mod_step::Downloading{}, 3, true})) << c.what;
      EXPECT_FALSE(page.pending_install) << c.what;
    }
  }
}

// Only one check runs per client. Requests made while it runs, also through the unnormalised path,
// fold into a single flag for one more check.
TEST_F(ModsPageHandler, RequestsWhileACheckRunsFoldIntoOneMore) {
  EXPECT_FALSE(start_mods_check(page, CLIENT).is_none());
  EXPECT_TRUE(start_mods_check(page, CLIENT).is_none());
  EXPECT_TRUE(start_mods_check(page, "/games//wow/").is_none());
  EXPECT_TRUE(page.checks.at(CLIENT));
  // The result is stored, and one further check starts.
  auto result = send(mods_msg::Checked{ClientMods{}, CLIENT});
  // Storing the result starts the folded request and clears the flag. The next result starts
  // nothing and removes the client's entry.
  EXPECT_FALSE(result.task.is_none());
  EXPECT_FALSE(page.checks.at(CLIENT));
  EXPECT_TRUE(page.statuses.contains(CLIENT));
  EXPECT_TRUE(send(mods_msg::Checked{ClientMods{}, CLIENT}).task.is_none());
  EXPECT_FALSE(page.checks.contains(CLIENT));
  // A mod job on the client: no check, and no request left behind.
  page.job = ModJob{CLIENT, "a", "x", std::nullopt, {}};
  EXPECT_TRUE(start_mods_check(page, CLIENT).is_none());
  EXPECT_FALSE(page.checks.contains(CLIENT));
}

TEST_F(ModsPageHandler, AFailedCheckKeepsTheLastStatusesWithOneToast) {
  ClientMods mods;
  mods.statuses["a"] = Status{"2", {}};
  checked(mods);
  (void)start_mods_check(page, CLIENT);
  (void)send(mods_msg::Checked{std::unexpected(std::string("task 7 panicked")), CLIENT});
  // A failed check keeps the last stored statuses, toasts the error text once, and removes the
  // client's check entry.
  EXPECT_EQ(page.statuses.at(CLIENT), mods.statuses);
  EXPECT_EQ(toasts, std::vector<std::string>{"task 7 panicked"});
  EXPECT_FALSE(page.checks.contains(CLIENT));
}

// After a language arrives, each check that comes while the client is selected starts at most one
// repair. Each mod with a repairable problem is tried once, even when its repair fails: "a" fails,
// then "b" is repaired. "arch" has no release and is never repaired. Once no repair is left, the
// client's language entry is removed.
TEST_F(ModsPageHandler, RepairsAfterALanguageCameOnePerCheckEachOnce) {
  ClientMods mods;
  mods.statuses["a"] = Status{"2", {problem::Missing{{"a.dll"}}}};
  mods.statuses["b"] = Status{"2", {problem::Changed{{"b.dll"}}}};
  mods.statuses["arch"] = Status{std::nullopt, {problem::Unknown{}}};  // by hand: never repaired
  mark_language_came(page, CLIENT);
  // Another client selected: nothing yet, the entry stays.
  selected = "/games/other";
  checked(mods);
  EXPECT_FALSE(page.job);
  selected = CLIENT;
  checked(mods);
  ASSERT_TRUE(page.job);
  EXPECT_EQ(page.job->mod_id, "a");
  EXPECT_EQ(page.job->said, "Repairing “Mod a”");
  // A finished job, failed or not, asks for a refresh of its client.
  EXPECT_EQ(send(mods_msg::JobDone{CLIENT, "a", std::unexpected(std::string("no network"))}).refresh, CLIENT);
  EXPECT_EQ(toasts.back(), "“Mod a”: no network");
  // The next check repairs the other one; the failed one isn't tried again.
  checked(mods);
  ASSERT_TRUE(page.job);
  EXPECT_EQ(page.job->mod_id, "b");
  (void)send(mods_msg::JobDone{CLIENT, "b", std::string("“Mod b” is repaired.")});
  EXPECT_EQ(page.done_notice->said, "“Mod b” is repaired.");
  checked(mods);
  EXPECT_FALSE(page.job);
  EXPECT_FALSE(page.language_came.contains(CLIENT));
}

TEST_F(ModsPageHandler, StaleResultsAreDroppedAndTheReleaseReportIsCarried) {
  // The five parts of the check are given in order: statuses first, here "a" at release 2, then
  // four empty parts.
  checked(ClientMods{{{"a", Status{"2", {}}}}, {}, {}, {}, {}});
  inspected();
  page.conflict_reports[CLIENT]["a"].release = ReleaseReport{{"from the first stage"}, std::nullopt};
  // Each patch look raises the client's generation, so two starts leave it at 2. A result from
  // generation 1 is dropped; the generation-2 result is stored and keeps the release report from
  // the first stage.
  auto first = start_mod_patch_look(page, CLIENT);
  auto second = start_mod_patch_look(page, CLIENT);
  EXPECT_FALSE(first.is_none());
  EXPECT_EQ(page.look_generations.at(CLIENT), 2u);
  std::map<std::string, ConflictReport> reports{{"a", ConflictReport{{"stale"}, std::nullopt}}};
  (void)send(mods_msg::PatchesChecked{1, reports, CLIENT});
  EXPECT_TRUE(page.conflict_reports.at(CLIENT).at("a").installed.empty());
  reports["a"].installed = {"patch-9 overrides its textures"};
  (void)send(mods_msg::PatchesChecked{2, reports, CLIENT});
  EXPECT_EQ(page.conflict_reports.at(CLIENT).at("a"),
            (ConflictReport{{"patch-9 overrides its textures"}, ReleaseReport{{"from the first stage"}, std::nullopt}}));

  // Progress after the job's end is dropped; JobDone forgets the client's check.
  ASSERT_FALSE(send(mods_msg::Repair{"a"}).task.is_none());
  // JobDone forgets the client's check, clearing its statuses and conflict reports. Progress
  // arriving afterwards is dropped and does not bring the job back.
  EXPECT_EQ(send(mods_msg::JobDone{CLIENT, "a", std::string("done")}).refresh, CLIENT);
  (void)send(mods_msg::JobProgress{CLIENT, "a", mod_step::PuttingFiles{}});
  EXPECT_FALSE(page.job);
  EXPECT_FALSE(page.statuses.contains(CLIENT));
  EXPECT_FALSE(page.conflict_reports.contains(CLIENT));
  // A set-aside that failed still refreshes the client.
  EXPECT_EQ(send(mods_msg::SetAsideDone{std::unexpected(std::string("denied")), CLIENT}).refresh, CLIENT);
  EXPECT_EQ(toasts.back(), "Could not set the files aside: denied");
  // A job of a mod that left the list is named by its id.
  (void)send(mods_msg::JobDone{CLIENT, "gone", std::unexpected(std::string("boom"))});
  EXPECT_EQ(toasts.back(), "“gone”: boom");
}

}  // namespace
}  // namespace tarnwick
