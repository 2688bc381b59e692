/*
 * Tests RAR extraction against fixture archives and against RAR 4 and RAR 5 archives built by
 * hand, and tests the header scanner on its own. `unpack_bytes` extracts into a new subfolder of a
 * temporary directory and returns its canonical root together with the result. That lets every
 * case compare the exact tree left behind, including after a failure. Errors are checked by kind,
 * or by their full English text.
 */
#include <gtest/gtest.h>

#include "core/archive/rar.h"
#include "core/archive/unpack.h"
#include "tests/core/archive_support.h"

namespace tarnwick::core {
namespace {

namespace fs = std::filesystem;
using test::bytes_of;
using test::read_file;
using test::TempDir;

// TARNWICK_SOURCE_DIR comes from the build, so the fixtures are read from the source tree rather
// than the working directory.
const fs::path fixtures = fs::path(TARNWICK_SOURCE_DIR) / "tests/fixtures/rar";

struct Unpacked {
  fs::path root;
  Result<void> result;
};

// Each call needs its own `name`; otherwise two extractions would land in one folder and their
// listings would mix.
Unpacked unpack_bytes(const TempDir& dir, const std::string& name, const std::string& bytes) {
  const fs::path root = dir / name;
  fs::create_directories(root);
  auto result = extract_archive(bytes_of(bytes), root);
  return {fs::canonical(root), std::move(result)};
}

TEST(ExtractRar, RealArchives) {
  TempDir dir;
  struct Case {
    std::string file;
    std::optional<std::string> error;  // the whole English text
    std::vector<std::string> listing;
  };
  const std::vector<Case> cases = {
      {"rar5_stored.rar", std::nullopt, {"helloworld.txt"}},
      {"rar5_compressed.rar", std::nullopt, {"test.bin"}},
      {"rar5_multiple_files.rar", std::nullopt, {"test1.bin", "test2.bin", "test3.bin", "test4.bin"}},
      {"rar5_unicode.rar", std::nullopt, {"\xF0\x9F\x91\x8B\xF0\x9F\x8C\x8E.txt"}},
      // Links (symbolic and hard) are RAR 5 redirections: nothing is made for them.
      {"rar5_symlink.rar", std::nullopt, {"dir/", "file.txt"}},
      {"rar5_hardlink.rar", std::nullopt, {"file.txt"}},
      // A RAR 4 link member is a member like any other: its data (the target) lands as a file.
      {"rar.rar", std::nullopt, {"test.txt", "testdir/", "testdir/test.txt", "testemptydir/", "testlink"}},
      {"rar_compress_normal.rar",
       std::nullopt,
       {"LibarchiveAddingTest.html", "testdir/", "testdir/LibarchiveAddingTest.html", "testdir/test.txt",
        "testemptydir/", "testlink"}},
      {"rar4_encrypted.rar", "rar: a password is required", {"a.txt"}},
      {"rar5_encrypted.rar", "rar: a password is required", {"a.txt"}},
      {"rar_encryption_header.rar", "rar: a password is required", {}},
      {"rar_multivolume.part0001.rar", "rar: RAR 1.5 split entry requires multivolume extraction", {}},
      {"rar5_multiarchive.part01.rar", "rar: RAR 5 split entry requires multivolume extraction", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto [root, result] = unpack_bytes(dir, c.file, read_file(fixtures / c.file));
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(core_error_display(result.error()), *c.error);
    } else {
      ASSERT_TRUE(result) << core_error_display(result.error());
    }
    // The tree is checked whether extraction succeeded or failed, so partial output is part of
    // what is expected.
    EXPECT_EQ(test::tree_listing(root), c.listing);
  }
  {
    // A second extraction of the same fixture checks contents: the RAR 4 link member holds its
    // target's text, and the two test.txt files are equal.
    auto [root, result] = unpack_bytes(dir, "link", read_file(fixtures / "rar.rar"));
    EXPECT_EQ(read_file(root / "testlink"), "test.txt");
    EXPECT_EQ(read_file(root / "testdir/test.txt"), read_file(root / "test.txt"));
  }
  // Broken archives fail as Rar, whatever the reader says.
  for (const std::string file : {"rar_invalid1.rar", "rar5_dirdata.rar", "rar5_unpacked_size_exceeds_declared.rar"}) {
    auto [root, result] = unpack_bytes(dir, file, read_file(fixtures / file));
    ASSERT_FALSE(result) << file;
    EXPECT_EQ(result.error().kind, ErrorKind::Rar) << file;
  }
}

// The same member specs are written in both RAR generations, and their results must agree. The
// folder "Addon/Libs" is created though no member names it, and a directory listed twice is
// accepted. The byte 0xFF in a name becomes U+FFFD (EF BF BD).
TEST(ExtractRar, HandMadeMembers) {
  TempDir dir;
  for (const bool rar5 : {false, true}) {
    SCOPED_TRACE(rar5 ? "RAR 5" : "RAR 4");
    const auto make = [&](const std::vector<test::RarMemberSpec>& members) {
      return rar5 ? test::make_rar5(members) : test::make_rar4(members);
    };
    const std::string tag = rar5 ? "5" : "4";
    {
      // Files whose folders have no members of their own; a folder twice.
      auto [root, result] = unpack_bytes(dir, "plain" + tag,
                                         make({{"Addon/Libs/Lib.lua", "lib"},
                                               {"Addon", "", true},
                                               {"Addon", "", true},
                                               {"Addon/Addon.toc", "toc"},
                                               {"Bad\xFFName.lua", "x"}}));
      ASSERT_TRUE(result) << core_error_display(result.error());
      EXPECT_EQ(test::tree_listing(root), (std::vector<std::string>{"Addon/", "Addon/Addon.toc", "Addon/Libs/",
                                                                    "Addon/Libs/Lib.lua", "Bad\xEF\xBF\xBDName.lua"}));
      EXPECT_EQ(read_file(root / "Addon/Libs/Lib.lua"), "lib");
    }
    {
      // The backslash counts as a separator, so "..\\x.lua" climbs out of the destination. The
      // UnsafeEntry text is wrapped under the Rar kind with an "rar: I/O error: " prefix.
      auto [root, result] = unpack_bytes(dir, "escape" + tag, make({{"ok.lua", "ok"}, {"..\\x.lua", "x"}}));
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, ErrorKind::Rar);
      EXPECT_EQ(core_error_display(result.error()),
                "rar: I/O error: archive entry escapes the extraction directory: ..\\x.lua");
      // "ok.lua" comes first in the archive and is already written when the escaping member stops
      // extraction.
      EXPECT_EQ(test::tree_listing(root), (std::vector<std::string>{"ok.lua"}));
      // This is the path the escaping name would reach from the "escape" folder.
      EXPECT_FALSE(fs::exists(dir / "x.lua"));
    }
  }
}

// Reports member flags that the extraction reader does not expose. The symlink fixture has 4
// headers, but extraction showed only "dir/" and "file.txt", so redirect members are skipped when
// extracting.
TEST(ExtractRar, HeaderScanSeesWhatTheReaderHides) {
  const auto symlink = scan_rar_headers(bytes_of(read_file(fixtures / "rar5_symlink.rar")));
  ASSERT_TRUE(symlink);
  EXPECT_EQ(symlink->generation, RarGeneration::Rar5);
  ASSERT_EQ(symlink->members.size(), 4u);
  EXPECT_FALSE(symlink->members[0].redirect);
  EXPECT_TRUE(symlink->members[1].redirect);
  EXPECT_TRUE(symlink->members[3].directory);
  const auto encrypted = scan_rar_headers(bytes_of(read_file(fixtures / "rar4_encrypted.rar")));
  ASSERT_TRUE(encrypted);
  // A RAR 4 archive is reported as generation Rar15, which covers RAR 1.5 to 4.x.
  EXPECT_EQ(encrypted->generation, RarGeneration::Rar15);
  ASSERT_EQ(encrypted->members.size(), 4u);
  EXPECT_FALSE(encrypted->members[0].encrypted);
  EXPECT_TRUE(encrypted->members[1].encrypted);
  EXPECT_EQ(encrypted->members[0].name, "a.txt");
  const auto split = scan_rar_headers(bytes_of(read_file(fixtures / "rar5_multiarchive.part01.rar")));
  ASSERT_TRUE(split);
  ASSERT_FALSE(split->members.empty());
  EXPECT_TRUE(split->members[0].split);
  const auto headers = scan_rar_headers(bytes_of(read_file(fixtures / "rar_encryption_header.rar")));
  ASSERT_TRUE(headers);
  EXPECT_TRUE(headers->headers_encrypted);
}

}  // namespace
}  // namespace tarnwick::core
