// Starting mod jobs: when a start is refused, the step counts it announces,
// the pending install between the two stages, the repair release, and the
// step numbers the page shows.
#include <gtest/gtest.h>

#include "core/mods/release_facts.h"
#include "fluent/langid.h"
#include "src/i18n.h"
#include "src/mods/handler.h"
#include "src/mods/start.h"

namespace tarnwick {
namespace {

// Builds mod "hd" with two releases, 2.0 first and 1.0 second, that are otherwise identical.
// `archives` picks an MPQ path or an interface file, and each setup step runs "setup.exe".
core::mods::Mod make_mod(bool archives, std::size_t setup_steps) {
  core::mods::Mod mod;
  mod.id = "hd";
  mod.name = "HD";
  core::mods::Release release;
  release.version = "2.0";
  release.url = "https://example.org/hd.zip";
  release.files = {{archives ? "Data/patch-x.MPQ" : "Interface/x.toc", std::string(64, 'a')}};
  for (std::size_t i = 0; i < setup_steps; ++i) release.setup.push_back({"setup.exe", {}, "made"});
  mod.releases = {release, release};
  mod.releases[1].version = "1.0";
  return mod;
}

// The default `check` never reports anything, and the inputs start with the /games/wow client, the
// game not running and a working web client.
struct StartTest : ::testing::Test {
  ModsState page;
  LaunchMap launch;
  WebClientSlot web = *net::build_http_client(net::http_client_builder());
  Toasts toasts;
  ModJobInputs inputs;
  std::optional<std::filesystem::path> selected = std::filesystem::path("/games/wow");
  Config settings;
  ReleasePatchCheck check = [](const std::filesystem::path&, const std::vector<core::mods::Mod>&,
                               const core::mods::Mod&, const core::mods::InstallPlan&,
                               const core::mods::ReleaseFacts&) { return std::optional<ReleaseReport>(); };

