// The Addons page end to end: the whole update loop on a real runtime, the
// catalog's archives served on loopback, archives made by the zip tool, a
// fixture client on disk, and the file dialogs answered by a test picker.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <mutex>

#include "core/addons/marker.h"
#include "core/addons/sources.h"
#include "src/addons/app_tasks.h"
#include "tests/app/app_harness.h"
#include "tests/net/server.h"

using namespace app_tests;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void write(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  tests::spit(file, text);
}

std::string toc(std::string_view title, std::string_view extra = {}) {
  return fmt::format("## Interface: 30300\n## Title: {}\n{}", title, extra);
}

// Zips the folders under `root` into bytes, with the zip tool.
std::string zip_of(const fs::path& root) {
  // The archive goes beside `root` and is named after it, so for .../made/Grid it is
  // .../made/Grid.zip, which lies outside the tree being zipped.
  const fs::path zip = root.parent_path() / (root.filename().string() + ".zip");
  fs::remove(zip);  // zip adds to an archive already there
  // Running from inside `root` and zipping "." stores entries as relative paths such as
  // Grid/Grid.toc, which is the layout an addon archive needs; both paths are single-quoted for
  // the shell.
  const auto command = fmt::format("cd '{}' && zip -qr '{}' .", root.string(), zip.string());
  // EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions returning void; a
  // failed zip still records a failure, and the read below goes ahead.
  EXPECT_EQ(std::system(command.c_str()), 0);
  return tests::slurp(zip);
}

// Answers the dialogs with the next queued answer, and records what it was asked.
struct TestPicker final : platform::FilePicker {
  // One record per dialog call; `folder` tells folder dialogs from file dialogs, and `filter` and
  // `extensions` stay empty for folder dialogs.
  struct Asked {
    std::string title;
    bool folder = false;
    std::string filter;
    std::vector<std::string> extensions;
  };
  // Locked by folder and open_file around each push to `asked`; the tests read `asked` only after
  // addons_send has waited for the work to end.
  std::mutex mutex;
  std::vector<Asked> asked;
  // Every dialog gets this same answer until a test changes it; an empty optional plays a
  // cancelled dialog.
  std::optional<fs::path> answer;

  platform::Picked folder(const std::string& title) override {
    std::lock_guard g(mutex);
    asked.push_back({title, true, {}, {}});
    return answer;
  }
  platform::Picked open_file(const std::string& title, const platform::FileFilter& filter) override {
    std::lock_guard g(mutex);
    asked.push_back({title, false, filter.name, filter.extensions});
    return answer;
  }
  // Records nothing and always answers as cancelled, whatever `answer` holds.
  platform::Picked save_file(const std::string&, const std::string&, const platform::FileFilter&) override {
    return std::optional<fs::path>();
  }
};

// The url's path has the form /owner/<name>/archive.zip, which is the route SetUp serves; each
// folder gets only its name, with the other three fields empty.
core::Download download(std::string name, std::vector<std::string> folders) {
  core::Download d;
  d.source = "github";
  d.name = name;
  d.url = "https://github.com/owner/" + name + "/archive.zip";
  for (auto& f : folders) d.folders.push_back({std::move(f), std::nullopt, std::nullopt, std::nullopt});
  return d;
}

struct AddonsPageEndToEnd : ::testing::Test {
  tests::TestServer server;
  // Keyed by the name the route captures, so serve("Grid", ...) answers requests for
  // /owner/Grid/archive.zip.
  std::map<std::string, std::string> archives;  // path on the server to bytes
  Harness h;
  // Members initialise in declaration order, so `h` must stay above `client`, and `client` above
  // `addons`, or these paths would read members not yet built.
  fs::path client = h.dir.path / "client";
  fs::path addons = client / "Interface" / "AddOns";
  std::shared_ptr<TestPicker> picker = std::make_shared<TestPicker>();

