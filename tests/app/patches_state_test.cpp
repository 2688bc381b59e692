// The per-client patch scan state as message sequences (restarts, the
// current client, the slow flag, the focus listing, a client forgotten while
// its scan runs) and the scan stream on a real runtime.
#include <gtest/gtest.h>

#include <thread>

#include "core/patches/cache.h"
#include "src/app/jobs.h"
#include "src/patches/state.h"
#include "tests/app/app_harness.h"

using namespace app_tests;
namespace fs = std::filesystem;
using core::patches::Elapsed;

namespace {

// These paths are only keys into the state's entries, so they need not exist on disk.
const fs::path A = "/games/a";
const fs::path B = "/games/b";

// A progress item with a chosen elapsed time, sitting at item 1 of 2. The slow flag is driven by
// the elapsed time: 2 s exactly stays quick, while 2 s plus 1 ns is slow.
InspectionProgress item(std::uint64_t seconds, std::uint32_t nanos, std::string name = "Data/patch.MPQ") {
  return InspectionProgress{std::move(name), Elapsed{seconds, nanos}, core::patches::progress::Looking{}, 1, 2};
}

// A finished inspection holding the given listing. The focus-listing test compares later listings
// against it.
std::shared_ptr<const PatchInspection> result(std::vector<ListedArchive> listed = {}) {
  auto r = std::make_shared<PatchInspection>();
  r->listed = std::move(listed);
  return r;
}

// at() throws when the client has no entry, so a test reaching a missing entry fails there.
const ClientPatches& entry(const PatchesState& s, const fs::path& f) { return s.entries.at(f); }

}  // namespace

TEST(PatchesState, RestartAndTheCurrentClient) {
  PatchesState s;
  Toasts toasts;
  // A started scan returns a task. The call also records the locale and makes A the current
  // client.
  EXPECT_FALSE(ensure_patch_inspection(s, A, core::Locale::deDE).is_none());
  EXPECT_TRUE(entry(s, A).running());
  EXPECT_EQ(entry(s, A).locale, core::Locale::deDE);
  EXPECT_EQ(s.current, A);
  // Asked again while it runs: nothing starts, the scan will run again.
  EXPECT_TRUE(ensure_patch_inspection(s, A, core::Locale::enUS).is_none());
  // The later request's locale replaces the earlier one, so the rerun uses enUS.
  EXPECT_TRUE(entry(s, A).restart);
  EXPECT_EQ(entry(s, A).locale, core::Locale::enUS);
  // The result is kept and the second scan starts at once.
  auto first = result();
  // With restart set, the result is stored and a new scan task comes back at once.
  EXPECT_FALSE(patches_update(s, patch_msg::Inspected{A, first}, toasts).is_none());
  EXPECT_EQ(entry(s, A).inspection, first);
  EXPECT_TRUE(entry(s, A).running());
  EXPECT_FALSE(entry(s, A).restart);
  // Without restart, the result ends the scan and no task comes back.
  EXPECT_TRUE(patches_update(s, patch_msg::Inspected{A, result()}, toasts).is_none());
  EXPECT_FALSE(entry(s, A).running());

  // Selecting B drops A's result; A's running scan ends unkept, its restart cleared.
  (void)ensure_patch_inspection(s, A, core::Locale::enUS);
  (void)ensure_patch_inspection(s, A, core::Locale::enUS);
  // A was running with restart set when B was selected.
  EXPECT_FALSE(ensure_patch_inspection(s, B, core::Locale::enUS).is_none());
  EXPECT_EQ(entry(s, A).inspection, nullptr);
  // A's late result is not kept because A is no longer current, and it raises no toast.
  EXPECT_TRUE(patches_update(s, patch_msg::Inspected{A, result()}, toasts).is_none());
  EXPECT_EQ(entry(s, A).inspection, nullptr);
  EXPECT_FALSE(entry(s, A).restart);
  EXPECT_FALSE(entry(s, A).running());
  EXPECT_TRUE(toasts.empty());
  // A scan without an entry starts nothing.
  EXPECT_TRUE(start_patch_inspection(s, "/games/c").is_none());
}

