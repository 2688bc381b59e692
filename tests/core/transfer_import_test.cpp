// Reading an export (the preview) and restoring its saved settings files:
// entry names, groups, letter case, damaged and vanished exports, failures
// part-way, planted links.
#include <gtest/gtest.h>

#include "core/error.h"
#include "core/saved_variables.h"
#include "core/transfer/export.h"
#include "core/transfer/preview.h"
#include "core/transfer/restore.h"
#include "tests/core/archive_support.h"
#include "tests/core/transfer_support.h"

namespace tarnwick::test {
namespace {

using core::ImportPreview;
using core::Listed;

// The smallest manifest the preview accepts: format version 1 with an empty addon list. Tests that
// only look at saved files put it in every zip so the archive is taken for an export at all.
const std::string MANIFEST = "version = 1\naddons = []\n";

// Writes the zip built from members to file and hands the same path back, so a test can build and
// name its export in one expression.
fs::path save_zip(const fs::path& file, const std::vector<ZipMember>& members) {
  write_file(file, make_zip(members));
  return file;
}

// The defaults of an empty scan and an empty catalog give every listed addon neither an installed
// nor a catalog match, which suits tests that only look at saved files or errors.
core::Result<ImportPreview> preview_of(const fs::path& zip, const fs::path& client,
                                       const core::AddonScan& scan = {}, const std::vector<core::Entry>& catalog = {}) {
  return core::read_export(zip, client, scan, catalog);
}

std::vector<std::string> as_strings(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.string());
  return out;
}

TEST(ImportPreview, EntryNamesOfBothShapesAreSavedFilesAndOthersAreIgnored) {
  const std::pair<const char*, bool> cases[] = {
      {"WTF/Account/ME/SavedVariables/Foo.lua", true},
      {"wtf/ACCOUNT/me/savedVARIABLES/Foo.LUA", true},
      {"WTF/Account/ME/Realm/Char/SavedVariables/Foo.lua.bak", true},
      {"WTF/Account/ME/SavedVariables/Foo.bak", false},
      {"WTF/Account/SavedVariables/Foo.lua", false},
      {"WTF/Account/ME/SavedVariables/Sub/Foo.lua", false},
      {"WTF/Config.wtf", false},
      {"WTF/Account/../SavedVariables/X.lua", false},
      {"WTF/Account/ME/SavedVariables/a:b.lua", false},
      {"WTF\\Account\\ME\\SavedVariables\\X.lua", false},
      {"WTF//Account/ME/SavedVariables/X.lua", false},
      {"WTF/Account/./SavedVariables/X.lua", false},
      {"/WTF/Account/ME/SavedVariables/X.lua", false},
      {"WTF/Account/ME/SavedVariables/", false},
      {"WTF/Account/ME/Realm/../SavedVariables/X.lua", false},
  };
  for (const auto& [name, saved] : cases) EXPECT_EQ(core::saved_file_of_entry(name).has_value(), saved) << name;
  // The explicit length keeps the NUL bytes inside the string, where a plain C string would end at
  // "WTF/Account/M"; a name carrying a NUL must be refused.
  EXPECT_FALSE(core::saved_file_of_entry(std::string("WTF/Account/M\0E/SavedVariables/X.lua", 37)));
}

// The "\x81" escape is closed off before "ber" because 'b' and 'e' are hex digits and would
// otherwise join the escape. The folder entry and the addon file must not appear among the saved
// files.
TEST(ImportPreview, SavedFilesAreSortedKeepTheirCaseAndDecodeCodePage437) {
  TempDir dir;
  const auto zip = save_zip(dir / "e.zip", {zip_file("addons.toml", MANIFEST),
                                            zip_file("WTF/Account/ME/SavedVariables/foo.lua", "2"),
                                            zip_file("WTF/Account/ME/SavedVariables/Foo.lua", "1"),
                                            zip_file("WTF/Account/ME/SavedVariables/\x81" "ber.lua", "3"),
                                            zip_file("WTF/Account/ME/SavedVariables/", ""),
                                            zip_file("Interface/AddOns/Foo/Foo.toc", "")});
  const auto preview = preview_of(zip, dir / "client");
  ASSERT_TRUE(preview) << core::core_error_display(preview.error());
  // The expected order is plain byte order: 'F' (0x46) sorts before 'f' (0x66), and the UTF-8 lead
  // byte of "ü" sorts after both. The two spellings of foo stay separate entries, each keeping its
  // case.
  EXPECT_EQ(as_strings(preview->saved_files),
            (std::vector<std::string>{"WTF/Account/ME/SavedVariables/Foo.lua", "WTF/Account/ME/SavedVariables/foo.lua",
                                      "WTF/Account/ME/SavedVariables/über.lua"}));
}

// Each case overwrites the same e.zip and expects an error kind plus a fragment of the displayed
// message. The empty fragment of "no zip" matches any message, because find("") returns 0.
TEST(ImportPreview, RefusesWhatIsNoExportOfThisFormat) {
  TempDir dir;
  ZipMember bad_crc = zip_file("addons.toml", MANIFEST);
  // A wrong CRC on otherwise valid content. The expected "Invalid checksum" error shows that the
  // manifest's bytes are verified when the preview reads them.
  bad_crc.crc = 12345;
  struct Case {
    const char* what;
    std::string bytes;
    core::ErrorKind kind;
    std::string text;
  };
  // In the first case the manifest must be named exactly addons.toml at the zip root; neither a
  // capitalised name nor a copy inside a folder counts. A version above 1 is its own ExportVersion
  // kind, not NotAnExport.
  const Case cases[] = {
      {"no manifest", make_zip({zip_file("Addons.toml", MANIFEST), zip_file("export/addons.toml", MANIFEST)}),
       core::ErrorKind::NotAnExport, "is not an export of the launcher: it has no addons.toml"},
      {"a bad checksum", make_zip({bad_crc}), core::ErrorKind::NotAnExport, "Invalid checksum"},
      {"not UTF-8", make_zip({zip_file("addons.toml", "version = 1\n# \xff\n")}), core::ErrorKind::NotAnExport,
       "stream did not contain valid UTF-8"},
      {"not TOML", make_zip({zip_file("addons.toml", "version = \n")}), core::ErrorKind::NotAnExport,
       "is not an export of the launcher"},
      {"version 2", make_zip({zip_file("addons.toml", "version = 2\n")}), core::ErrorKind::ExportVersion,
       "the export uses format version 2"},
      {"no zip", "just text", core::ErrorKind::Zip, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir / "e.zip", c.bytes);
    const auto preview = preview_of(dir / "e.zip", dir / "client");
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error().kind, c.kind);
    EXPECT_NE(core::core_error_display(preview.error()).find(c.text), std::string::npos)
        << core::core_error_display(preview.error());
  }
  // A path that does not exist gives an Io error that carries the zip's path, not a NotAnExport or
  // Zip error.
  const auto missing = preview_of(dir / "absent.zip", dir / "client");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, core::ErrorKind::Io);
  EXPECT_EQ(missing.error().path, dir / "absent.zip");
}

