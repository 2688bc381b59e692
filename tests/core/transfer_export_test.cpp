// Writing an export: the manifest's layout against a golden file, the zip as
// other tools read it, the partial file's name, and what a failure leaves.
#include <gtest/gtest.h>

#include "core/transfer/export.h"
#include "core/transfer/manifest.h"
#include "tests/core/transfer_support.h"

namespace tarnwick::test {
namespace {

using core::ExportManifest;
using core::Listed;

// What python's zipfile sees: one line per entry, then the testzip() answer.
std::string python_listing(const fs::path& zip) {
  // Compression type 8 is deflate. Flag bit 0x800 marks a name stored as UTF-8, and testzip()
  // prints None when every entry's checksum matches.
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for i in z.infolist():\n"
      "    print(i.filename, i.compress_type, i.date_time, bool(i.flag_bits & 0x800), i.comment, sep='|')\n"
      "print('testzip', z.testzip(), 'comment', z.comment)\n";
  // The script is written beside the zip so that each test's temporary folder holds it.
  write_file(zip.parent_path() / "list.py", script);
  return capture("python3 '" + (zip.parent_path() / "list.py").string() + "' '" + zip.string() + "'");
}

TEST(Export, FixtureClientMatchesTheGoldenManifestAndReadsInOtherTools) {
  TempDir dir;
  const auto scan = make_fixture_client(dir / "client");
  const auto counts = core::write_export(dir / "client", scan, dir / "out.zip");
  ASSERT_TRUE(counts) << core::core_error_display(counts.error());
  EXPECT_EQ(*counts, (core::ExportCounts{3, 4}));
  // After a successful write, the partial file must be gone, renamed onto the target.
  EXPECT_FALSE(fs::exists(dir / "out.zip.partial"));

  EXPECT_EQ(capture("cd '" + dir.path().string() + "' && unzip -p out.zip addons.toml"),
            read_file(fs::path(TARNWICK_SOURCE_DIR) / "tests/fixtures/transfer/addons.toml"));
  // The manifest comes first. Every entry is deflated and dated 1980-01-01, the earliest date a
  // zip entry holds, and an ASCII name gets no UTF-8 flag.
  EXPECT_EQ(python_listing(dir / "out.zip"),
            "addons.toml|8|(1980, 1, 1, 0, 0, 0)|False|b''\n"
            "WTF/Account/ME/SavedVariables/Bagnon.lua|8|(1980, 1, 1, 0, 0, 0)|False|b''\n"
            "WTF/Account/ME/SavedVariables/Bagnon.lua.bak|8|(1980, 1, 1, 0, 0, 0)|False|b''\n"
            "WTF/Account/ME/Icecrown/Thrall/SavedVariables/Bagnon_Config.lua|8|(1980, 1, 1, 0, 0, 0)|False|b''\n"
            "WTF/Account/ME/SavedVariables/DBM-Core.lua|8|(1980, 1, 1, 0, 0, 0)|False|b''\n"
            "testzip None comment b''\n");
  const std::string zipinfo = capture("zipinfo '" + (dir / "out.zip").string() + "'");
  // zipinfo must read the same date and the same five entries as Python does.
  EXPECT_NE(zipinfo.find("defN 80-Jan-01 00:00 addons.toml"), std::string::npos) << zipinfo;
  EXPECT_NE(zipinfo.find("5 files"), std::string::npos) << zipinfo;
  // A saved file's bytes must come out of the zip unchanged.
  EXPECT_EQ(capture("cd '" + dir.path().string() + "' && unzip -p out.zip WTF/Account/ME/SavedVariables/DBM-Core.lua"),
            read_file(dir / "client/WTF/Account/ME/SavedVariables/DBM-Core.lua"));
}

TEST(Export, NamesKeepTheirCaseAndNonAsciiNamesAreMarkedUtf8) {
  TempDir dir;
  add_addon(dir / "client", "Bagnon", "");
  write_file(dir / "client/wtf/ACCOUNT/Jérôme/savedvariables/Bagnon.lua", "x = 1\n");
  const auto scan = core::scan_addons(dir / "client");
  ASSERT_TRUE(scan);
  ASSERT_TRUE(core::write_export(dir / "client", *scan, dir / "out.zip"));
  const std::string listing = python_listing(dir / "out.zip");
  // The lowercase wtf and upper-case ACCOUNT stay as they are on disk. The accented name sets the
  // UTF-8 flag.
  EXPECT_NE(listing.find("wtf/ACCOUNT/Jérôme/savedvariables/Bagnon.lua|8|(1980, 1, 1, 0, 0, 0)|True|"), std::string::npos)
      << listing;
}

TEST(Export, NoAddonsGivesOnlyTheManifest) {
  TempDir dir;
  fs::create_directories(dir / "client");
  const auto counts = core::write_export(dir / "client", core::AddonScan{}, dir / "none.zip");
  ASSERT_TRUE(counts);
  EXPECT_EQ(*counts, (core::ExportCounts{0, 0}));
  // With no addons, the manifest holds only its version and an empty array.
  EXPECT_EQ(capture("cd '" + dir.path().string() + "' && unzip -p none.zip addons.toml"), "version = 1\naddons = []\n");
  EXPECT_EQ(python_listing(dir / "none.zip"), "addons.toml|8|(1980, 1, 1, 0, 0, 0)|False|b''\ntestzip None comment b''\n");
}

TEST(Export, PartialNamesReplaceTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/b/addons.zip", "/b/addons.zip.partial"},
      {"/b/backup", "/b/backup.zip.partial"},
      {"/b/list.bak", "/b/list.zip.partial"},
      {"/b/mine", "/b/mine.zip.partial"},
  };
  // A last extension is replaced by ".zip.partial", and a name without one gets ".zip.partial"
  // appended.
  for (const auto& [target, partial] : cases) EXPECT_EQ(core::export_partial_path(target), fs::path(partial)) << target;
}

TEST(Export, TargetWithoutExtensionIsWrittenThroughItsPartial) {
  TempDir dir;
  const auto scan = make_fixture_client(dir / "client");
  ASSERT_TRUE(core::write_export(dir / "client", scan, dir / "mine"));
  // The export lands at the target's own name, not at the name with .zip added.
  EXPECT_TRUE(fs::is_regular_file(dir / "mine"));
  EXPECT_FALSE(fs::exists(dir / "mine.zip"));
  EXPECT_FALSE(fs::exists(dir / "mine.zip.partial"));
}

TEST(Export, UnreadableSavedFileKeepsTheOldTargetAndLeavesNoPartial) {
  TempDir dir;
  const auto scan = make_fixture_client(dir / "client");
  write_file(dir / "out.zip", "the old export");
  write_file(dir / "out.zip.partial", "a leftover");
  const fs::path gone = dir / "client/WTF/Account/ME/SavedVariables/DBM-Core.lua";
  fs::remove(gone);
  // The removed saved file is replaced by a FIFO.
  ASSERT_EQ(::mkfifo(gone.c_str(), 0644), 0);  // not a regular file: refused without blocking
  const auto counts = core::write_export(dir / "client", scan, dir / "out.zip");
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error().kind, core::ErrorKind::Io);
  // The error names the file that couldn't be read. The old export is left untouched, and the
  // leftover partial is removed as well.
  EXPECT_EQ(counts.error().path, gone);
  EXPECT_EQ(read_file(dir / "out.zip"), "the old export");
  EXPECT_FALSE(fs::exists(dir / "out.zip.partial"));
}