TEST(PatchesState, ProgressAndTheSlowFlag) {
  PatchesState s;
  Toasts toasts;
  // No entry, or an idle one: items are dropped.
  (void)patches_update(s, patch_msg::Progress{A, item(5, 0)}, toasts);
  // Progress for an unknown client never creates an entry.
  EXPECT_FALSE(s.entries.contains(A));
  (void)ensure_patch_inspection(s, A, core::Locale::enUS);
  (void)patches_update(s, patch_msg::Progress{A, item(2, 0)}, toasts);
  EXPECT_FALSE(entry(s, A).slow);  // exactly 2 s is not slow
  // The first item moves the state from Started to Reported.
  ASSERT_TRUE(std::holds_alternative<scan_state::Reported>(entry(s, A).state));
  (void)patches_update(s, patch_msg::Progress{A, item(2, 1, "Data/patch-2.MPQ")}, toasts);
  EXPECT_TRUE(entry(s, A).slow);
  EXPECT_EQ(std::get<scan_state::Reported>(entry(s, A).state).item.name, "Data/patch-2.MPQ");
  (void)patches_update(s, patch_msg::Progress{A, item(0, 5)}, toasts);
  EXPECT_TRUE(entry(s, A).slow);  // never cleared by an item
  (void)patches_update(s, patch_msg::Inspected{A, result()}, toasts);
  (void)patches_update(s, patch_msg::Progress{A, item(9, 0)}, toasts);
  // A progress item after the result doesn't bring the scan back to running.
  EXPECT_FALSE(entry(s, A).running());
  // A new scan starts quick again.
  (void)ensure_patch_inspection(s, A, core::Locale::enUS);
  // Starting again resets both the slow flag and the state.
  EXPECT_FALSE(entry(s, A).slow);
  EXPECT_TRUE(std::holds_alternative<scan_state::Started>(entry(s, A).state));
}

TEST(PatchesState, AFailedScanToastsAndTheFocusListingScansAgain) {
  PatchesState s;
  Toasts toasts;
  (void)ensure_patch_inspection(s, A, core::Locale::enUS);
  // A failed scan returns no task and raises one toast, built as "Could not look at the patches of
  // <path>: <error>".
  EXPECT_TRUE(patches_update(s, patch_msg::Inspected{A, std::unexpected(std::string("no way"))}, toasts).is_none());
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts.back(), "Could not look at the patches of /games/a: no way");
  EXPECT_FALSE(entry(s, A).running());
  EXPECT_EQ(entry(s, A).inspection, nullptr);

  // The listing job failing changes nothing.
  EXPECT_TRUE(patches_update(s, patch_msg::ArchivesListed{std::unexpected(std::string("gone")), A}, toasts).is_none());
  // No inspection to compare with: a scan starts.
  const std::vector<ListedArchive> listed = {{"Data/patch.MPQ", 10, 5}};
  // A successful listing with no stored inspection starts a scan.
  EXPECT_FALSE(patches_update(s, patch_msg::ArchivesListed{listed, A}, toasts).is_none());
  EXPECT_TRUE(entry(s, A).running());
  // While it runs, a listing starts nothing.
  EXPECT_TRUE(patches_update(s, patch_msg::ArchivesListed{listed, A}, toasts).is_none());
  (void)patches_update(s, patch_msg::Inspected{A, result(listed)}, toasts);
  // Equal listing: nothing; a touched archive: a new scan.
  EXPECT_TRUE(patches_update(s, patch_msg::ArchivesListed{listed, A}, toasts).is_none());
  // Only the last number differs from `listed`, and that counts as a changed archive.
  std::vector<ListedArchive> touched = {{"Data/patch.MPQ", 10, 6}};
  EXPECT_FALSE(patches_update(s, patch_msg::ArchivesListed{touched, A}, toasts).is_none());
  // A client that isn't current, or has no entry: nothing.
  (void)patches_update(s, patch_msg::Inspected{A, result(listed)}, toasts);
  (void)ensure_patch_inspection(s, B, core::Locale::enUS);
  // B is current now, so a listing for A is ignored.
  EXPECT_TRUE(patches_update(s, patch_msg::ArchivesListed{touched, A}, toasts).is_none());
  EXPECT_TRUE(patches_update(s, patch_msg::ArchivesListed{touched, "/games/c"}, toasts).is_none());
  // The failed listing ("gone") raised no toast; only the failed scan did.
  EXPECT_EQ(toasts.size(), 1u);
}