// picked, when set, names one of the downloads' sources; the Quests entry below sets it to "old",
// the download whose folder Quest the manifest lists.
core::Entry entry(std::string name, std::vector<core::Download> downloads,
                  std::optional<std::string> picked = std::nullopt) {
  core::Entry e;
  e.name = std::move(name);
  e.downloads = std::move(downloads);
  e.picked_source = std::move(picked);
  return e;
}

// Each folder gets only its name; the Folder's other three fields are value-initialised.
core::Download download(std::string source, std::string name, std::vector<std::string> folders) {
  core::Download d;
  d.source = std::move(source);
  d.name = std::move(name);
  for (auto& f : folders) d.folders.push_back(core::Folder{std::move(f), {}, {}, {}});
  return d;
}

TEST(ImportPreview, SortsEveryListedAddonIntoOneGroup) {
  TempDir dir;
  add_addon(dir / "client", "Here", "");
  add_addon(dir / "client", "HalfA", "");
  // A folder with no .toc still counts as present: "Here by marker" lists here and NOTOC, matched
  // in another letter case to Here and NoToc, and lands in already_here.
  fs::create_directories(dir / "client/Interface/AddOns/NoToc");
  const auto scan = core::scan_addons(dir / "client");
  ASSERT_TRUE(scan);
  // Traced against the expectations: "Nothing" has no folders and counts as already here. "By
  // hand" has no marker, so it goes to manual although the catalog holds an Atlas download. "Half
  // here" has only HalfA installed, so it is not already here. "Gone" has a marker whose entry is
  // missing from the catalog, so it is unavailable.
  const std::string manifest = R"(version = 1
[[addons]]
title = "Here by marker"
folders = ["here", "NOTOC"]
[addons.marker]
source = "gh"
entry = "Here"
url = "u"
[[addons]]
title = "Nothing"
folders = []
[[addons]]
title = "By hand"
folders = ["Atlas"]
[[addons]]
title = "Marker match"
folders = ["Renamed"]
[addons.marker]
source = "gh"
entry = "Bags"
url = "u"
[[addons]]
title = "Same entry again"
folders = ["BAGS_Config", "bags"]
[addons.marker]
source = "old"
entry = "gone"
url = "u"
[[addons]]
title = "Half here"
folders = ["HalfA", "HalfB"]
[addons.marker]
source = "gh"
entry = "Half"
url = "u"
[[addons]]
title = "Gone"
folders = ["Gone"]
[addons.marker]
source = "gh"
entry = "Gone"
url = "u"
[[addons]]
title = "Picked source"
folders = ["Quest"]
[addons.marker]
source = "x"
entry = "y"
url = "u"
)";
  // Catalog matching as expected below: "Marker match" finds Bags through its marker entry despite
  // the folder Renamed. "Same entry again" finds Bags through its folders in another case, since
  // its marker names a missing entry. "Picked source" finds Quests through the folder Quest of its
  // "old" download.
  const std::vector<core::Entry> catalog = {
      entry("Atlas", {download("gh", "Atlas", {"Atlas"})}),
      entry("Bags", {download("gh", "Bags", {"Bags", "Bags_Config"})}),
      entry("Half", {download("gh", "Half", {"HalfA", "HalfB"})}),
      entry("Quests", {download("new", "Quests", {"Quests2"}), download("old", "Quests", {"Quest"})}, "old"),
  };
  const auto zip = save_zip(dir / "e.zip", {zip_file("addons.toml", manifest)});
  const auto preview = preview_of(zip, dir / "client", *scan, catalog);
  ASSERT_TRUE(preview) << core::core_error_display(preview.error());
  const auto titles = [](const std::vector<Listed>& l) {
    std::vector<std::string> out;
    for (const auto& a : l) out.push_back(a.title);
    return out;
  };
  EXPECT_EQ(titles(preview->already_here), (std::vector<std::string>{"Here by marker", "Nothing"}));
  EXPECT_EQ(titles(preview->manual), (std::vector<std::string>{"By hand"}));
  EXPECT_EQ(titles(preview->unavailable), (std::vector<std::string>{"Gone"}));
  std::vector<std::string> installs;
  for (const auto& e : preview->to_install) installs.push_back(e.name);
  // Two manifest addons lead to Bags, yet it appears once, and to_install follows catalog order.
  // The manifest keeps all eight addons whatever group they fall in.
  EXPECT_EQ(installs, (std::vector<std::string>{"Bags", "Half", "Quests"}));
  EXPECT_EQ(preview->manifest.addons.size(), 8u);

  // With no catalog, every marked addon that is not fully installed becomes unavailable, in
  // manifest order, and nothing is left to install.
  const auto empty_catalog = preview_of(zip, dir / "client", *scan, {});
  ASSERT_TRUE(empty_catalog);
  EXPECT_EQ(titles(empty_catalog->unavailable),
            (std::vector<std::string>{"Marker match", "Same entry again", "Half here", "Gone", "Picked source"}));
  EXPECT_TRUE(empty_catalog->to_install.empty());
}

