// Installing, updating, repairing and removing a release end to end on a
// fixture client, with zip and 7z downloads made by the real tools; the
// install plan; each failure of the install leaving the client as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/clients/marker.h"
#include "core/digest.h"
#include "core/mods/install.h"
#include "core/mods/plan.h"
#include "core/mods/removal.h"
#include "tests/core/archive_support.h"
#include "tests/core/client_tree.h"
#include "tests/core/mods_support.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;
using testing::ClientTree;
using testing::read_all;

std::span<const std::uint8_t> view(const std::string& s) {
  // A view over the string's own bytes, with no copy. The string must outlive every use, which is
  // why the archives are kept as fixture members.
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client_.folder("Data/enUS");
    client_.file("Wow.exe", "exe");
    // The byte order mark and CRLF line ends let the install test show that both survive while
    // gxApi is rewritten in place and M2UseShaders is appended.
    client_.file("WTF/Config.wtf", "\xEF\xBB\xBFSET locale \"enUS\"\r\nSET gxApi \"opengl\"\r\n");
    mod_.settings = {"WTF/hd.txt"};
    mod_.writes = {"Logs/hd.log"};
    mod_.config = {{"gxApi", "d3d9"}, {"M2UseShaders", "1"}};
    Release v2 = make_release("2", "https://x/hd-2.zip");
    v2.files = {{"Data/patch-H.MPQ", sha256_hex("mpq 2")},
                {"d3d9.dll", sha256_hex("dll 2")},
                {"WTF/hd.txt", sha256_hex("settings 2")}};
    // The zip holds its files under "release/". from maps the client path Data/patch-H.MPQ to
    // mpq/H.MPQ inside that folder, while the 7z for v1 is flat.
    v2.inside = "release";
    v2.from["Data/patch-H.MPQ"] = "mpq/H.MPQ";
    Release v1 = make_release("1", "https://x/hd-1.7z");
    v1.files = {{"Data/patch-H.MPQ", sha256_hex("mpq 1")},
                {"d3d9.dll", sha256_hex("dll 1")},
                {"Interface/AddOns/HD/HD.toc", sha256_hex("toc 1")},
                {"WTF/hd.txt", sha256_hex("settings 1")}};
    // releases[0] is v2, the zip; releases[1] is v1, the 7z.
    mod_.releases = {v2, v1};
    // Members are written into a fresh numbered folder, and the tool runs there, writing "../out"
    // into scratch_.
    zip_ = make_archive({"zip", "-q", "-r", "../out", "."},
                        {{"release/mpq/H.MPQ", "mpq 2"}, {"release/d3d9.dll", "dll 2"}, {"release/WTF/hd.txt", "settings 2"}});
    seven_ = make_archive({"7z", "a", "-bd", "-bso0", "../out", "."},
                          {{"Data/patch-H.MPQ", "mpq 1"}, {"d3d9.dll", "dll 1"}, {"Interface/AddOns/HD/HD.toc", "toc 1"},
                           {"WTF/hd.txt", "settings 1"}});
  }

  std::string make_archive(const std::vector<std::string>& command, const std::map<std::string, std::string>& members) {
    const fs::path folder = scratch_ / fmt::format("a{}", archives_++);
    for (const auto& [path, bytes] : members) test::write_file(folder / path, bytes);
    EXPECT_EQ(test::run(command, folder), 0);
    // The tool adds its own extension, so whichever file exists is read. It is then removed, so
    // the next archive is not mistaken for this one.
    const fs::path out = fs::exists(scratch_ / "out.zip") ? scratch_ / "out.zip" : scratch_ / "out.7z";
    std::string bytes = read_all(out);
    fs::remove(out);
    return bytes;
  }

  DownloadedFiles downloads() const { return {{"https://x/hd-2.zip", view(zip_)}, {"https://x/hd-1.7z", view(seven_)}}; }

  Result<void> install(const Release& release, bool anyway = false, const DownloadedFiles* held = nullptr) {
    return install_release(client_.root(), mod_, release, held ? *held : downloads(), alternatives_, anyway, std::nullopt);
  }

  std::vector<std::string> listing() const { return test::tree_listing(client_.root()); }

  ClientTree client_;
  ClientTree scratch_holder_;
  // scratch_holder_ is declared just before this member, so it is built first and its root is
  // ready when scratch_ is initialised.
  fs::path scratch_ = scratch_holder_.root();
  int archives_ = 0;
  Mod mod_ = make_mod("hd", "HD");
  std::vector<const Mod*> alternatives_;
  std::string zip_, seven_;
};