TEST(PatchesState, AClientForgottenDuringItsScanLosesItsCache) {
  Harness h;
  const fs::path client = h.dir.path / "client";
  const fs::path root = h.dir.path / "mpq";
  // The cache root points inside the test folder, so the forget job deletes files under it.
  h.app.patches.cache_root = root;
  // Writing one archive record makes the client's cache folder exist.
  core::patches::write_cache_file(core::patches::archive_cache_path(root, client, "Data/patch.MPQ"),
                                  core::patches::Archive{});
  const fs::path folder = core::patches::client_cache_folder(root, client);
  ASSERT_TRUE(fs::exists(folder));
  // Removal runs as a background job, so this polls up to 200 times 10 ms, about 2 s, for the
  // folder to disappear.
  const auto gone = [&] {
    for (int i = 0; i < 200 && fs::exists(folder); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !fs::exists(folder);
  };
  // Forgetting the client drops its entry and its records.
  h.app.patches.entries[client].state = scan_state::Started{};
  h.run(lift<msg::Patches, Message>(forget_client_patches(h.app.patches, client)));
  EXPECT_FALSE(h.app.patches.entries.contains(client));
  EXPECT_TRUE(gone());
  // The scan it ran ends afterwards and wrote a record meanwhile: dropped again.
  core::patches::write_cache_file(core::patches::archive_cache_path(root, client, "Data/patch.MPQ"),
                                  core::patches::Archive{});
  // The late result finds no entry. It removes the folder again and doesn't recreate the entry.
  h.send(msg::Patches{patch_msg::Inspected{client, result()}});
  EXPECT_TRUE(gone());
  EXPECT_FALSE(h.app.patches.entries.contains(client));
}

TEST(PatchesStream, EveryItemArrivesInOrderBeforeTheResult) {
  Harness h;
  constexpr std::uint64_t COUNT = 10000;
  // The fake scan reports 10000 items with index 1..COUNT, then succeeds.
  PatchScan scan = [](const fs::path&, core::Locale, const fs::path&, const core::patches::ProgressSink& sink) {
    for (std::uint64_t i = 1; i <= COUNT; ++i) sink(InspectionProgress{"x", {}, core::patches::progress::Looking{}, i, COUNT});
    return std::expected<PatchInspection, std::string>(PatchInspection{});
  };
  h.run(lift<msg::Patches, Message>(patch_inspection_stream(A, core::Locale::enUS, h.dir.path, scan)));
  std::vector<Message> got;
  // A slow consumer: a pause before each batch.
  while (got.size() < COUNT + 1) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    auto more = h.collect(COUNT + 1 - got.size(), std::chrono::milliseconds(200));
    if (more.empty()) break;
    std::move(more.begin(), more.end(), std::back_inserter(got));
  }
  ASSERT_EQ(got.size(), COUNT + 1);
  // Indices must run 1, 2, 3… in arrival order, and the result must come last.
  for (std::uint64_t i = 0; i < COUNT; ++i) {
    const auto& m = std::get<patch_msg::Progress>(std::get<msg::Patches>(got[i]).message);
    ASSERT_EQ(m.item.index, i + 1);
  }
  const auto& end = std::get<patch_msg::Inspected>(std::get<msg::Patches>(got.back()).message);
  EXPECT_TRUE(end.result.has_value());
}

TEST(PatchesStream, AScanThatThrowsEndsWithThePanicTextAndOneToast) {
  Harness h;
  // The entry is current and running so that feeding the result back reaches the toast path.
  h.app.patches.current = A;
  h.app.patches.entries[A].state = scan_state::Started{};
  PatchScan scan = [](const fs::path&, core::Locale, const fs::path&,
                      const core::patches::ProgressSink&) -> std::expected<PatchInspection, std::string> {
    throw std::runtime_error("the disk fell off");
  };
  h.run(lift<msg::Patches, Message>(patch_inspection_stream(A, core::Locale::enUS, h.dir.path, scan)));
  auto got = h.collect(1);
  ASSERT_EQ(got.size(), 1u);
  const auto& end = std::get<patch_msg::Inspected>(std::get<msg::Patches>(got[0]).message);
  ASSERT_FALSE(end.result.has_value());
  // The thrown exception reaches the stream as an error string that starts with "task " and quotes
  // the exception's message.
  EXPECT_TRUE(end.result.error().starts_with("task ")) << end.result.error();
  EXPECT_NE(end.result.error().find("panicked with message \"the disk fell off\""), std::string::npos)
      << end.result.error();
  // Feeding the failure back raises exactly one error and stops the scan.
  h.send(std::move(got[0]));
  ASSERT_EQ(h.app.errors.size(), 1u);
  EXPECT_TRUE(h.app.errors.back().starts_with("Could not look at the patches of /games/a: task "));
  EXPECT_FALSE(h.app.patches.entries.at(A).running());
}

// An empty Data folder with the default scan and cache root.
TEST(PatchesStream, AClientWithoutArchivesSendsOnlyItsResult) {
  Harness h;
  fs::create_directories(h.dir.path / "client/Data");
  h.run(lift<msg::Patches, Message>(patch_inspection_stream(h.dir.path / "client", core::Locale::enUS, h.dir.path / "mpq")));
  // Asking for 2 messages but getting 1 within 1.5 s shows that no progress item was sent.
  auto got = h.collect(2, std::chrono::milliseconds(1500));
  ASSERT_EQ(got.size(), 1u);
  const auto& end = std::get<patch_msg::Inspected>(std::get<msg::Patches>(got[0]).message);
  ASSERT_TRUE(end.result.has_value());
  EXPECT_TRUE((*end.result)->groups.empty());
  EXPECT_TRUE((*end.result)->complete);
}