// The only file on disk is spelled all in lower case. Foo.lua still counts as a replacement and is
// reported under the export's spelling; Bar.lua has nothing on disk and is left out.
TEST(ImportPreview, ReplacingFindsFilesUnderAnotherLetterCase) {
  TempDir dir;
  write_file(dir / "client/wtf/account/me/savedvariables/foo.lua", "old");
  const auto zip = save_zip(dir / "e.zip", {zip_file("addons.toml", MANIFEST),
                                            zip_file("WTF/Account/ME/SavedVariables/Foo.lua", "new"),
                                            zip_file("WTF/Account/ME/SavedVariables/Bar.lua", "new")});
  const auto preview = preview_of(zip, dir / "client");
  ASSERT_TRUE(preview);
  EXPECT_EQ(as_strings(preview->replacing), (std::vector<std::string>{"WTF/Account/ME/SavedVariables/Foo.lua"}));
}

TEST(CaseResolver, AgreesWithTheOneByOneResolution) {
  TempDir dir;
  // These folders build rival spellings of one path: me with SavedVariables, ME with
  // savedvariables, and Me. The resolver must pick exactly what resolve_case_insensitive picks,
  // including for paths whose tail does not exist yet, such as Wtf/X/new/deeper.lua or the absent
  // Zed.
  for (const char* folder : {"WTF/Account/me/SavedVariables", "WTF/Account/ME/savedvariables", "wtf/x", "WTF/Account/Me"}) {
    fs::create_directories(dir / folder);
  }
  write_file(dir / "WTF/Account/me/SavedVariables/Foo.lua", "");
  core::CaseResolver resolver;
  for (const char* relative : {"WTF/Account/ME/SavedVariables/foo.lua", "wtf/ACCOUNT/mE/SAVEDVARIABLES/FOO.LUA",
                               "WTF/Account/me/SavedVariables/Foo.lua", "Wtf/X/new/deeper.lua", "WTF/Account/Zed/a.lua"}) {
    EXPECT_EQ(resolver.resolve(dir.path(), relative), core::resolve_case_insensitive(dir.path(), relative)) << relative;
  }
  // What the caller makes afterwards is found again without a new listing.
  fs::create_directories(dir / "WTF/Account/Zed");
  // After the new Zed folder under WTF/Account is reported, resolving zed lands on it. The
  // unmatched last part A.lua keeps the spelling of the request.
  resolver.created(dir / "WTF/Account", "Zed", true);
  EXPECT_EQ(resolver.resolve(dir.path(), "Wtf/account/zed/A.lua"), dir / "WTF/Account/Zed/A.lua");
}