  void SetUp() override {
    // `\w+` captures the name between /owner/ and /archive.zip; a name with no served archive gets
    // 404, which AFailedDownloadToastsAndReleasesItsFolders depends on.
    server.server().Get(R"(/owner/(\w+)/archive\.zip)", [this](const httplib::Request& req, httplib::Response& res) {
      auto it = archives.find(req.matches[1]);
      if (it == archives.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/zip");
    });
    server.start();
    // The client is built with the loopback settings for this server, and the result is
    // dereferenced, so the build is expected to succeed.
    h.app.web_client = *net::build_http_client(tests::loopback_settings(net::http_client_builder(), server));
    // The source key "github" matches the one download() sets, and its display name "GitHub" is
    // what appears at the front of download errors.
    h.app.catalog.sources = {{"github", "GitHub", "https://github.com"}};
    h.app.picker = picker;
    fs::create_directories(addons);
    // A saved-variables file owned by no addon, so that the Clean step in UninstallRepairAndClean
    // can check it survives.
    write(client / "WTF" / "Account" / "ME" / "SavedVariables" / "Keep.lua", "Keep = {}\n");
    h.open(client);
    // The page starts from a finished scan of the client folder, before any test sends a message.
    rescan();
  }

  // An archive of addon folders at the server, by name.
  void serve(const std::string& name, const std::map<std::string, std::string>& files) {
    // Clearing the tree first means a second serve of the same name drops earlier files, so the
    // update in the first test gets an archive without Grid.lua or Grid_Options.
    const fs::path root = h.dir.path / "made" / name;
    fs::remove_all(root);
    for (const auto& [path, text] : files) write(root / path, text);
    // Replaces any earlier bytes under this name.
    archives[name] = zip_of(root);
  }
  // Appends a catalog entry with one download; a second offer of the same name adds a second
  // entry, but key_of only finds the first.
  void offer(std::string name, std::vector<std::string> folders) {
    core::Entry e;
    e.name = name;
    e.downloads.push_back(download(name, std::move(folders)));
    h.app.catalog.entries.push_back(std::move(e));
  }
  void rescan() {
    // Runs the scan task, then gives its results a second to come back through the loop.
    h.run(start_addon_scan(h.app));
    h.settle(1000ms);
  }
  // Whether an install, an action or the external dialog's job still runs.
  bool busy() const {
    const auto& page = h.app.addons;
    // A dialog in the Read state is waiting for the user, so it does not count as busy; only its
    // Reading and Installing jobs do.
    const bool external = page.external && (std::holds_alternative<external_install::Reading>(*page.external) ||
                                             std::holds_alternative<external_install::Installing>(*page.external));
    // A non-empty `finished` still counts as busy, so addons_send also waits for the rescan that
    // follows an install.
    return !page.installs.empty() || !page.finished.empty() || page.running_action || external;
  }
  // Sends the message and feeds back what it starts until its work has ended:
  // a job may stay silent for longer than any quiet spell on a loaded machine.
  void addons_send(AddonsMessage m) {
    h.send(msg::Addons{std::move(m)});
    // The first settle gives the message time to start its work; before that, busy() may be false
    // even though work is about to begin.
    h.settle(1000ms);
    // After 60 seconds it stops waiting whatever the state, and the test's own checks then report
    // what was left running.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (busy() && std::chrono::steady_clock::now() < deadline) h.settle(200ms);
    h.settle(300ms);
  }
  // Returns an empty key when no entry has this name; otherwise the key comes from the entry's
  // downloads, as the page computes it.
  std::string key_of(const std::string& name) const {
    for (const auto& e : h.app.catalog.entries) {
      if (e.name == name) return core::download_folder_key(e.downloads);
    }
    return {};
  }
  // Reads the marker inside addons/<folder>; nullopt when that folder has none.
  std::optional<core::Marker> marker(const std::string& folder) const { return core::read_addon_marker(addons / folder); }
};

}  // namespace