TEST_F(InstallTest, InstallUpdateRepairRemove) {
  // On a client with no mod installed, every file is placed and nothing is replaced.
  const InstallPlan plan = plan_release_install(client_.root(), mod_, mod_.releases[1], {}, std::nullopt);
  EXPECT_EQ(plan.placed, mod_.releases[1].files);
  EXPECT_TRUE(plan.replaced.empty());

  // The failure message calls install a second time, and only when the first call failed.
  ASSERT_TRUE(install(mod_.releases[1])) << core_error_display(install(mod_.releases[1]).error());
  EXPECT_EQ(read_all(client_ / "Interface/AddOns/HD/HD.toc"), "toc 1");
  EXPECT_EQ(read_all(client_ / "WTF/hd.txt"), "settings 1");
  EXPECT_EQ(read_all(client_ / "WTF/Config.wtf"),
            "\xEF\xBB\xBFSET locale \"enUS\"\r\nSET gxApi \"d3d9\"\r\nSET M2UseShaders \"1\"\r\n");
  auto marker = read_client_marker(client_.root()).mods.at("hd");
  EXPECT_EQ(marker.version, "1");
  EXPECT_EQ(marker.url, "https://x/hd-1.7z");
  EXPECT_TRUE(marker.set_up);
  // Four files are installed but three are recorded, because WTF/hd.txt is listed in
  // mod_.settings.
  EXPECT_EQ(marker.files.size(), 3u);  // the settings file is not stamped
  // No ".tarnwick-" staging entry may be left in the client root after a successful install.
  for (const auto& entry : fs::directory_iterator(client_.root())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tarnwick-")) << entry.path();
  }

  // The update: what the plan says it replaces, it replaces; the user's settings stay.
  client_.file("WTF/hd.txt", "my settings");
  const InstallPlan update = plan_release_install(client_.root(), mod_, mod_.releases[0], {}, std::nullopt);
  // Only the two files whose content changes are placed. hd.txt is a settings file the user
  // already has, so it is left out.
  EXPECT_EQ(update.placed, (std::vector<FilePair>{mod_.releases[0].files[0], mod_.releases[0].files[1]}));
  // Besides the two changed files, the toc is listed because v2 no longer has it.
  EXPECT_EQ(update.replaced, (std::vector<std::string>{"Data/patch-H.MPQ", "Interface/AddOns/HD/HD.toc", "d3d9.dll"}));
  ASSERT_TRUE(install(mod_.releases[0]));
  EXPECT_EQ(read_all(client_ / "Data/patch-H.MPQ"), "mpq 2");
  EXPECT_EQ(read_all(client_ / "WTF/hd.txt"), "my settings");
  EXPECT_FALSE(fs::exists(client_ / "Interface"));  // emptied folders pruned
  EXPECT_EQ(read_client_marker(client_.root()).mods.at("hd").version, "2");

  // Repair: a changed file is put back.
  client_.file("d3d9.dll", "broken");
  // Installing the same release again puts back the dll whose content no longer matches its
  // digest.
  ASSERT_TRUE(install(mod_.releases[0]));
  EXPECT_EQ(read_all(client_ / "d3d9.dll"), "dll 2");

  // Removal, settings kept; a `writes` entry naming a folder is left alone.
  mod_.writes = {"Logs/hd.log", "WTF"};
  client_.file("Logs/hd.log", "log");
  // With true, the settings file WTF/hd.txt is not listed, but the writes entries are, including
  // the folder name WTF.
  const auto paths = list_removal_files(client_.root(), mod_, true);
  EXPECT_EQ(paths, (std::vector<std::string>{"Data/patch-H.MPQ", "d3d9.dll", "Logs/hd.log", "WTF"}));
  ASSERT_TRUE(remove_mod_files(client_.root(), mod_, paths));
  EXPECT_FALSE(fs::exists(client_ / "d3d9.dll"));
  // Logs becomes empty once hd.log goes, and is removed. Data/enUS, which was there before the
  // mod, stays.
  EXPECT_FALSE(fs::exists(client_ / "Logs"));
  EXPECT_TRUE(fs::exists(client_ / "Data/enUS"));
  EXPECT_EQ(read_all(client_ / "WTF/hd.txt"), "my settings");
  EXPECT_TRUE(fs::exists(client_ / "WTF/Config.wtf"));
  // With no mod left, the marker file itself is gone.
  EXPECT_FALSE(fs::exists(client_ / ".tarnwick.toml"));
}

