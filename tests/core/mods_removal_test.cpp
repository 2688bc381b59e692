// Whether a mod is in a client, what its removal deletes, the files in its
// way, and the small lookups of the install plan.
#include <gtest/gtest.h>

#include "core/clients/marker.h"
#include "core/digest.h"
#include "core/mods/foreign.h"
#include "core/mods/plan.h"
#include "core/mods/removal.h"
#include "tests/core/client_tree.h"
#include "tests/core/mods_support.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;
using testing::ClientTree;

// Tests, on a temporary client tree, how the mods code decides whether a mod is present or
// recorded, which files its removal lists and deletes, which existing files an install would
// override or treat as foreign, and what the install plan and its small lookups return. The
// two-release mod built here is shared by most tests. Release 2 lists a.dll and b.dll, and release
// 1 lists only a.dll with other content, so a file's content alone can tell the releases apart.
Mod two_file_mod() {
  Mod mod = make_mod("m", "M");
  mod.releases = {make_release("2", "u", {{"a.dll", sha256_hex("a2")}, {"b.dll", sha256_hex("b2")}}),
                  make_release("1", "u", {{"a.dll", sha256_hex("a1")}})};
  return mod;
}

TEST(ModsPresence, EvidenceOfAHandInstall) {
  ClientTree client;
  const Mod mod = two_file_mod();
  // With no files in the client, the mod is not present.
  EXPECT_FALSE(is_mod_present(client.root(), mod, {}));
  // The client spells the name A.DLL while the release lists a.dll, so names are matched ignoring
  // case. The content a1 matches release 1's digest.
  client.file("A.DLL", "a1");
  EXPECT_TRUE(is_mod_present(client.root(), mod, {}));  // one file, with a listed digest
  // Content that no release lists leaves one unmatched file, which is not enough.
  client.file("A.DLL", "other");
  EXPECT_FALSE(is_mod_present(client.root(), mod, {}));
  client.file("b.dll", "other");
  EXPECT_TRUE(is_mod_present(client.root(), mod, {}));  // two files, whatever their content
  Mod other = make_mod("o", "O");
  other.releases = {make_release("1", "u", {{"B.dll", "x"}})};
  // Once another mod also lists B.dll, the file b.dll stops counting, which leaves only the
  // unmatched A.DLL.
  EXPECT_FALSE(is_mod_present(client.root(), mod, {other}));  // b.dll is no evidence
  // The mod's own .tarnwick-m.toml file is enough for is_mod_recorded.
  client.file(".tarnwick-m.toml", "version = \"2\"\nurl = \"u\"\n");
  EXPECT_TRUE(is_mod_recorded(mod, client.root()));
}

TEST(ModsRemoval, ForgettingKeepsOtherRecordsAndDropsTheOlderFile) {
  ClientTree client;
  Mod mod = two_file_mod();
  mod.settings = {"WTF/m.txt"};
  mod.writes = {"m.log"};
  client.file(".tarnwick-m.toml", "version = \"2\"\nurl = \"u\"\nset_up = true\n");
  // Recorded only by the older file; its files are gone, yet listed.
  EXPECT_EQ(list_removal_files(client.root(), mod, false),
            (std::vector<std::string>{"a.dll", "b.dll", "m.log", "WTF/m.txt"}));
  // Passing true leaves out the settings file WTF/m.txt, while the written file m.log stays in the
  // list.
  EXPECT_EQ(list_removal_files(client.root(), mod, true), (std::vector<std::string>{"a.dll", "b.dll", "m.log"}));
  // A torrent origin set before removal must survive it, so removal may touch only the mod's part
  // of the marker.
  ASSERT_TRUE(update_client_marker(client.root(), [](ClientMarker& m) { m.torrent = Origin{"n", "h", "s", "c"}; }));
  ASSERT_TRUE(remove_mod_files(client.root(), mod, list_removal_files(client.root(), mod, true)));
  // The older per-mod file is deleted, and the marker then holds no mods but keeps its torrent.
  EXPECT_FALSE(fs::exists(client / ".tarnwick-m.toml"));
  const auto marker = read_client_marker(client.root());
  EXPECT_TRUE(marker.torrent);
  EXPECT_TRUE(marker.mods.empty());

  // A hand install: only files whose content a release lists.
  client.file("a.dll", "a1");
  client.file("b.dll", "mine");
  // With no record, a.dll holding release 1's content is listed and b.dll with unlisted content is
  // not. m.log is still listed though it is absent.
  EXPECT_EQ(list_removal_files(client.root(), mod, true), (std::vector<std::string>{"a.dll", "m.log"}));
}