  void SetUp() override {
    apply_language(*fluent::parse_language_identifier("en"));
    page.cache_folder = "/cache";
    core::ClientIdentity identity;
    identity.folder = "/games/wow";
    inputs = ModJobInputs{identity, &launch, false, &web, &toasts, nullptr, check};
  }
  // As an install starts: the archives looked at when the starter wants it.
  toolkit::Task<ModsMessage> start(const core::mods::Mod& mod) {
    // Every start uses the first release. wants_archive_look decides from the page, the check and
    // the mod whether the archives are looked at between the two stages.
    return start_mod_job(page, inputs, mod, mod.releases[0], false, std::nullopt,
                         install_texts(mod, mod.releases[0], false),
                         wants_archive_look(page, inputs.check, mod, false));
  }
};

// Three refusals are checked in turn: no client identity, the game running, and a failed web
// client. Only the web failure raises a toast, and with no job and no pending install,
// continue_mod_install also returns nothing.
TEST_F(StartTest, RefusedStarts) {
  const auto mod = make_mod(false, 0);
  inputs.identity.reset();
  EXPECT_TRUE(start(mod).is_none());
  inputs.identity = core::ClientIdentity{"/games/wow"};
  inputs.game_running = true;
  EXPECT_TRUE(start(mod).is_none());
  inputs.game_running = false;
  web = std::unexpected(std::string("no TLS"));
  EXPECT_TRUE(start(mod).is_none());
  EXPECT_EQ(toasts, std::vector<std::string>{"Could not download “HD”: no TLS"});
  EXPECT_FALSE(page.job);
  EXPECT_TRUE(continue_mod_install(page, false, inputs).is_none());
}

TEST_F(StartTest, OneOrTwoStages) {
  struct Case {
    const char* name;
    bool archives;
    bool inspected;
    std::size_t setup;
    unsigned steps;
    bool looks;
  };
  // The announced step count is the setup steps plus 2, or plus 3 when the archives are looked at.
  // For example, 1 setup step without archives gives 3, 2 steps with a look give 5, and archives
  // with no check give 0 + 2. A pending install exists only when there is a look.
  for (const auto& c : std::vector<Case>{{"no archives", false, true, 1, 3, false},
                                         {"archives, patches looked at", true, true, 2, 5, true},
                                         {"archives, patches not looked at", true, false, 0, 2, false}}) {
    page = {};
    page.cache_folder = "/cache";
    // An empty ReleasePatchCheck means the patches are not looked at, even for a mod that brings
    // archives.
    inputs.check = c.inspected ? check : ReleasePatchCheck();
    const auto mod = make_mod(c.archives, c.setup);
    auto task = start(mod);
    EXPECT_FALSE(task.is_none()) << c.name;
    ASSERT_TRUE(page.job) << c.name;
    EXPECT_EQ(page.job->said, "Installing “HD” 2.0") << c.name;
    // The expected progress is Downloading, the step count from the case, and whether the archive
    // look counts as a step.
    EXPECT_EQ(page.job->progress, (ModJobProgress{mod_step::Downloading{}, c.steps, c.looks})) << c.name;
    EXPECT_EQ(page.pending_install.has_value(), c.looks) << c.name;
    // A second start while this one runs does nothing.
    EXPECT_TRUE(start(mod).is_none()) << c.name;
  }
}

TEST_F(StartTest, TheSecondStageTakesThePendingInstall) {
  const auto mod = make_mod(true, 1);
  ASSERT_FALSE(start(mod).is_none());
  const ModsInputs in{selected, &*inputs.identity, settings, false, web, toasts};
  (void)mods_update(page, mods_msg::JobProgress{"/games/other", "hd", mod_step::PuttingFiles{}}, in);
  EXPECT_EQ(page.job->progress.what, ModJobStep(mod_step::Downloading{}));
  // Nothing left to ask: the second stage starts at once with what the first downloaded.
  auto next = mods_update(page, mods_msg::Prepared{PreparedRelease{}, "/games/wow", "hd"}, in);
  EXPECT_FALSE(next.task.is_none());
  EXPECT_FALSE(page.pending_install);
  EXPECT_EQ(page.job->progress, (ModJobProgress{mod_step::Downloading{}, 4, true}));
  (void)mods_update(page, mods_msg::JobDone{"/games/wow", "hd", std::unexpected(std::string("boom"))}, in);
  EXPECT_FALSE(page.job);
  EXPECT_EQ(toasts.back(), "“hd”: boom");
}

// repair_release picks the listed release matching the installed version and otherwise falls back
// to the first one, 2.0. The archive look is wanted only when repairing to a release other than
// the installed one, and not when the final flag is true. An empty release list gives none.
TEST_F(StartTest, RepairRelease) {
  const auto mod = make_mod(true, 0);
  core::mods::Status installed{"1.0", {}};
  EXPECT_EQ(repair_release(mod.releases, installed)->version, "1.0");
  EXPECT_FALSE(repair_wants_archive_look(page, check, mod, mod.releases[1], installed, false));
  core::mods::Status unlisted{"0.9", {}};
  EXPECT_EQ(repair_release(mod.releases, unlisted)->version, "2.0");
  EXPECT_TRUE(repair_wants_archive_look(page, check, mod, mod.releases[0], unlisted, false));
  EXPECT_FALSE(repair_wants_archive_look(page, check, mod, mod.releases[0], unlisted, true));
  EXPECT_FALSE(repair_release({}, installed));
}

TEST(ModJobSteps, NumbersAndCounts) {
  struct Case {
    ModJobProgress progress;
    std::optional<unsigned> step;
    unsigned count;
  };
  // Downloading is step 1. PuttingFiles is step 2, or step 3 when the look takes step 2. A setup
  // step is its number plus 2, or plus 3 with the look, so 3 becomes 6. The shown count never
  // falls below the step number: {5 of 4, count 3} shows 7 of 7. No progress shows no number and a
  // count of 0.
  const std::vector<Case> cases{
      {{mod_step::Downloading{}, 2, false}, 1, 2},
      {{mod_step::PuttingFiles{}, 2, false}, 2, 2},
      {{mod_step::LookingAtArchives{}, 3, true}, 2, 3},
      {{mod_step::PuttingFiles{}, 3, true}, 3, 3},
      {{mod_step::RunningSetup{3, 4, std::nullopt}, 7, true}, 6, 7},
      {{mod_step::RunningSetup{5, 4, std::nullopt}, 3, false}, 7, 7},
      {{std::nullopt, 0, false}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(step_number(c.progress), c.step);
    EXPECT_EQ(shown_step_count(c.progress), c.count);
  }
}

}  // namespace
}  // namespace tarnwick
