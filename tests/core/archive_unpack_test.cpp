#include <gtest/gtest.h>
#include <lzma.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>

#include "core/archive/unpack.h"
#include "core/archive/zip.h"
#include "tests/core/archive_support.h"

namespace tarnwick::core {
namespace {

namespace fs = std::filesystem;
using test::bytes_of;
using test::read_file;
using test::run;
using test::TempDir;
using test::write_file;

std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// An addon-like tree: text, nested folders, an empty file and folder, a
// non-ASCII name, random bytes, and a block repeated 50 KiB apart (distances
// beyond DEFLATE's 32 KiB window, which Deflate64 and LZMA reach).
void make_addon_tree(const fs::path& root) {
  std::string lua;
  for (int i = 0; i < 3000; ++i) lua += "local frame" + std::to_string(i) + " = CreateFrame(\"Frame\")\n";
  write_file(root / "Addon/Addon.toc", "## Interface: 30300\n## Title: Addon\nCore.lua\n");
  write_file(root / "Addon/Core.lua", lua);
  write_file(root / "Addon/Libs/LibStub/LibStub.lua", "LibStub = LibStub or {}\n");
  write_file(root / "Addon/media/noise.bin", random_bytes(300'000, 1));
  const std::string block = random_bytes(50'000, 2);
  write_file(root / "Addon/media/repeat.bin", block + block + block + block + block);
  write_file(root / "Addon/empty.txt", "");
  write_file(root / "Addon/\xC3\x9Cnicode name.lua", "-- \xC3\xBC\n");
  fs::create_directories(root / "Addon/EmptyDir");
}

Result<void> unpack_file(const fs::path& archive, const fs::path& into) {
  fs::create_directories(into);
  const std::string bytes = read_file(archive);
  return extract_archive(bytes_of(bytes), into);
}

struct Tool {
  std::string label;
  std::string extension;
  std::vector<std::string> pack;    // run in the source folder; "OUT" is the archive
  std::vector<std::string> unpack;  // run in the reference folder; "OUT" is the archive
};

std::vector<std::string> with_archive(std::vector<std::string> argv, const fs::path& archive) {
  for (auto& a : argv) {
    if (a == "OUT") a = archive.string();
    else if (a == "-oREF") a = "-o.";
  }
  return argv;
}

TEST(ExtractArchive, UnpacksWhatTheArchiversUnpack) {
  TempDir dir;
  make_addon_tree(dir / "src");
  const std::vector<Tool> tools = {
      {"zip deflate", "zip", {"zip", "-q", "-r", "-X", "OUT", "Addon"}, {"unzip", "-q", "OUT"}},
      {"zip stored", "zip", {"zip", "-q", "-r", "-0", "OUT", "Addon"}, {"unzip", "-q", "OUT"}},
      {"zip deflate64", "zip", {"7z", "a", "-tzip", "-mm=Deflate64", "OUT", "Addon"}, {"7z", "x", "-oREF", "OUT"}},
      {"zip bzip2", "zip", {"7z", "a", "-tzip", "-mm=BZip2", "OUT", "Addon"}, {"7z", "x", "-oREF", "OUT"}},
      {"zip lzma", "zip", {"7z", "a", "-tzip", "-mm=LZMA", "OUT", "Addon"}, {"7z", "x", "-oREF", "OUT"}},
      {"7z lzma", "7z", {"7z", "a", "-t7z", "-m0=LZMA", "OUT", "Addon"}, {"7z", "x", "-oREF", "OUT"}},
      {"7z lzma2", "7z", {"7z", "a", "-t7z", "-m0=LZMA2", "-ms=off", "OUT", "Addon"}, {"7z", "x", "-oREF", "OUT"}},
      {"7z ppmd", "7z", {"7z", "a", "-t7z", "-m0=PPMd", "OUT", "Addon"}, {"7z", "x", "-oREF", "OUT"}},
      {"7z bcj", "7z", {"7z", "a", "-t7z", "-m0=BCJ", "-m1=LZMA", "OUT", "Addon"}, {"7z", "x", "-oREF", "OUT"}},
      {"7z copy", "7z", {"7z", "a", "-t7z", "-m0=Copy", "-mhc=off", "OUT", "Addon"}, {"7z", "x", "-oREF", "OUT"}},
      {"tar.gz", "tgz", {"tar", "czf", "OUT", "Addon"}, {"tar", "xzf", "OUT"}},
  };
  int n = 0;
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.label);
    const fs::path case_dir = dir / std::to_string(n++);
    const fs::path archive = case_dir / ("archive." + tool.extension);
    fs::create_directories(case_dir / "ref");
    ASSERT_EQ(run(with_archive(tool.pack, archive), dir / "src"), 0);
    ASSERT_EQ(run(with_archive(tool.unpack, archive), case_dir / "ref"), 0);
    auto unpacked = unpack_file(archive, case_dir / "ours");
    ASSERT_TRUE(unpacked) << core_error_display(unpacked.error());
    EXPECT_EQ(test::tree_difference(case_dir / "ref", case_dir / "ours"), "");
    EXPECT_TRUE(fs::is_directory(case_dir / "ours/Addon/EmptyDir"));
    EXPECT_EQ(read_file(case_dir / "ours/Addon/media/repeat.bin"), read_file(dir / "src/Addon/media/repeat.bin"));
  }
}

TEST(ExtractArchive, ChecksTheDestinationFirstThenTheKind) {
  TempDir dir;
  const auto io_path = [](const Result<void>& r) { return r ? fs::path() : r.error().path; };
  // A missing destination is named as passed, whatever the bytes.
  for (const std::string& bytes : {std::string(), std::string("PK\x03\x04", 4)}) {
    auto r = extract_archive(bytes_of(bytes), dir / "missing");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::Io);
    EXPECT_EQ(io_path(r), dir / "missing");
  }
  for (const std::string& bytes : {std::string(), std::string("x"), std::string("Rar!\x1a", 5),
                                    test::make_tar({{"a.txt", "a"}})}) {
    auto r = extract_archive(bytes_of(bytes), dir.path());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::UnknownArchive);
  }
  // Two gzip bytes are tar.gz, whose walk then fails naming the destination.
  auto r = extract_archive(bytes_of(std::string("\x1f\x8b", 2)), dir.path());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  EXPECT_EQ(io_path(r), fs::canonical(dir.path()));
}

// Unpacks hand-made bytes into a fresh folder of `dir`.
struct Unpacked {
  fs::path root;
  Result<void> result;
};
Unpacked unpack(const TempDir& dir, const std::string& name, const std::string& bytes,
                std::optional<UnpackLimits> limits = std::nullopt) {
  const fs::path root = dir / name / "dest";
  fs::create_directories(root);
  auto result = limits ? extract_archive(bytes_of(bytes), root, *limits) : extract_archive(bytes_of(bytes), root);
  return {fs::canonical(root), std::move(result)};
}

TEST(ExtractArchive, ZipEntriesByTheirNamesAndAttributes) {
  TempDir dir;
  using test::zip_file;
  test::ZipMember dos_dir_bit = zip_file("Flagged", "data");
  dos_dir_bit.made_by = 0x0014;  // MS-DOS
  dos_dir_bit.external = 0x10;
  // Code page 437 (0x81 is u with diaeresis) and UTF-8 without the language flag.
  test::ZipMember cp437 = zip_file("Gr\x81n.lua", "green");
  test::ZipMember unicode_extra = zip_file("plain.txt", "extra");
  unicode_extra.extra = test::unicode_path_extra("plain.txt", "\xE2\x82\xAC.txt");
  test::ZipMember stale_extra = zip_file("kept.txt", "kept");
  stale_extra.extra = test::unicode_path_extra("other name", "ignored.txt");
  const std::string zip = test::make_zip({
      zip_file("Folder\\", ""),
      zip_file("Folder\\Sub\\file.lua", "sub"),
      dos_dir_bit,
      cp437,
      zip_file("Caf\xC3\xA9.lua", "cafe"),
      unicode_extra,
      stale_extra,
      zip_file("twice.txt", "first"),
      zip_file("twice.txt", "second"),
      test::zip_symlink("link", "/etc"),
      test::zip_symlink("../outside", "/etc"),
  });
  auto [root, result] = unpack(dir, "names", zip);
  ASSERT_TRUE(result) << core_error_display(result.error());
  EXPECT_EQ(test::tree_listing(root),
            (std::vector<std::string>{"Caf\xC3\xA9.lua", "Flagged", "Folder/", "Folder/Sub/", "Folder/Sub/file.lua",
                                      "Gr\xC3\xBCn.lua", "kept.txt", "twice.txt", "\xE2\x82\xAC.txt"}));
  EXPECT_EQ(read_file(root / "Flagged"), "data");
  EXPECT_EQ(read_file(root / "twice.txt"), "second");
  EXPECT_EQ(read_file(root / "\xE2\x82\xAC.txt"), "extra");
}

TEST(ExtractArchive, ZipFailuresNameTheirCase) {
  TempDir dir;
  using test::zip_file;
  test::ZipMember encrypted = zip_file("c.lua", "secret");
  encrypted.flags = 0x0001;
  test::ZipMember unknown_method = zip_file("m.lua", "x");
  unknown_method.method = 93;
  test::ZipMember bad_crc = zip_file("crc.lua", "content");
  bad_crc.crc = 0x12345678;

  {
    auto [root, result] = unpack(dir, "encrypted", test::make_zip({zip_file("a.lua", "a"), zip_file("b.lua", "b"), encrypted}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::Zip);
    EXPECT_EQ(core_error_display(result.error()), "zip: unsupported Zip archive: Password required to decrypt file");
    EXPECT_EQ(test::tree_listing(root), (std::vector<std::string>{"a.lua", "b.lua"}));
  }
  {
    auto [root, result] = unpack(dir, "method", test::make_zip({unknown_method}));
    ASSERT_FALSE(result);
    EXPECT_EQ(core_error_display(result.error()), "zip: compression method not supported: 93");
  }
  {
    auto [root, result] = unpack(dir, "crc", test::make_zip({bad_crc}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::Io);
    EXPECT_EQ(result.error().path, root / "crc.lua");
    EXPECT_EQ(core_error_display(result.error()), path_text(root / "crc.lua") + ": Invalid checksum");
    EXPECT_EQ(read_file(root / "crc.lua"), "content");  // written in full before the check
  }
  {
    // The central directory's sizes are the ones trusted: a stored entry
    // holding more than its declared size.
    std::string zip = test::make_zip({zip_file("big.txt", "0123456789")});
    const std::size_t central = zip.find("PK\x01\x02");
    zip[central + 24] = 4;  // uncompressed size 4
    auto [root, result] = unpack(dir, "larger", zip);
    ASSERT_FALSE(result);
    EXPECT_EQ(core_error_display(result.error()),
              path_text(root / "big.txt") + ": File is larger than its declared uncompressed size");
  }
  {
    auto [root, result] = unpack(dir, "truncated", test::make_zip({zip_file("a.lua", "a")}).substr(0, 30));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::Zip);
  }
  {
    auto [root, result] = unpack(dir, "empty", test::make_zip({}));
    EXPECT_TRUE(result);
  }
}

// Archives shorter than a ZIP64 end record whose locator points far away: a
// size check that wrapped around once read wherever the locator said. From
// 46 bytes on they begin as a zip does and go through the whole unpacking.
TEST(ExtractArchive, ShortZipWithAFarZip64LocatorFails) {
  TempDir dir;
  const std::string found_in_the_wild(
      "PK\x03\x04PK\x06\x07\0\0\0\0\0\xff\xff\xff\x7f\0\0\0\x01\0\0\0PK\x05\x06\0\0\0\0"
      "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\0\0",
      46);
  std::vector<std::string> archives{found_in_the_wild};
  for (std::size_t n = 42; n < 56; ++n) {
    // An end record (every count and size full) at the end and a locator
    // right before it, naming a record 512 GiB into the file.
    std::string zip = n >= 46 ? std::string("PK\x03\x04", 4) + std::string(n - 46, '\0') : std::string();
    test::put32(zip, 0x07064b50);
    test::put32(zip, 0);
    test::put32(zip, 0);
    test::put32(zip, 0x80);
    test::put32(zip, 1);
    test::put32(zip, 0x06054b50);
    zip.append(16, '\xff');
    test::put16(zip, 0);
    archives.push_back(zip);
  }
  for (const std::string& zip : archives) {
    SCOPED_TRACE(zip.size());
    EXPECT_FALSE(read_zip_directory(bytes_of(zip), 100'000));
    if (zip.size() < 46) continue;
    auto [root, result] = unpack(dir, "short" + std::to_string(zip.size()), zip);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::Zip);
    EXPECT_TRUE(fs::is_empty(root));
  }
}

// DEFLATE entries are inflated whole when they can be; a damaged one fails
// with the stream decoder's findings and texts all the same.
TEST(ExtractArchive, DeflateEntriesWholeOrDamaged) {
  TempDir dir;
  const std::string text = random_bytes(3000, 7) + std::string(20'000, 'a') + "end";
  const std::string packed = test::deflated(text, -MAX_WBITS);
  struct Case {
    std::string label;
    std::string data;
    std::uint32_t crc;
    std::int64_t size_change;
    std::string failure;  // after "<path>: "; empty when the entry unpacks
  };
  const std::uint32_t crc = test::crc_of(text);
  const std::vector<Case> cases{
      {"whole", packed, crc, 0, ""},
      {"declared larger", packed, crc, 10, ""},
      {"crc", packed, crc ^ 1, 0, "Invalid checksum"},
      {"declared smaller", packed, crc, -1, "File is larger than its declared uncompressed size"},
      {"cut", packed.substr(0, packed.size() / 2), crc, 0, "unexpected end of compressed data"},
      {"corrupt", "\x07" + packed.substr(1), crc, 0, "invalid block type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::ZipMember member = test::zip_file("Addon/file.lua", c.data);
    member.method = 8;
    member.crc = c.crc;
    std::string zip = test::make_zip({member});
    const std::size_t central = zip.find("PK\x01\x02");
    const std::string size = [&] {
      std::string s;
      test::put32(s, static_cast<std::uint32_t>(static_cast<std::int64_t>(text.size()) + c.size_change));
      return s;
    }();
    zip.replace(central + 24, 4, size);
    auto [root, result] = unpack(dir, c.label, zip);
    if (c.failure.empty()) {
      ASSERT_TRUE(result) << core_error_display(result.error());
      EXPECT_EQ(read_file(root / "Addon/file.lua"), text);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(core_error_display(result.error()), path_text(root / "Addon/file.lua") + ": " + c.failure);
    }
  }
}

TEST(ExtractArchive, HostileNamesWriteNothingOutside) {
  TempDir dir;
  using test::zip_file;
  const std::vector<std::string> names = {"../evil.lua", "/tmp/evil.lua", "C:\\evil.lua", "c:evil.lua",
                                          "Addon/../../evil.lua", "\\\\server\\share\\evil.lua",
                                          std::string("evil\0.lua", 9)};
  int n = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    const std::string case_name = std::to_string(n++);
    {
      auto [root, result] = unpack(dir, "zip" + case_name, test::make_zip({zip_file("ok.lua", "ok"), zip_file(name, "x")}));
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, ErrorKind::UnsafeEntry);
      EXPECT_EQ(result.error().text, name);
      EXPECT_EQ(test::tree_listing(root), (std::vector<std::string>{"ok.lua"}));
    }
    if (name.find('\0') == std::string::npos) {
      auto [root, result] = unpack(dir, "tar" + case_name, test::gzip(test::make_tar({{name, "x"}})));
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, ErrorKind::UnsafeEntry);
      EXPECT_TRUE(fs::is_empty(root));
    }
  }
  // A link to elsewhere, then a file through it: the link is skipped and the
  // file lands inside, in a real folder of that name.
  const fs::path elsewhere = dir / "elsewhere";
  fs::create_directories(elsewhere);
  {
    auto [root, result] = unpack(dir, "zip-link",
                                 test::make_zip({test::zip_symlink("Addon", elsewhere.string()),
                                                 zip_file("Addon/evil.lua", "x")}));
    ASSERT_TRUE(result) << core_error_display(result.error());
    EXPECT_FALSE(fs::is_symlink(root / "Addon"));
    EXPECT_EQ(read_file(root / "Addon/evil.lua"), "x");
  }
  {
    auto [root, result] = unpack(dir, "tar-link",
                                 test::gzip(test::make_tar({{"Addon", "", '2', "", elsewhere.string()},
                                                            {"Addon/evil.lua", "x"}})));
    ASSERT_TRUE(result) << core_error_display(result.error());
    EXPECT_FALSE(fs::is_symlink(root / "Addon"));
    EXPECT_EQ(read_file(root / "Addon/evil.lua"), "x");
  }
  // A real symbolic link made by zip -y is skipped too.
  {
    fs::create_directories(dir / "src/Addon");
    write_file(dir / "src/Addon/Addon.toc", "toc");
    fs::create_symlink(elsewhere, dir / "src/Addon/Link");
    ASSERT_EQ(run({"zip", "-q", "-r", "-y", (dir / "links.zip").string(), "Addon"}, dir / "src"), 0);
    auto unpacked = unpack_file(dir / "links.zip", dir / "links");
    ASSERT_TRUE(unpacked) << core_error_display(unpacked.error());
    EXPECT_EQ(test::tree_listing(dir / "links"), (std::vector<std::string>{"Addon/", "Addon/Addon.toc"}));
  }
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(ExtractArchive, TarKeepsFilesAndFoldersOnly) {
  TempDir dir;
  // A tree with a link, a hard link and a FIFO, packed by tar itself.
  write_file(dir / "src/Addon/Addon.toc", "toc");
  write_file(dir / "src/Addon/Core.lua", "core");
  fs::create_symlink("Core.lua", dir / "src/Addon/Link.lua");
  fs::create_hard_link(dir / "src/Addon/Core.lua", dir / "src/Addon/Hard.lua");
  ASSERT_EQ(::mkfifo((dir / "src/Addon/pipe").c_str(), 0644), 0);
  ASSERT_EQ(run({"tar", "czf", (dir / "t.tgz").string(), "Addon"}, dir / "src"), 0);
  ASSERT_TRUE(unpack_file(dir / "t.tgz", dir / "out"));
  const auto listing = test::tree_listing(dir / "out");
  // The hard link's second name comes as a link entry, so only one name lands.
  EXPECT_EQ(listing.size(), 3u);
  EXPECT_EQ(listing[0], "Addon/");
  EXPECT_EQ(listing[1], "Addon/Addon.toc");

  // Hand-made: a contiguous file, a device, long and PAX names, ustar prefixes.
  std::string long_name = "Addon/" + std::string(120, 'n') + ".lua";
  std::string pax_body = "path=Addon/pax name.lua\n";
  pax_body = std::to_string(pax_body.size() + 3) + " " + pax_body;
  const std::string tar = test::make_tar({
      {"Addon/contiguous.bin", "c", '7'},
      {"Addon/device", "", '3'},
      {"././@LongLink", long_name + '\0', 'L'},
      {"ignored", "long"},
      {"PaxHeaders/x", pax_body, 'x'},
      {"ignored2", "pax"},
      {"file.lua", "prefixed", '0', "Addon/Deep"},
      {"Addon/Folder/", "", '5'},
      {"Addon/Folder/twice.lua", "first"},
      {"Addon/Folder/twice.lua", "second"},
  });
  auto [root, result] = unpack(dir, "made", test::gzip(tar));
  ASSERT_TRUE(result) << core_error_display(result.error());
  EXPECT_EQ(test::tree_listing(root),
            (std::vector<std::string>{"Addon/", "Addon/Deep/", "Addon/Deep/file.lua", "Addon/Folder/",
                                      "Addon/Folder/twice.lua", "Addon/" + std::string(120, 'n') + ".lua",
                                      "Addon/pax name.lua"}));
  EXPECT_EQ(read_file(root / long_name), "long");
  EXPECT_EQ(read_file(root / "Addon/Folder/twice.lua"), "second");
}

TEST(ExtractArchive, TarFailures) {
  TempDir dir;
  {
    // A regular entry named like a folder is a file; the next entry needs it as a folder.
    auto [root, result] = unpack(dir, "file-dir", test::gzip(test::make_tar({{"Addon/", "x"}, {"Addon/a.lua", "a"}})));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::Io);
    EXPECT_EQ(read_file(root / "Addon"), "x");
  }
  {
    auto [root, result] = unpack(dir, "latin1", test::gzip(test::make_tar({{"Caf\xE9.lua", "x"}})));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().path, root);
    EXPECT_EQ(core_error_display(result.error()),
              path_text(root) + ": only Unicode paths are supported on Windows: Caf\xEF\xBF\xBD.lua");
  }
  {
    std::string tar = test::make_tar({{"a.lua", "a"}});
    tar[0] = 'b';  // the header checksum no longer matches
    auto [root, result] = unpack(dir, "checksum", test::gzip(tar));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().path, root);
  }
  {
    // Truncated inside a file's data: the error names the file being copied.
    const std::string gz = test::gzip(test::make_tar({{"a.lua", std::string(100'000, 'a')}}).substr(0, 20'000));
    auto [root, result] = unpack(dir, "truncated", gz);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().path, root / "a.lua");
  }
}

TEST(ExtractArchive, SevenZipStepsAndFailures) {
  TempDir dir;
  write_file(dir / "src/Addon/Addon.toc", "toc");
  write_file(dir / "src/Addon/empty.lua", "");
  fs::create_directories(dir / "src/Addon/EmptyDir");
  ASSERT_EQ(run({"7z", "a", "-t7z", (dir / "a.7z").string(), "Addon"}, dir / "src"), 0);
  const std::string bytes = read_file(dir / "a.7z");
  {
    // A file where the archive's files need a folder: the step fails, as 7z.
    write_file(dir / "blocked/Addon", "a file");
    auto r = extract_archive(bytes_of(bytes), dir / "blocked");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::SevenZip);
  }
  {
    // Folder entries whose folders (or files) exist already are no failure.
    fs::create_directories(dir / "again/Addon");
    write_file(dir / "again/Addon/EmptyDir", "a file");
    EXPECT_TRUE(extract_archive(bytes_of(bytes), dir / "again"));
    EXPECT_EQ(read_file(dir / "again/Addon/empty.lua"), "");
  }
  {
    // Times are set only when the archive stores all three of them.
    write_file(dir / "times/Addon/Old.lua", "old");
    test::set_mtime(dir / "times/Addon/Old.lua", 1'000'000'000);
    ASSERT_EQ(run({"7z", "a", "-t7z", (dir / "m.7z").string(), "Addon"}, dir / "times"), 0);
    ASSERT_EQ(run({"7z", "a", "-t7z", "-mtc=on", "-mta=on", (dir / "all.7z").string(), "Addon"}, dir / "times"), 0);
    auto [only_modified, r1] = unpack(dir, "m", read_file(dir / "m.7z"));
    auto [all_three, r2] = unpack(dir, "all", read_file(dir / "all.7z"));
    ASSERT_TRUE(r1 && r2);
    const auto seconds = [](const fs::path& p) {
      struct stat st {};
      ::stat(p.c_str(), &st);
      return static_cast<std::int64_t>(st.st_mtime);
    };
    EXPECT_GT(seconds(only_modified / "Addon/Old.lua"), 1'500'000'000);
    EXPECT_EQ(seconds(all_three / "Addon/Old.lua"), 1'000'000'000);
  }
  {
    std::string broken = bytes;
    broken[6] = 1;  // major format version
    auto [root, result] = unpack(dir, "version", broken);
    ASSERT_FALSE(result);
    EXPECT_EQ(core_error_display(result.error()), "7z: unsupported 7z format version 1");
  }
  {
    // Stored data with one byte changed: the CRC-32 check fails.
    write_file(dir/ "src2/Addon/Addon.toc", "## Title: CRC\n");
    ASSERT_EQ(run({"7z", "a", "-t7z", "-m0=Copy", "-mhc=off", (dir / "c.7z").string(), "Addon"}, dir / "src2"), 0);
    std::string copied = read_file(dir / "c.7z");
    const std::size_t at = copied.find("## Title: CRC");
    ASSERT_NE(at, std::string::npos);
    copied[at + 3] = 't';
    auto [root, result] = unpack(dir, "crc", copied);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::SevenZip);
  }
  {
    ASSERT_EQ(run({"7z", "a", "-t7z", "-pSecret", "-mhe=on", (dir / "p.7z").string(), "Addon"}, dir / "src"), 0);
    auto [root, result] = unpack(dir, "password", read_file(dir / "p.7z"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::SevenZip);
    EXPECT_TRUE(fs::is_empty(root));
  }
}

// A 7z whose header is packed with LZMA and claims `claimed` bytes: the
// packed bytes are `packed`, which go before the header as 7-Zip puts them.
std::string seven_zip_with_packed_header(const std::string& packed, std::uint64_t claimed) {
  const auto number = [](std::string& s, std::uint64_t v) {
    if (v < 0x80) {
      s.push_back(static_cast<char>(v));
      return;
    }
    s.push_back('\xFF');
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  };
  std::string header("\x17\x06", 2);
  number(header, 0);  // pack position
  number(header, 1);  // one packed stream
  header.push_back('\x09');
  number(header, packed.size());
  header += std::string("\x00\x07\x0B\x01\x00\x01\x23\x03\x01\x01\x05\x5D\x00\x00\x10\x00\x0C", 17);
  number(header, claimed);
  header += std::string("\x00\x00", 2);
  std::string start;
  const std::uint64_t offset = packed.size(), size = header.size();
  test::put32(start, static_cast<std::uint32_t>(offset));
  test::put32(start, static_cast<std::uint32_t>(offset >> 32));
  test::put32(start, static_cast<std::uint32_t>(size));
  test::put32(start, 0);
  test::put32(start, test::crc_of(header));
  std::string out("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  test::put32(out, test::crc_of(start));
  return out + start + packed + header;
}

// Raw LZMA (with its end marker) of `data`, as a 7z coder with the
// properties 0x5D and a 1 MiB dictionary reads it.
std::string raw_lzma(const std::string& data) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 1);
  options.dict_size = 1 << 20;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream z = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_encoder(&z, filters), LZMA_OK);
  std::string out(data.size() / 100 + (1 << 16), '\0');
  z.next_in = reinterpret_cast<const std::uint8_t*>(data.data());
  z.avail_in = data.size();
  z.next_out = reinterpret_cast<std::uint8_t*>(out.data());
  z.avail_out = out.size();
  EXPECT_EQ(lzma_code(&z, LZMA_FINISH), LZMA_STREAM_END);
  out.resize(out.size() - z.avail_out);
  lzma_end(&z);
  return out;
}

// Runs `work` in a child process whose address space may grow by `room`
// bytes at most; the child's exit code (100 when an exception escaped), or
// -signal when it was killed.
int in_bounded_child(std::uint64_t room, const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    const rlimit limit{pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + room, RLIM_INFINITY};
    ::setrlimit(RLIMIT_AS, &limit);
    try {
      ::_exit(work());
    } catch (...) {
      ::_exit(100);
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A 7z header may claim any size: the pre-scan's output grows as it is
// decoded, and a failed allocation is a failure of the unpacking.
TEST(ExtractArchive, SevenZipClaimedHeaderSizeCostsNoMemory) {
  TempDir dir;
  constexpr std::uint64_t gib = 1ull << 30;
  struct Case {
    std::string label;
    std::string archive;
    UnpackLimits limits;
    std::uint64_t room = 512ull << 20;
  };
  const std::vector<Case> cases{
      {"garbage claiming 1 GiB", seven_zip_with_packed_header(std::string(8, '\x5A'), gib), default_unpack_limits(78)},
      {"80 MiB of zeros claiming 2.9 GiB", seven_zip_with_packed_header(raw_lzma(std::string(80 << 20, '\0')), 2900ull << 20),
       UnpackLimits{100'000, 3 * gib}},
      {"garbage claiming 60 MiB", seven_zip_with_packed_header(std::string(8, '\x5A'), 60ull << 20),
       default_unpack_limits(78)},
      // Memory runs out while the header is decoded: an error, not an abort.
      {"60 MiB of zeros with 16 MiB to spare", seven_zip_with_packed_header(raw_lzma(std::string(60 << 20, '\0')), 60ull << 20),
       default_unpack_limits(78), 16 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path root = dir / c.label;
    fs::create_directories(root);
    const int code = in_bounded_child(c.room, [&] {
      auto result = extract_archive(bytes_of(c.archive), root, c.limits);
      if (result) return 1;
      return result.error().kind == ErrorKind::SevenZip ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
  }
}

TEST(ExtractArchive, BoundsStopBombs) {
  TempDir dir;
  // 8 MiB of zeros packs to a few KiB; allow 1 MiB.
  write_file(dir / "src/zeros.bin", std::string(8 << 20, '\0'));
  for (int i = 0; i < 12; ++i) write_file(dir / "src/many" / (std::to_string(i) + ".lua"), "x");
  write_file(dir / "src/noise.bin", random_bytes(1'500'000, 3));
  struct Case {
    std::string label;
    std::string extension;
    std::vector<std::string> pack;
    std::string member;
    ErrorKind kind;
  };
  const std::vector<Case> cases = {
      {"zip", "zip", {"zip", "-q", "-r", "OUT", "MEMBER"}, "zeros.bin", ErrorKind::Zip},
      {"7z", "7z", {"7z", "a", "-t7z", "-m0=LZMA:d=64k", "OUT", "MEMBER"}, "zeros.bin", ErrorKind::SevenZip},
      {"tar.gz", "tgz", {"tar", "czf", "OUT", "MEMBER"}, "zeros.bin", ErrorKind::Io},
      {"zip entries", "zip", {"zip", "-q", "-r", "OUT", "MEMBER"}, "many", ErrorKind::Zip},
      {"7z entries", "7z", {"7z", "a", "-t7z", "OUT", "MEMBER"}, "many", ErrorKind::SevenZip},
      {"tar.gz entries", "tgz", {"tar", "czf", "OUT", "MEMBER"}, "many", ErrorKind::Io},
      // The dictionary alone is over the bound, whatever the data.
      {"7z dictionary", "7z", {"7z", "a", "-t7z", "-m0=LZMA:d=16m", "OUT", "MEMBER"}, "noise.bin", ErrorKind::SevenZip},
      {"zip dictionary", "zip", {"7z", "a", "-tzip", "-mm=LZMA", "OUT", "MEMBER"}, "zeros.bin", ErrorKind::Zip},
  };
  const UnpackLimits limits{10, 1 << 20};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path archive = dir / ("bomb" + std::to_string(n++) + "." + c.extension);
    auto argv = c.pack;
    for (auto& a : argv) {
      if (a == "OUT") a = archive.string();
      if (a == "MEMBER") a = c.member;
    }
    ASSERT_EQ(run(argv, dir / "src"), 0);
    std::string bytes = read_file(archive);
    if (c.label == "zip dictionary") {
      // The LZMA properties follow the local header and a 4-byte LZMA header:
      // claim a 64 MiB dictionary.
      const std::size_t data = 30 + static_cast<unsigned char>(bytes[26]) + static_cast<unsigned char>(bytes[28]);
      bytes[data + 4 + 4] = 0x04;
    }
    auto [root, result] = unpack(dir, archive.stem().string(), bytes, limits);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, c.kind);
    if (c.label.ends_with("dictionary")) {
      EXPECT_NE(core_error_display(result.error()).find("dictionary"), std::string::npos)
          << core_error_display(result.error());
      EXPECT_TRUE(fs::is_empty(root));
    }
    std::uintmax_t written = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) written += e.file_size();
    EXPECT_LE(written, limits.max_bytes);
  }
  EXPECT_EQ(default_unpack_limits(1000).max_bytes, 20'000 + (1ull << 30));
  EXPECT_EQ(default_unpack_limits(1000).max_entries, 100'000u);
}

}  // namespace
}  // namespace tarnwick::core