// The last extension, in any case, is replaced by .partial, so Foo.lua.bak becomes
// Foo.lua.partial. ".lua" counts as a bare name under std::filesystem rules, so .partial is
// appended to it, as it is to Foo.
TEST(Restore, SiblingNamesReplaceTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/s/Foo.lua", "/s/Foo.partial"}, {"/s/Foo.LUA", "/s/Foo.partial"},
      {"/s/Foo.lua.bak", "/s/Foo.lua.partial"}, {"/s/.lua", "/s/.lua.partial"}, {"/s/Foo", "/s/Foo.partial"}};
  for (const auto& [target, sibling] : cases) EXPECT_EQ(core::restore_sibling_path(target), fs::path(sibling));
}

// An export of the fixture client, previewed against `client`.
ImportPreview exported_preview(const TempDir& dir, const fs::path& client) {
  // Builds the fixture in dir/source, exports it to dir/e.zip and previews it against client with
  // no scan or catalog. Throwing aborts the test on a failed setup instead of going on with an
  // empty preview.
  const auto scan = make_fixture_client(dir / "source");
  if (!core::write_export(dir / "source", scan, dir / "e.zip")) throw std::runtime_error("export");
  auto preview = core::read_export(dir / "e.zip", client, core::AddonScan{}, {});
  if (!preview) throw std::runtime_error("preview");
  return std::move(*preview);
}

TEST(Restore, IntoAnEmptyClientGivesTheExportedBytes) {
  TempDir dir;
  fs::create_directories(dir / "client");
  const auto preview = exported_preview(dir, dir / "client");
  const auto written = core::restore_saved_files(preview.path, preview.saved_files, dir / "client");
  ASSERT_TRUE(written) << core::core_error_display(written.error());
  // Of the fixture's five saved files only four are restored. Forgotten.lua must not appear in the
  // client, and the .partial siblings used while writing must be gone once the restore has
  // succeeded.
  EXPECT_EQ(*written, 4u);
  for (const char* file : {"WTF/Account/ME/SavedVariables/Bagnon.lua", "WTF/Account/ME/SavedVariables/Bagnon.lua.bak",
                           "WTF/Account/ME/Icecrown/Thrall/SavedVariables/Bagnon_Config.lua",
                           "WTF/Account/ME/SavedVariables/DBM-Core.lua"}) {
    EXPECT_EQ(read_file(dir / "client" / file), read_file(dir / "source" / file)) << file;
  }
  EXPECT_FALSE(fs::exists(dir / "client/WTF/Account/ME/SavedVariables/Forgotten.lua"));
  EXPECT_FALSE(fs::exists(dir / "client/WTF/Account/ME/SavedVariables/Bagnon.partial"));
  EXPECT_FALSE(fs::exists(dir / "client/WTF/Account/ME/SavedVariables/Bagnon.lua.partial"));
}