TEST_F(AddonsPageEndToEnd, ACatalogInstallWritesItsMarkerAndAnUpdateDropsAnOldFolder) {
  // The archive holds two addon folders, so both should be installed and marked from a single
  // entry.
  serve("Grid", {{"Grid/Grid.toc", toc("Grid")}, {"Grid/Grid.lua", "x"}, {"Grid_Options/Grid_Options.toc", toc("Opt")}});
  offer("Grid", {"Grid", "Grid_Options"});
  addons_send(addons_msg::Install{key_of("Grid")});
  ASSERT_TRUE(fs::exists(addons / "Grid" / "Grid.lua")) << ::testing::PrintToString(h.app.errors);
  const auto m = marker("Grid");
  ASSERT_TRUE(m);
  // The marker records the source key, the entry name and the download's url.
  EXPECT_EQ(*m, (core::Marker{"github", "Grid", "https://github.com/owner/Grid/archive.zip"}));
  // Every folder of one install carries the same marker.
  EXPECT_EQ(marker("Grid_Options"), m);
  EXPECT_TRUE(h.app.addons.installs.empty());
  EXPECT_TRUE(h.app.addons.finished.empty()) << "the rescan came back";
  EXPECT_TRUE(h.app.addon_folders.held.empty());
  EXPECT_FALSE(h.app.notice) << "catalog installs set no notice";

  // The new version has no options folder any more: the old one goes.
  serve("Grid", {{"Grid/Grid.toc", toc("Grid 2")}});
  // offer() added Grid_Options last, so pop_back leaves the entry listing Grid alone.
  h.app.catalog.entries.back().downloads.front().folders.pop_back();
  addons_send(addons_msg::Install{key_of("Grid")});
  EXPECT_TRUE(fs::exists(addons / "Grid" / "Grid.toc"));
  // Grid.lua was only in the old archive; its absence shows that the folder is replaced whole
  // rather than merged.
  EXPECT_FALSE(fs::exists(addons / "Grid" / "Grid.lua"));
  EXPECT_FALSE(fs::exists(addons / "Grid_Options"));
  EXPECT_TRUE(h.app.errors.empty()) << ::testing::PrintToString(h.app.errors);
}

TEST_F(AddonsPageEndToEnd, AConfirmedReplacementRemovesTheReplacedAndTheOwnOldFolders) {
  // Shared was put there by hand; Suite_Old is this entry's own folder from before.
  write(addons / "Shared" / "Shared.toc", toc("Shared by hand"));
  // Shared has no marker, so the install has to ask before replacing it.
  write(addons / "Shared" / "hand.lua", "x");
  serve("Suite", {{"Suite/Suite.toc", toc("Suite")}, {"Shared/Shared.toc", toc("Shared")}});
  offer("Suite", {"Suite", "Shared"});
  write(addons / "Suite_Old" / "Suite_Old.toc", toc("Old"));
  // The marker ties Suite_Old to the Suite entry, although the new download doesn't list that
  // folder.
  ASSERT_TRUE(core::write_addon_marker(addons / "Suite_Old", {"github", "Suite", "https://github.com/owner/Suite/archive.zip"}));
  // Rescans so the page sees the hand-made folder and the marked one.
  rescan();

  addons_send(addons_msg::Install{key_of("Suite")});
  ASSERT_TRUE(h.app.addons.pending_replace);
  // The install stops at a plan naming the hand-made addon by its title and its one folder, and
  // waits for ConfirmReplace.
  EXPECT_EQ(h.app.addons.pending_replace->plan, (InstallPlan{{"Shared by hand", {"Shared"}, {}}}));
  addons_send(addons_msg::ConfirmReplace{});
  EXPECT_FALSE(h.app.addons.pending_replace);
  EXPECT_FALSE(fs::exists(addons / "Shared" / "hand.lua"));
  EXPECT_TRUE(marker("Shared"));
  EXPECT_TRUE(fs::exists(addons / "Suite" / "Suite.toc"));
  // Once confirmed, both the replaced hand-made folder and the entry's own stale folder are gone.
  EXPECT_FALSE(fs::exists(addons / "Suite_Old"));
  EXPECT_TRUE(h.app.errors.empty()) << ::testing::PrintToString(h.app.errors);
}