TEST_F(InstallTest, FailuresLeaveTheClientAsItWas) {
  client_.file("d3d9.dll", "someone else's");
  const auto before = listing();
  // Each failure must leave the client's listing exactly as it was before the install.
  const auto failure = [&](const Release& release, const DownloadedFiles& held) -> std::string {
    auto r = install(release, false, &held);
    EXPECT_EQ(listing(), before);
    return r ? "(installed)" : core_error_display(r.error());
  };
  // An unrecorded d3d9.dll already in the client blocks the install before anything is touched.
  EXPECT_EQ(failure(mod_.releases[0], downloads()), "d3d9.dll in the client folder belongs to something else");
  fs::remove(client_ / "d3d9.dll");
  const auto clean = listing();
  const auto failure_clean = [&](const Release& release, const DownloadedFiles& held) -> std::string {
    auto r = install(release, false, &held);
    EXPECT_EQ(listing(), clean);
    return r ? "(installed)" : core_error_display(r.error());
  };
  // An empty download map fails before any archive is opened.
  EXPECT_EQ(failure_clean(mod_.releases[0], {}), "https://x/hd-2.zip wasn't downloaded");
  const std::string broken = std::string("PK\x03\x04", 4) + std::string(40, 'x');
  // Bytes that are not a readable zip give an error from the zip reader, marked by its "zip: "
  // prefix.
  EXPECT_TRUE(failure_clean(mod_.releases[0], {{"https://x/hd-2.zip", view(broken)}}).starts_with("zip: "));
  Release missing = mod_.releases[0];
  missing.from["d3d9.dll"] = "bin/d3d9.dll";
  // A from entry that names a path not in the archive is caught before anything is placed.
  EXPECT_EQ(failure_clean(missing, downloads()), "bin/d3d9.dll is missing from the download");
  Release wrong = mod_.releases[0];
  // The expected digest of d3d9.dll is changed to that of "dll 1", so the extracted "dll 2" fails
  // the check.
  wrong.files[1].sha256 = sha256_hex("dll 1");
  EXPECT_EQ(failure_clean(wrong, downloads()), "d3d9.dll isn't the file its release has");
  Release languages = make_release("3", "https://x/{locale}.zip");
  languages.languages[Locale::deDE] = {{"Data/deDE/x.MPQ", "0"}};
  languages.languages[Locale::enUS] = {};
  const std::string text = "not an archive";
  // The client's Config.wtf names enUS, so the enUS address is used. Its bytes are not an archive
  // of any kind the reader recognises.
  EXPECT_EQ(failure_clean(languages, {{"https://x/enUS.zip", view(text)}}), "unrecognized archive format");
  ClientTree bare;
  Release placeholder = make_release("4", "u", {{"Data/{locale}/x.MPQ", "0"}});
  // A bare client has no Config.wtf to give a locale, so a path containing {locale} fails with
  // NoLanguage.
  auto r = install_release(bare.root(), mod_, placeholder, {}, {}, false, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::NoLanguage);
}

TEST_F(InstallTest, FailuresAfterTheChecksKeepWhatWasDone) {
  // Moving: a folder stands where a file goes. What moved stays; nothing is recorded.
  client_.folder("d3d9.dll/inside");
  auto moved = install(mod_.releases[0]);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind, ErrorKind::Io);
  EXPECT_EQ(moved.error().path, client_ / "d3d9.dll");
  EXPECT_EQ(read_all(client_ / "Data/patch-H.MPQ"), "mpq 2");
  EXPECT_TRUE(read_client_marker(client_.root()).mods.empty());
  fs::remove_all(client_ / "d3d9.dll");

  // Settings: Config.wtf can't be written. The install is recorded all the same.
  fs::remove(client_ / "WTF/Config.wtf");
  // A folder named Config.wtf makes the settings write fail with Io. The marker still records
  // version 2, and no staging entry is left behind.
  client_.folder("WTF/Config.wtf");
  auto configured = install(mod_.releases[0]);
  ASSERT_FALSE(configured);
  EXPECT_EQ(configured.error().kind, ErrorKind::Io);
  EXPECT_EQ(read_client_marker(client_.root()).mods.at("hd").version, "2");
  for (const auto& entry : fs::directory_iterator(client_.root())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tarnwick-")) << entry.path();
  }
}