TEST(Export, FailedRenameNamesTheTargetAndKeepsTheFinishedPartial) {
  TempDir dir;
  const auto scan = make_fixture_client(dir / "client");
  // A folder with content stands at the target path, so the final rename cannot replace it.
  write_file(dir / "out.zip/inside", "a folder stands where the target would go");
  const auto counts = core::write_export(dir / "client", scan, dir / "out.zip");
  ASSERT_FALSE(counts);
  EXPECT_EQ(counts.error().kind, core::ErrorKind::Io);
  EXPECT_EQ(counts.error().path, dir / "out.zip");
  // The finished partial stays behind as a complete zip that reads without checksum errors.
  EXPECT_NE(python_listing(dir / "out.zip.partial").find("testzip None"), std::string::npos);
}

TEST(ExportManifest, RoundTripsArraysOfEveryLength) {
  ExportManifest manifest;
  // The addons have zero, one and two folders, one has a marker, and one title contains quotes
  // that must survive escaping.
  manifest.addons = {Listed{"Nothing", {}, std::nullopt}, Listed{"One", {"One"}, core::Marker{"s", "e", "u"}},
                     Listed{"Two \"quoted\"", {"A", "B"}, std::nullopt}};
  const auto text = core::render_export_manifest(manifest);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("folders = []\n"), std::string::npos);
  // An empty array is written inline; others are written one item per line with a trailing comma.
  EXPECT_NE(text->find("folders = [\n    \"A\",\n    \"B\",\n]\n"), std::string::npos);
  const auto read = core::read_export_manifest(*text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, manifest);
}

TEST(ExportManifest, ReaderAcceptsAndRefuses) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> version;  // none: refused
    const char* error;
  };
  const Case cases[] = {
      {"version = 1\n", 1, ""},
      {"version = 2\nextra = true\n[[addons]]\ntitle = \"A\"\nfolders = [\"A\"]\nnote = 1\n", 2, ""},
      {"addons = []\n", std::nullopt, "missing field `version`"},
      {"version = -1\n", std::nullopt, "invalid value: integer `-1`, expected u32"},
      {"version = \"1\"\n", std::nullopt, "invalid type: string \"1\", expected u32"},
      {"version = 1\n[[addons]]\nfolders = []\n", std::nullopt, "missing field `title`"},
      {"version = 1\n[[addons]]\ntitle = \"A\"\n", std::nullopt, "missing field `folders`"},
      {"version = 1\n[[addons]]\ntitle = \"A\"\nfolders = [1]\n", std::nullopt, "invalid type: integer `1`, expected a string"},
      {"version = 1\n[[addons]]\ntitle = \"A\"\nfolders = []\n[addons.marker]\nsource = \"s\"\nentry = \"e\"\n",
       std::nullopt, "missing field `url`"},
      {"version = 1\nversion = 1\n", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = core::read_export_manifest(c.text);
    ASSERT_EQ(read.has_value(), c.version.has_value()) << (read ? "" : read.error());
    if (read) {
      EXPECT_EQ(read->version, *c.version);
    } else {
      EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
    }
  }
}

}  // namespace
}  // namespace tarnwick::test

namespace tarnwick::test {
namespace {

TEST(ExportManifest, NonAsciiOutsideStringsIsRefusedBeforeParsing) {
  const auto refused = core::read_export_manifest("version = 1\n[[\xc3\xa9]]\n");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "a character outside ASCII may stand only in a string or a comment at line 2 column 3");
  const auto kept = core::read_export_manifest(
      "version = 1 # \xc3\xa9\n[[addons]]\ntitle = \"J\xc3\xa9r\\\"\xc3\xb4me\"\nfolders = ['\xc3\xa9', \"\"\"\xc3\xa9\"\"\", '''\xc3\xa9''']\n");
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->addons.at(0).folders.size(), 3u);
}

}  // namespace
}  // namespace tarnwick::test