// The existing lower-case wtf/account/me tree is reused. bagnon.lua is replaced in place under its
// old name, and only the missing Icecrown/Thrall folders are created, in the export's spelling,
// beneath it; no upper-case WTF tree may appear.
TEST(Restore, ReusesALowerCaseTreeAndCreatesNoSecondOne) {
  TempDir dir;
  write_file(dir / "client/wtf/account/me/SavedVariables/bagnon.lua", "old");
  const auto preview = exported_preview(dir, dir / "client");
  EXPECT_EQ(as_strings(preview.replacing), (std::vector<std::string>{"WTF/Account/ME/SavedVariables/Bagnon.lua"}));
  ASSERT_TRUE(core::restore_saved_files(preview.path, preview.saved_files, dir / "client"));
  EXPECT_EQ(tree_listing(dir / "client"),
            (std::vector<std::string>{"wtf/", "wtf/account/", "wtf/account/me/", "wtf/account/me/Icecrown/",
                                      "wtf/account/me/Icecrown/Thrall/", "wtf/account/me/Icecrown/Thrall/SavedVariables/",
                                      "wtf/account/me/Icecrown/Thrall/SavedVariables/Bagnon_Config.lua",
                                      "wtf/account/me/SavedVariables/", "wtf/account/me/SavedVariables/Bagnon.lua.bak",
                                      "wtf/account/me/SavedVariables/DBM-Core.lua",
                                      "wtf/account/me/SavedVariables/bagnon.lua"}));
  EXPECT_EQ(read_file(dir / "client/wtf/account/me/SavedVariables/bagnon.lua"), "BagnonDB = { bags = 4 }\n");
}

// Only the last member is damaged, yet A.lua stays old and B.lua is never created. Every member
// must therefore be checked before any target changes, and the error names the zip, not a target.
TEST(Restore, ADamagedOrVanishedExportChangesNoTarget) {
  TempDir dir;
  write_file(dir / "client/WTF/Account/ME/SavedVariables/A.lua", "old A");
  ZipMember third = zip_file("WTF/Account/ME/SavedVariables/C.lua", "new C");
  third.crc = 1;
  const auto zip = save_zip(dir / "e.zip", {zip_file("addons.toml", MANIFEST),
                                            zip_file("WTF/Account/ME/SavedVariables/A.lua", "new A"),
                                            zip_file("WTF/Account/ME/SavedVariables/B.lua", "new B"), third});
  const auto preview = preview_of(zip, dir / "client");
  ASSERT_TRUE(preview);
  const auto damaged = core::restore_saved_files(zip, preview->saved_files, dir / "client");
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().kind, core::ErrorKind::Io);
  EXPECT_EQ(damaged.error().path, zip);
  EXPECT_EQ(read_file(dir / "client/WTF/Account/ME/SavedVariables/A.lua"), "old A");
  EXPECT_FALSE(fs::exists(dir / "client/WTF/Account/ME/SavedVariables/B.lua"));

  // The zip is deleted after the preview, so restore must report an Io error on the zip and again
  // leave A.lua untouched.
  fs::remove(zip);
  const auto vanished = core::restore_saved_files(zip, preview->saved_files, dir / "client");
  ASSERT_FALSE(vanished);
  EXPECT_EQ(vanished.error().kind, core::ErrorKind::Io);
  EXPECT_EQ(vanished.error().path, zip);
  EXPECT_EQ(read_file(dir / "client/WTF/Account/ME/SavedVariables/A.lua"), "old A");
}