TEST_F(AddonsPageEndToEnd, AFailedDownloadToastsAndReleasesItsFolders) {
  // Nothing is served for Missing, so the download gets a 404.
  offer("Missing", {"Missing"});
  addons_send(addons_msg::Install{key_of("Missing")});
  ASSERT_EQ(h.app.errors.size(), 1u);
  // The error starts with the entry's name and then the source's display name.
  EXPECT_TRUE(h.app.errors[0].starts_with("Could not install Missing: GitHub: ")) << h.app.errors[0];
  EXPECT_TRUE(h.app.addon_folders.held.empty());
}

TEST_F(AddonsPageEndToEnd, AnExternalInstallFromAPickedZip) {
  const fs::path made = h.dir.path / "picked";
  write(made / "Bags" / "Bags.toc", toc("Bags"));
  write(made / "Bags" / "Bags.lua", "x");
  // The bytes are discarded; what matters is that picked.zip is left beside the folder, which is
  // the path the picker returns.
  zip_of(made);
  picker->answer = h.dir.path / "picked.zip";

  addons_send(addons_msg::OpenExternal{});
  addons_send(addons_msg::PickArchive{});
  // Only PickArchive asks a dialog; OpenExternal opens none.
  ASSERT_EQ(picker->asked.size(), 1u);
  EXPECT_EQ(picker->asked[0].title, "Install an addon from an archive");
  EXPECT_EQ(picker->asked[0].filter, "Archive (zip, 7z, rar)");
  EXPECT_EQ(picker->asked[0].extensions, (std::vector<std::string>{"zip", "7z", "rar"}));
  ASSERT_TRUE(h.app.addons.external);
  const auto* read = std::get_if<external_install::Read>(&*h.app.addons.external);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->chosen, std::vector<std::string>{"Bags"});
  // The temporary folder of the read is gone.
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
    // Any temporary folder whose name starts with .tmp must no longer hold the extracted Bags
    // folder.
    if (e.path().filename().string().starts_with(".tmp")) EXPECT_FALSE(fs::exists(e.path() / "Bags")) << e.path();
  }

  addons_send(addons_msg::InstallExternal{});
  EXPECT_FALSE(h.app.addons.external);
  EXPECT_TRUE(fs::exists(addons / "Bags" / "Bags.lua"));
  // Installs from a picked archive get no marker, unlike catalog installs.
  EXPECT_FALSE(marker("Bags")) << "installed manually";
  EXPECT_EQ(h.app.notice, std::optional<std::string>("Installed Bags from picked.zip."));
  EXPECT_TRUE(h.app.addon_folders.held.empty());
}

TEST_F(AddonsPageEndToEnd, AnExternalInstallFromAPickedFolderWithNestedFolders) {
  // As a code host's download unpacks: the addon in a folder named after the
  // repository, a second addon that needs it nested inside.
  const fs::path picked = h.dir.path / "download";
  write(picked / "Outer-main" / "Outer.toc", toc("Outer"));
  write(picked / "Outer-main" / "Outer.lua", "x");
  write(picked / "Outer-main" / "Inner" / "Inner.toc", toc("Inner", "## Dependencies: Outer\n"));
  picker->answer = picked;

  addons_send(addons_msg::OpenExternal{});
  addons_send(addons_msg::PickFolder{});
  ASSERT_EQ(picker->asked.size(), 1u);
  EXPECT_TRUE(picker->asked[0].folder);
  EXPECT_EQ(picker->asked[0].title, "Install an addon from a folder");
  const auto* read = std::get_if<external_install::Read>(&*h.app.addons.external);
  ASSERT_TRUE(read);
  // Inner, nested inside Outer-main, is found too and listed after Outer.
  EXPECT_EQ(read->chosen, (std::vector<std::string>{"Outer", "Inner"}));
  addons_send(addons_msg::InstallExternal{});
  EXPECT_TRUE(fs::exists(addons / "Outer" / "Outer.lua"));
  EXPECT_FALSE(fs::exists(addons / "Outer" / "Inner")) << "each is copied on its own";
  EXPECT_TRUE(fs::exists(addons / "Inner" / "Inner.toc"));
  // The picked folder is copied, not moved.
  EXPECT_TRUE(fs::exists(picked / "Outer-main" / "Inner" / "Inner.toc")) << "the picked folder stays";

  // A folder inside AddOns is refused by the read.
  picker->answer = addons / "Outer";
  addons_send(addons_msg::OpenExternal{});
  addons_send(addons_msg::PickFolder{});
  read = std::get_if<external_install::Read>(&*h.app.addons.external);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::get<external_read::Failed>(read->result).error,
            core::path_text(addons / "Outer") + " is in Interface/AddOns already");

  // A cancelled dialog leaves the dialog as it was.
  picker->answer.reset();
  addons_send(addons_msg::PickArchive{});
  EXPECT_TRUE(std::holds_alternative<external_install::Read>(*h.app.addons.external));
}

