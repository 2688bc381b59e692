// The recognition of hand-installed addons in the application: when the
// proposals are computed again, the handler's answers, the folder lock, and
// the marker job on a real client folder.
#include <gtest/gtest.h>

#include "core/addons/marker.h"
#include "core/error.h"
#include "src/recognize/handler.h"
#include "src/recognize/jobs.h"
#include "tests/app/app_harness.h"
#include "tests/app/log_capture.h"

namespace {

using namespace app_tests;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// name and raw_name are equal and the toc is empty, enough for catalog matching.
core::InstalledFolder installed(std::string name) {
  core::InstalledFolder f;
  f.name = std::move(name);
  f.raw_name = f.name;
  f.toc = core::Toc{};
  return f;
}

// A catalog entry with one download that installs the given folders.
core::Entry entry(std::string name, const Names& folders) {
  core::Download d;
  d.source = "github";
  d.name = name;
  d.url = "https://github.example/" + name + ".zip";
  for (const auto& f : folders) d.folders.push_back(core::Folder{f, {}, {}, {}});
  core::Entry e;
  e.name = std::move(name);
  e.downloads = {std::move(d)};
  return e;
}

// The marker repeats the entry's source, name and URL, so it compares equal to a marker written
// from the catalog entry.
RecognizedAddon proposal(std::string name, Names folders) {
  return RecognizedAddon{name, core::Marker{"github", name, "https://github.example/" + name + ".zip"}, std::move(folders)};
}

Names names_of(const std::vector<RecognizedAddon>& proposals) {
  Names out;
  for (const auto& p : proposals) out.push_back(p.name);
  return out;
}

// An app with an open client whose scan holds these hand-installed folders,
// and a catalog offering Bags and Maps.
void open_with(App& app, const fs::path& folder, const Names& folders) {
  // An open client whose scan slot already holds a scan, which recognize_addons needs in order to
  // compute anything.
  OpenClient open{std::nullopt, identity(folder), ScanSlot{}};
  for (const auto& f : folders) open.scan->scan.folders.push_back(installed(f));
  app.client = std::move(open);
  // Maps needs two folders, so it matches only when both are installed.
  app.catalog.entries = {entry("Bags", {"Bags"}), entry("Maps", {"Maps", "Maps_Options"})};
}

TEST(Recognition, ComputedAgainAfterAStoredScanAndAChangedCatalogOnly) {
  Harness h;
  h.open(h.dir.path);
  h.app.catalog.entries = {entry("Bags", {"Bags"})};
  core::AddonScan scan;
  scan.folders = {installed("Bags")};
  // A scan for the open client is stored and recognition runs on it.
  h.send(msg::AddonsScanned{h.dir.path, scan});
  EXPECT_EQ(names_of(h.app.recognition.proposals), Names{"Bags"});

  // A failed scan and a scan of another client change nothing.
  h.app.recognition.proposals.clear();
  h.send(msg::AddonsScanned{h.dir.path, std::unexpected(std::string("unreadable"))});
  h.send(msg::AddonsScanned{"/elsewhere", scan});
  EXPECT_TRUE(h.app.recognition.proposals.empty());

  Catalog more;
  more.entries = {entry("Bags", {"Bags"}), entry("Maps", {"Maps"})};
  h.open(h.dir.path);
  // Reopening emptied the scan slot, so the scan is put back for the catalog messages to recompute
  // against.
  std::get<OpenClient>(h.app.client).scan = ScanSlot{scan};
  // Only a fetched catalog recomputes. Unchanged and Failed leave the proposals alone, and the
  // scan holds only Bags, so only Bags is proposed.
  h.send(msg::CatalogFetched{index_fetch::Unchanged{}});
  h.send(msg::CatalogFetched{index_fetch::Failed{"offline"}});
  EXPECT_TRUE(h.app.recognition.proposals.empty());
  h.send(msg::CatalogFetched{index_fetch::Fetched<Catalog>{more, "etag"}});
  EXPECT_EQ(names_of(h.app.recognition.proposals), Names{"Bags"});
}

TEST(Recognition, RecomputingWaitsForTheJobAndClosesAnEmptyDialog) {
  App app;
  open_with(app, "/games/wow", {"Bags", "Maps", "Maps_Options"});
  // Warnings globally, plus info from the recognize target.
  tests::LogCapture log("warn,tarnwick::recognize=info");
  recognize_addons(app);
  EXPECT_EQ(names_of(app.recognition.proposals), (Names{"Bags", "Maps"}));
  EXPECT_TRUE(log.has("2 addons installed without the launcher match the catalog: Bags, Maps"));

  app.recognition.details_open = true;
  // While markers are being written, recomputation is skipped even though the catalog emptied.
  app.recognition.recognizing = true;
  app.catalog.entries.clear();
  recognize_addons(app);
  EXPECT_EQ(app.recognition.proposals.size(), 2u) << "nothing changes while the markers are written";
  EXPECT_TRUE(app.recognition.details_open);

  app.recognition.recognizing = false;
  app.catalog.entries = {entry("Bags", {"Bags"})};
  recognize_addons(app);
  EXPECT_TRUE(app.recognition.details_open);
  EXPECT_TRUE(log.has("1 addon installed without the launcher match the catalog: Bags"));
  app.catalog.entries.clear();
  // Recomputing to no proposals also closes the details dialog.
  recognize_addons(app);
  EXPECT_TRUE(app.recognition.proposals.empty());
  EXPECT_FALSE(app.recognition.details_open);

  // No scan yet: nothing is touched.
  app.recognition.proposals = {proposal("Kept", {"Kept"})};
  // With no scan, the proposals are left as they were.
  std::get<OpenClient>(app.client).scan.reset();
  recognize_addons(app);
  EXPECT_EQ(app.recognition.proposals.size(), 1u);
}

TEST(Recognition, DetailsAndNotNow) {
  RecognitionState r;
  AddonFolderLock lock;
  Toasts toasts;
  const auto id = identity("/games/wow");
  // Drives the handler directly with a fixed client identity, lock and toast list.
  const auto send = [&](RecognizeMessage m) { return recognize_update(r, std::move(m), &id, lock, toasts); };

  send(recognize_msg::ShowDetails{});
  EXPECT_FALSE(r.details_open) << "no dialog without proposals";

  r.proposals = {proposal("Maps", {"Maps_Options", "MAPS"}), proposal("Bags", {"Bags"})};
  send(recognize_msg::ShowDetails{});
  EXPECT_TRUE(r.details_open);
  send(recognize_msg::CloseDetails{});
  EXPECT_FALSE(r.details_open);

  tests::LogCapture log("warn,tarnwick::recognize=info");
  send(recognize_msg::ShowDetails{});
  auto result = send(recognize_msg::NotNow{});
  EXPECT_TRUE(result.task.is_none());
  EXPECT_FALSE(result.recognized);
  EXPECT_TRUE(log.has("Not recognizing 2 addons for now"));
  EXPECT_TRUE(r.proposals.empty());
  EXPECT_FALSE(r.details_open);
  // Lower-cased, sorted, repeats kept.
  r.proposals = {proposal("Twice", {"Dup", "dup"}), proposal("Bags", {"Bags"})};
  send(recognize_msg::NotNow{});
  // Each key holds the folder names of one proposal, lower-cased and sorted. The earlier NotNow
  // added {"maps","maps_options"} from Maps_Options and MAPS.
  EXPECT_EQ(r.dismissed, (std::set<core::DismissalKey>{{"bags"}, {"dup", "dup"}, {"maps", "maps_options"}}));
  r.proposals = {proposal("Bags", {"BAGS"})};
  send(recognize_msg::NotNow{});
  EXPECT_TRUE(log.has("Not recognizing 1 addon for now"));
  // {"BAGS"} lower-cases to the stored {"bags"}, so the set still has 3 keys.
  EXPECT_EQ(r.dismissed.size(), 3u);
  EXPECT_TRUE(toasts.empty());
}

TEST(Recognition, RecognizeRunsTheJobOnceAndAnswers) {
  Harness h;
  tests::LogCapture log("warn,tarnwick::recognize=info");
  const fs::path client = h.dir.path;
  // A real folder with a toc, so the job has something to mark.
  fs::create_directories(client / "Interface/AddOns/Bags");
  tests::spit(client / "Interface/AddOns/Bags/Bags.toc", "## Title: Bags\n");

  // Without a read client nothing starts.
  h.app.recognition.proposals = {proposal("Bags", {"Bags"})};
  // No client is open, so Recognize starts nothing.
  h.send(msg::Recognize{recognize_msg::Recognize{}});
  EXPECT_FALSE(h.app.recognition.recognizing);

  h.open(client);
  h.app.recognition.details_open = true;
  h.send(msg::Recognize{recognize_msg::Recognize{}});
  EXPECT_TRUE(h.app.recognition.recognizing);
  // The folder is held for the job. The lookup here uses different case from the proposal's folder
  // name.
  EXPECT_TRUE(is_folder_held(h.app.addon_folders, "BAGS"));
  EXPECT_TRUE(log.has("Recognizing 1 addons")) << "the start has no singular";
  // A second Recognize while it runs is ignored.
  h.send(msg::Recognize{recognize_msg::Recognize{}});
  // Only one answer arrives, so the second Recognize started no job.
  auto answers = h.collect(1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(h.app.recognition.details_open) << "the dialog stays while the job runs";
  h.send(std::move(answers[0]));
  EXPECT_FALSE(h.app.recognition.recognizing);
  EXPECT_FALSE(is_folder_held(h.app.addon_folders, "Bags"));
  EXPECT_TRUE(h.app.recognition.proposals.empty());
  EXPECT_FALSE(h.app.recognition.details_open);
  EXPECT_EQ(h.app.notice, "Recognized 1 addon: now listed as installed.");
  EXPECT_TRUE(log.has("Recognized 1 addon"));
  EXPECT_EQ(core::read_addon_marker(client / "Interface/AddOns/Bags"),
            (core::Marker{"github", "Bags", "https://github.example/Bags.zip"}));
  // The rescan follows and finds the folder marked.
  auto rescan = h.collect(1);
  ASSERT_EQ(rescan.size(), 1u);
  EXPECT_TRUE(holds<msg::AddonsScanned>(rescan[0]));
}

TEST(Recognition, AFailedJobKeepsTheProposalsAndToasts) {
  RecognitionState r;
  AddonFolderLock lock;
  Toasts toasts;
  const auto id = identity("/games/wow");
  r.proposals = {proposal("Bags", {"Bags"})};
  r.details_open = true;
  r.recognizing = true;
  r.held = {"Bags"};
  // The lock holds the lower-cased name, and the failure must release it.
  lock.held = {"bags"};
  auto result = recognize_update(r, recognize_msg::Recognized{std::unexpected(std::string("disk full"))}, &id, lock, toasts);
  EXPECT_FALSE(result.recognized);
  EXPECT_FALSE(r.recognizing);
  EXPECT_TRUE(lock.held.empty());
  EXPECT_EQ(r.proposals.size(), 1u);
  EXPECT_TRUE(r.details_open);
  EXPECT_EQ(toasts, Toasts{"Could not recognize the addons: disk full"});
}

TEST(Recognition, AFolderOtherWorkHoldsRefusesTheStart) {
  RecognitionState r;
  AddonFolderLock lock;
  Toasts toasts;
  const auto id = identity("/games/wow");
  r.proposals = {proposal("Bags", {"Bags"}), proposal("Maps", {"Maps", "Maps_Options"})};
  // maps_options is held beforehand, as if by other work.
  ASSERT_FALSE(hold_folders(lock, {"maps_options"}));
  auto result = recognize_update(r, recognize_msg::Recognize{}, &id, lock, toasts);
  EXPECT_TRUE(result.task.is_none());
  EXPECT_FALSE(r.recognizing);
  // The toast names every proposal and the blocking folder as the proposal spells it, not as the
  // lock stores it.
  EXPECT_EQ(toasts, Toasts{"Bags, Maps can't start now: another install or action is changing Maps_Options. Try again "
                           "when it ends."});
  EXPECT_FALSE(is_folder_held(lock, "Bags")) << "nothing is held after a refusal";
}

// A client with hand-installed folders, as the marker job finds it.
struct Client {
  tests::TempDir dir;
  // The lower-case path relies on the job finding the addon folder whatever its case.
  fs::path addons = dir.path / "interface/addons";  // any case
  Client() {
    for (const char* f : {"Bags", "Maps", "Maps_Options", "Marked", "Odd"}) {
      fs::create_directories(addons / f);
      tests::spit(addons / f / (std::string(f) + ".toc"), "## Interface: 30300\n");
    }
  }
};

TEST(RecognitionJob, WritesMarkersIntoFoldersThatHaveNone) {
  Client c;
  // A marker written before recognition, from another source.
  const core::Marker earlier{"gitlab", "Marked", "https://gitlab.example/m.zip"};
  ASSERT_TRUE(core::write_addon_marker(c.addons / "Marked", earlier));
  // Gone since the scan, or no longer a folder.
  const auto proposals = std::vector<RecognizedAddon>{
      proposal("Maps", {"Maps", "Maps_Options", "Gone"}), proposal("Vanished", {"Gone", "Plain"}),
      proposal("Marked", {"Marked"}), proposal("Bags", {"Bags"})};
  // A file where a proposed folder is expected.
  tests::spit(c.addons / "Plain", "a file where a folder was");
  tests::spit(c.addons / "Bags/.tarnwick.toml", "not a marker at all [");
  auto done = write_recognized_markers(identity(c.dir.path), proposals);
  ASSERT_TRUE(done) << core::core_error_display(done.error());
  // Maps is marked although Gone is missing. Vanished marks nothing because neither of its folders
  // is usable. Marked keeps its existing marker and is not listed, and Bags has its unreadable
  // marker replaced.
  EXPECT_EQ(names_of(*done), (Names{"Maps", "Bags"}));
  EXPECT_EQ(core::read_addon_marker(c.addons / "Maps_Options"), proposals[0].marker);
  EXPECT_EQ(core::read_addon_marker(c.addons / "Marked"), earlier) << "a marked folder is left alone";
  EXPECT_EQ(core::read_addon_marker(c.addons / "Bags"), proposals[3].marker) << "an unreadable marker is replaced";
  // The marker records the folder's files; the files stay as they were.
  const auto written = core::read_written_marker(c.addons / "Maps");
  ASSERT_TRUE(written);
  // The marker lists the folder's one file, Maps.toc.
  EXPECT_EQ(written->files.size(), 1u);
  EXPECT_EQ(tests::slurp(c.addons / "Maps/Maps.toc"), "## Interface: 30300\n");
}

TEST(RecognitionJob, AFailureEndsTheJobAndKeepsWhatWasWritten) {
  Client c;
  // A folder in the way of the second folder's temporary marker file.
  fs::create_directories(c.addons / "Maps_Options/.tarnwick.toml.partial/inside");
  const auto proposals = std::vector<RecognizedAddon>{proposal("Maps", {"Maps", "Maps_Options"}), proposal("Bags", {"Bags"})};
  auto done = write_recognized_markers(identity(c.dir.path), proposals);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind, core::ErrorKind::Io);
  EXPECT_TRUE(core::read_addon_marker(c.addons / "Maps")) << "markers written before the failure stay";

  // A bad name ends the job after the folders before it; none after it is touched.
  for (const char* bad : {"..", "a/b", "", "x\\y"}) {
    // For each bad name, Bags before it is marked and Odd in the next proposal is never reached.
    auto refused = write_recognized_markers(identity(c.dir.path), {proposal("Bad", {"Bags", bad}), proposal("Odd", {"Odd"})});
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().kind, core::ErrorKind::InvalidName) << bad;
    // The error text is the bad name exactly, the empty name included.
    EXPECT_EQ(refused.error().text, bad);
  }
  EXPECT_TRUE(core::read_addon_marker(c.addons / "Bags"));
  EXPECT_FALSE(core::read_addon_marker(c.addons / "Odd"));
}

}  // namespace