TEST_F(InstallTest, OneStagedFileFeedsTwoPaths) {
  Mod twice = make_mod("twice", "Twice");
  Release release = make_release("1", "https://x/hd-2.zip",
                                 {{"a/first.dll", sha256_hex("dll 2")}, {"b/second.dll", sha256_hex("dll 2")}});
  release.inside = "release";
  // Both client paths come from the same archive member, and both must end up with its bytes.
  release.from = {{"a/first.dll", "d3d9.dll"}, {"b/second.dll", "d3d9.dll"}};
  twice.releases = {release};
  ASSERT_TRUE(install_release(client_.root(), twice, release, downloads(), {}, false, std::nullopt));
  EXPECT_EQ(read_all(client_ / "a/first.dll"), "dll 2");
  EXPECT_EQ(read_all(client_ / "b/second.dll"), "dll 2");
}

TEST_F(InstallTest, AnywaySetsAsideWhatBelongsToSomethingElse) {
  mod_.conflicts = {"dinput8.dll"};
  client_.file("dinput8.dll", "foreign");
  client_.file("d3d9.dll", "overridden");
  // With anyway set, the conflicting dinput8.dll and the unrecorded d3d9.dll are kept under a
  // ".backup" suffix instead of stopping the install.
  ASSERT_TRUE(install(mod_.releases[0], true));
  EXPECT_EQ(read_all(client_ / "dinput8.dll.backup"), "foreign");
  EXPECT_EQ(read_all(client_ / "d3d9.dll.backup"), "overridden");
  EXPECT_EQ(read_all(client_ / "d3d9.dll"), "dll 2");
}

TEST_F(InstallTest, BareDownloadAndLinkedDataOnAnotherFileSystem) {
  ClientTree dummy;
  char pattern[] = "/dev/shm/tarnwick-data-XXXXXX";
  // mkdtemp replaces the trailing X's in pattern with the name of the folder it creates.
  if (!fs::exists("/dev/shm") || ::mkdtemp(pattern) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const fs::path data = pattern;
  struct stat a {}, b {};
  ::stat(data.c_str(), &a);
  ::stat(client_.root().c_str(), &b);
  // Equal st_dev means both folders are on one device, so the cross-device case this test needs
  // cannot arise.
  if (a.st_dev == b.st_dev) {
    fs::remove_all(data);
    GTEST_SKIP() << "one file system holds both";
  }
  fs::remove_all(client_ / "Data");
  fs::create_directories(data / "enUS");
  // Data becomes a link to the other file system, so placing and removing the bare file must both
  // work through it.
  fs::create_directory_symlink(data, client_ / "Data");
  Mod bare = make_mod("bare", "Bare");
  const std::string mpq = "a bare archive";
  bare.releases = {make_release("1", "https://x/patch-B.MPQ", {{"Data/patch-B.MPQ", sha256_hex(mpq)}})};
  const DownloadedFiles held{{"https://x/patch-B.MPQ", view(mpq)}};
  auto r = install_release(client_.root(), bare, bare.releases[0], held, {}, false, std::nullopt);
  ASSERT_TRUE(r) << core_error_display(r.error());
  EXPECT_EQ(read_all(data / "patch-B.MPQ"), mpq);
  ASSERT_TRUE(remove_mod_files(client_.root(), bare, list_removal_files(client_.root(), bare, true)));
  EXPECT_FALSE(fs::exists(data / "patch-B.MPQ"));
  // Removal deletes the file inside the linked folder but leaves the link itself.
  EXPECT_TRUE(fs::is_symlink(client_ / "Data"));
  fs::remove_all(data);
}

}  // namespace
}  // namespace tarnwick::core::mods