TEST(ModsForeign, OverriddenAndForeignFiles) {
  ClientTree client;
  Mod mod = two_file_mod();
  mod.settings = {"s.txt"};
  mod.excludes = {"x1", "x2"};
  mod.conflicts = {"c1", "c2", "c3"};
  Mod other = make_mod("o", "O");
  other.releases = {make_release("1", "u", {{"c1", sha256_hex("theirs")}, {"c2", "x"}})};
  client.file("a.dll", "a1");       // an older release's file: known
  client.file("B.dll", "unknown");  // belongs to something else
  client.file("s.txt", "whatever");
  const std::vector<FilePair> files{{"a.dll", "-"}, {"b.dll", "-"}, {"s.txt", "-"}, {"new.dll", "-"}};
  // Of the four files to place, a.dll holds a known release's content, s.txt is a settings file
  // and new.dll is absent, so only B.dll is reported, in the client's spelling.
  EXPECT_EQ(find_overridden_files(client.root(), mod, files, {other}), std::vector<std::string>{"B.dll"});
  // Recording m at version 2 is the only change before the next lookup.
  ASSERT_TRUE(update_client_marker(client.root(), [](ClientMarker& m) { m.mods["m"] = make_marker("2", "u"); }));
  EXPECT_TRUE(find_overridden_files(client.root(), mod, files, {other}).empty());  // its own earlier files

  client.file("x1", "1");
  client.file("c1", "theirs");  // another mod released it
  client.file("c2", "changed");
  client.file("C3", "foreign");
  // x1 counts because only one of the two excludes is present. c1 holds content that o's release
  // lists, so it is not foreign. c2 is a listed name with other content, and C3 is listed by no
  // one. Excludes come first, then conflicts in their listed order.
  EXPECT_EQ(find_foreign_files(client.root(), mod, {&other}), (std::vector<std::string>{"x1", "c2", "C3"}));
  client.file("x2", "2");  // every exclude present: none counts
  ASSERT_TRUE(update_client_marker(client.root(), [](ClientMarker& m) { m.mods["o"] = make_marker("1", "u"); }));
  // With o now recorded, c2 also drops out even though its content differs.
  EXPECT_EQ(find_foreign_files(client.root(), mod, {&other}), std::vector<std::string>{"C3"});
}

TEST(ModsPlan, PlacedNamesAndLookups) {
  ClientTree client;
  client.file("data/Patch-X.MPQ", "someone else's");
  Mod mod = make_mod("m", "M");
  const Release release = make_release("1", "u", {{"Data/patch-x.mpq", "1"}, {"Data/new.mpq", "2"}});
  mod.releases = {release};
  // The client spells the folder and file as data/Patch-X.MPQ, while the release uses
  // Data/patch-x.mpq.
  const auto plan = plan_release_install(client.root(), mod, release, {}, std::nullopt);
  // replaced names the existing file in the client's spelling.
  EXPECT_EQ(plan.replaced, std::vector<std::string>{"data/Patch-X.MPQ"});
  // placed takes the folder spelling the client already has (data rather than Data) for both
  // files, even new.mpq, while file names stay as the release gives them.
  EXPECT_EQ(plan.placed, (std::vector<FilePair>{{"data/patch-x.mpq", "1"}, {"data/new.mpq", "2"}}));

  Release languages = make_release("2", "https://x/{locale}");
  languages.languages[Locale::zhTW] = {{"a", "b"}};
  languages.languages[Locale::deDE] = {{"a", "b"}};
  // The locales come out as deDE then zhTW, though zhTW was set first.
  EXPECT_EQ(list_release_locales({languages}), (std::vector<Locale>{Locale::deDE, Locale::zhTW}));
  // Adding a release with no languages to the list leaves no locale.
  EXPECT_EQ(list_release_locales({release, languages}), std::vector<Locale>{});

  const std::set<std::string> names{"DLL/Foo.dll", "Z.mpq", "a.txt"};
  const std::set<std::string> lowered{"dll/foo.dll", "z.mpq"};
  // The walk keeps its place between calls. It visits names in set order and yields those whose
  // lowercase form is in lowered; a.txt has none, so the third call gives nothing.
  SharedFileWalk walk(names, lowered);
  EXPECT_EQ(first_shared_file(walk), "DLL/Foo.dll");
  EXPECT_EQ(first_shared_file(walk), "Z.mpq");
  EXPECT_EQ(first_shared_file(walk), std::nullopt);
}

}  // namespace
}  // namespace tarnwick::core::mods