TEST_F(AddonsPageEndToEnd, UninstallRepairAndClean) {
  const fs::path saved = client / "WTF" / "Account" / "ME" / "SavedVariables";
  write(addons / "Atlas" / "Atlas.toc", toc("Atlas"));
  write(saved / "Atlas.lua", "Atlas = {}\n");
  write(addons / "Outer" / "Inner" / "Inner.toc", toc("Inner"));
  write(addons / "Outer" / "readme.txt", "x");
  write(addons / "Plain" / "notes.txt", "x");
  write(addons / "Gone" / "Gone.toc", toc("Gone"));
  write(saved / "Gone.lua", "Gone = {}\n");
  rescan();

  // Atlas is uninstalled without AlsoDeleteSaved, so its saved file stays.
  addons_send(addons_msg::Ask{addon_action::Uninstall{"Atlas", {"Atlas"}, {saved / "Atlas.lua"}, {}, {}, false}});
  addons_send(addons_msg::ConfirmAction{});
  EXPECT_FALSE(fs::exists(addons / "Atlas"));
  EXPECT_TRUE(fs::exists(saved / "Atlas.lua")) << "kept without the tick";
  addons_send(addons_msg::Ask{addon_action::Uninstall{"Gone", {"Gone"}, {saved / "Gone.lua"}, {}, {}, false}});
  addons_send(addons_msg::AlsoDeleteSaved{true});
  addons_send(addons_msg::ConfirmAction{});
  EXPECT_FALSE(fs::exists(addons / "Gone"));
  EXPECT_FALSE(fs::exists(saved / "Gone.lua"));

  // Repair moves the nested Inner folder up into AddOns and removes Outer, readme included.
  addons_send(addons_msg::Ask{addon_action::Repair{"Outer"}});
  addons_send(addons_msg::ConfirmAction{});
  EXPECT_TRUE(fs::exists(addons / "Inner" / "Inner.toc"));
  EXPECT_FALSE(fs::exists(addons / "Outer"));
  EXPECT_TRUE(h.app.errors.empty()) << ::testing::PrintToString(h.app.errors);

  // Plain holds no .toc file, so the repair fails with an error and leaves the folder untouched.
  addons_send(addons_msg::Ask{addon_action::Repair{"Plain"}});
  addons_send(addons_msg::ConfirmAction{});
  EXPECT_TRUE(fs::exists(addons / "Plain" / "notes.txt")) << "left where it was";
  EXPECT_EQ(h.app.errors, Toasts{"Could not repair Plain: no addon in it: no folder holds a .toc file"});
  EXPECT_FALSE(h.app.addons.running_action);
  // After the failed repair no action is still marked as running, and `addon_folders.whole` is
  // left false.
  EXPECT_FALSE(h.app.addon_folders.whole);

  // Clean deletes only the saved files it lists; Keep.lua, written in SetUp, stays.
  addons_send(addons_msg::Ask{addon_action::Clean{"Atlas", {saved / "Atlas.lua"}}});
  addons_send(addons_msg::ConfirmAction{});
  EXPECT_FALSE(fs::exists(saved / "Atlas.lua"));
  EXPECT_TRUE(fs::exists(saved / "Keep.lua"));
}