// A folder sits where C.lua should go, so moving C into place fails. A and B, already moved, keep
// their new contents, C.partial stays with its bytes, D is never written, and the error names
// C.lua.
TEST(Restore, AFailedRenameKeepsTheFilesBeforeIt) {
  TempDir dir;
  write_file(dir / "client/WTF/Account/ME/SavedVariables/C.lua/inside", "a folder where the file goes");
  const auto zip = save_zip(dir / "e.zip", {zip_file("addons.toml", MANIFEST),
                                            zip_file("WTF/Account/ME/SavedVariables/A.lua", "new A"),
                                            zip_file("WTF/Account/ME/SavedVariables/B.lua", "new B"),
                                            zip_file("WTF/Account/ME/SavedVariables/C.lua", "new C"),
                                            zip_file("WTF/Account/ME/SavedVariables/D.lua", "new D")});
  const auto preview = preview_of(zip, dir / "client");
  ASSERT_TRUE(preview);
  const auto written = core::restore_saved_files(zip, preview->saved_files, dir / "client");
  ASSERT_FALSE(written);
  const fs::path saved = dir / "client/WTF/Account/ME/SavedVariables";
  EXPECT_EQ(written.error().path, saved / "C.lua");
  EXPECT_EQ(read_file(saved / "A.lua"), "new A");
  EXPECT_EQ(read_file(saved / "B.lua"), "new B");
  EXPECT_EQ(read_file(saved / "C.partial"), "new C");
  EXPECT_FALSE(fs::exists(saved / "D.lua"));
}

// A link planted at A.partial points outside the client. Restore must not write through it: the
// link's target keeps its contents, A.lua gets the new bytes, and no A.partial remains.
TEST(Restore, APlantedLinkAtTheSiblingIsNotFollowed) {
  TempDir dir;
  write_file(dir / "victim", "keep me");
  const fs::path saved = dir / "client/WTF/Account/ME/SavedVariables";
  fs::create_directories(saved);
  fs::create_symlink(dir / "victim", saved / "A.partial");
  const auto zip = save_zip(dir / "e.zip", {zip_file("addons.toml", MANIFEST),
                                            zip_file("WTF/Account/ME/SavedVariables/A.lua", "new A")});
  const auto preview = preview_of(zip, dir / "client");
  ASSERT_TRUE(preview);
  ASSERT_TRUE(core::restore_saved_files(zip, preview->saved_files, dir / "client"));
  EXPECT_EQ(read_file(dir / "victim"), "keep me");
  EXPECT_EQ(read_file(saved / "A.lua"), "new A");
  EXPECT_FALSE(fs::exists(saved / "A.partial"));
}

// The preview drops names containing "..", so saved_files comes out empty. A crafted list handed
// straight to restore must be refused as UnsafeEntry, with nothing created beside the client.
TEST(Restore, NoNameLeadsOutsideTheClient) {
  TempDir dir;
  fs::create_directories(dir / "client");
  const auto zip = save_zip(dir / "e.zip", {zip_file("addons.toml", MANIFEST),
                                            zip_file("WTF/Account/../../../escape.lua", "x"),
                                            zip_file("WTF/Account/ME/../../../../SavedVariables/escape.lua", "x")});
  const auto preview = preview_of(zip, dir / "client");
  ASSERT_TRUE(preview);
  EXPECT_TRUE(preview->saved_files.empty());
  const std::vector<fs::path> crafted = {"WTF/Account/../../SavedVariables/escape.lua"};
  const auto written = core::restore_saved_files(zip, crafted, dir / "client");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, core::ErrorKind::UnsafeEntry);
  EXPECT_FALSE(fs::exists(dir / "escape.lua"));
  EXPECT_FALSE(fs::exists(dir / "SavedVariables"));
}

// The account folder me is a link to a folder outside the client. ME resolves to it in another
// case and the file lands behind the link, with no separate ME folder. Links inside the folder
// path are followed, unlike a link at the sibling file.
TEST(Restore, ALinkedAccountFolderIsFollowed) {
  TempDir dir;
  fs::create_directories(dir / "elsewhere/SavedVariables");
  fs::create_directories(dir / "client/WTF/Account");
  fs::create_symlink(dir / "elsewhere", dir / "client/WTF/Account/me");
  const auto zip = save_zip(dir / "e.zip", {zip_file("addons.toml", MANIFEST),
                                            zip_file("WTF/Account/ME/SavedVariables/A.lua", "new A")});
  const auto preview = preview_of(zip, dir / "client");
  ASSERT_TRUE(preview);
  ASSERT_TRUE(core::restore_saved_files(zip, preview->saved_files, dir / "client"));
  EXPECT_EQ(read_file(dir / "elsewhere/SavedVariables/A.lua"), "new A");
  EXPECT_FALSE(fs::exists(dir / "client/WTF/Account/ME"));
}

}  // namespace
}  // namespace tarnwick::test
