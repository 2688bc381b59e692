/*
 * Tests identify_client and the executable readers it uses. identify_client resolves a folder to
 * its canonical form, finds Wow.exe regardless of case, reads the version and accepts only 3.3.5,
 * takes the locale from the Data folder, and decodes the program's icon. read_exe_icon picks the
 * best icon entry and converts it to top-down RGBA, using the mask only when every alpha byte is
 * zero, while locate_pe_resources finds the resource section in 32-bit and 64-bit programs.
 * Damaged or truncated programs must yield no icon without reading past their bytes.
 */
#include "core/clients/identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/clients/facts.h"
#include "tests/core/client_tree.h"
#include "tests/core/pe_fixture.h"

namespace tarnwick::core {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Opaque pixels whose colour tells the position: red = x, green = y.
std::uint32_t position_pixel(std::uint32_t x, std::uint32_t y) { return 0xFF000000u | x << 16 | y << 8 | 0x40; }
// The alpha byte is zero for every pixel, which makes the reader fall back to the mask.
std::uint32_t no_alpha_pixel(std::uint32_t x, std::uint32_t y) { return x << 16 | y << 8; }
// As a mask for a 16-wide icon, the left 8 columns are transparent.
bool left_half_transparent(std::uint32_t x, std::uint32_t) { return x < 8; }

// A square bitmap (not PNG) icon; the last field is the mask function, none by default.
IconImage bitmap(std::uint32_t side, std::uint32_t (*pixel)(std::uint32_t, std::uint32_t) = position_pixel) {
  return IconImage{side, side, false, pixel, nullptr};
}

TEST(IdentifyClient, ReadsVersionLocaleAndIconOfARealProgram) {
  ClientTree t;
  build_exe(t / "WOW.EXE", ExeSpec{Version{3, 3, 5, 12340}, {bitmap(16)}, false});
  ASSERT_FALSE(HasFatalFailure());
  // The lowercase data/frfr folder gives the frFR locale.
  t.folder("data/frfr");
  const auto id = identify_client(t.root());
  ASSERT_TRUE(id.has_value()) << core_error_display(id.error());
  EXPECT_EQ(id->folder, fs::canonical(t.root()));
  EXPECT_EQ(id->exe, fs::canonical(t.root()) / "WOW.EXE");
  EXPECT_EQ(id->version, (Version{3, 3, 5, 12340}));
  EXPECT_EQ(id->locale, Locale::frFR);
  ASSERT_TRUE(id->icon.has_value());
  ASSERT_EQ(id->icon->width, 16u);
  ASSERT_EQ(id->icon->height, 16u);
  // Top row first, red-green-blue-alpha.
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    // Four bytes per pixel, rows of 16 starting at the top, so (x, y) starts at (y * 16 + x) * 4.
    const auto* p = &id->icon->rgba[(y * 16 + x) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  // Tracing position_pixel(0, 0): 0xFF000000 | 0x40 gives red 0, green 0, blue 0x40 and alpha
  // 0xFF.
  EXPECT_EQ(at(0, 0), (std::array<int, 4>{0, 0, 0x40, 0xFF}));
  EXPECT_EQ(at(5, 0), (std::array<int, 4>{5, 0, 0x40, 0xFF}));
  EXPECT_EQ(at(3, 15), (std::array<int, 4>{3, 15, 0x40, 0xFF}));
}

// Build 1 of 3.3.5 is accepted; only the first three numbers decide.
TEST(IdentifyClient, AcceptsOnly335WhateverTheBuild) {
  const struct {
    std::optional<Version> version;
    std::optional<ErrorKind> error;
    std::string text;
  } cases[] = {
      {Version{3, 3, 5, 1}, std::nullopt, ""},
      {Version{3, 3, 3, 11723}, ErrorKind::UnsupportedVersion,
       "client version 3.3.3.11723 is not supported; only 3.3.5a is"},
      {Version{4, 0, 0, 0}, ErrorKind::UnsupportedVersion, "client version 4.0.0.0 is not supported; only 3.3.5a is"},
      {std::nullopt, ErrorKind::UnknownVersion, "could not read the client version from "},
  };
  for (const auto& c : cases) {
    ClientTree t;
    build_exe(t / "Wow.exe", ExeSpec{c.version, {}, false});
    ASSERT_FALSE(HasFatalFailure());
    const auto id = identify_client(t.root());
    if (!c.error) {
      ASSERT_TRUE(id.has_value()) << core_error_display(id.error());
      EXPECT_EQ(id->version, *c.version);
      // build_exe was given no icons and the folder has no Data, so icon and locale are both
      // absent.
      EXPECT_FALSE(id->icon.has_value());  // a program without resources of that kind
      EXPECT_FALSE(id->locale.has_value());
      continue;
    }
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error().kind, *c.error);
    // The text is checked only as a prefix, because the unknown-version message ends with the
    // path.
    EXPECT_TRUE(core_error_display(id.error()).starts_with(c.text)) << core_error_display(id.error());
  }
}

TEST(IdentifyClient, VersionRecordMustBeWhole) {
  ClientTree t;
  // A signature in the last 15 bytes only.
  const std::string record = le32(0xFEEF04BD) + le32(0x00010000) + le32(0x00030003) + le32(0x00053034);
  t.file("Wow.exe", std::string(100, 'x') + record.substr(0, 15));
  EXPECT_EQ(identify_client(t.root()).error().kind, ErrorKind::UnknownVersion);
  // The same record made whole is found by its raw bytes, headers or not; the
  // first one counts.
  t.file("Wow.exe", std::string(100, 'x') + record + le32(0xFEEF04BD) + le32(0x00010000) + le32(0x00040000) + le32(0));
  const auto id = identify_client(t.root());
  ASSERT_TRUE(id.has_value()) << core_error_display(id.error());
  EXPECT_EQ(id->version, (Version{3, 3, 5, 12340}));
  EXPECT_FALSE(id->icon.has_value());
}

TEST(IdentifyClient, TellsWhyAFolderIsNoClient) {
  ClientTree t;
  // A folder that doesn't exist can't be canonicalised, so the error keeps the path as given.
  const fs::path missing = t / "no/such/folder";
  auto id = identify_client(missing);
  ASSERT_FALSE(id.has_value());
  EXPECT_EQ(id.error().kind, ErrorKind::NotAClient);
  EXPECT_EQ(id.error().path, missing);

  const fs::path file = t.file("a-file");
  id = identify_client(file);
  EXPECT_EQ(id.error().kind, ErrorKind::NotAClient);
  EXPECT_EQ(id.error().path, fs::canonical(file));

  // A folder named like the executable does not count as Wow.exe.
  t.folder("dir-client/WOW.exe");
  id = identify_client(t / "dir-client");
  EXPECT_EQ(id.error().kind, ErrorKind::NotAClient);
  EXPECT_EQ(core_error_display(id.error()), "no Wow.exe found in " + fs::canonical(t / "dir-client").string());
}

TEST(IdentifyClient, RelativeAndLinkedFoldersComeBackCanonical) {
  ClientTree t;
  build_exe(t / "games/wow/Wow.exe", ExeSpec{});
  ASSERT_FALSE(HasFatalFailure());
  fs::create_directory_symlink(t / "games/wow", t / "link");
  const auto canonical = fs::canonical(t / "games/wow");
  EXPECT_EQ(identify_client(t / "link").value().folder, canonical);
  const auto cwd = fs::current_path();
  // The working directory is restored before any assertion can end the test, so later tests see
  // the original directory.
  fs::current_path(t / "games");
  const auto relative = identify_client("wow/../wow");
  fs::current_path(cwd);
  ASSERT_TRUE(relative.has_value());
  EXPECT_EQ(relative->folder, canonical);
}

TEST(ReadExeIcon, ChoosesTheBestEntryAndUsesTheMaskWithoutAlpha) {
  // Builds a program with the given icon entries and decodes the icon from its raw bytes.
  const auto icon_of = [](std::vector<IconImage> icons) {
    ClientTree t;
    build_exe(t / "Wow.exe", ExeSpec{Version{3, 3, 5, 12340}, std::move(icons), false});
    return read_exe_icon(read_all(t / "Wow.exe"));
  };
  // 48 against 0 (256): the width-256 entry.
  auto icon = icon_of({bitmap(48), bitmap(256)});
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 256u);
  // Four bytes per pixel: 256 × 256 × 4.
  EXPECT_EQ(icon->rgba.size(), 256u * 256 * 4);

  // The best entry is a PNG image: no icon, though a bitmap is there too.
  EXPECT_FALSE(icon_of({bitmap(16), IconImage{256, 256, true}}).has_value());
  EXPECT_FALSE(icon_of({IconImage{256, 256, true}}).has_value());

  // Every alpha byte 0: transparency from the mask.
  icon = icon_of({IconImage{16, 16, false, no_alpha_pixel, left_half_transparent}});
  ASSERT_TRUE(icon.has_value());
  // Row 3: column 2 lies in the mask's transparent left half, so alpha is 0; column 12 is opaque
  // at 255, and its red keeps x = 12.
  EXPECT_EQ(icon->rgba[(3 * 16 + 2) * 4 + 3], 0);
  EXPECT_EQ(icon->rgba[(3 * 16 + 12) * 4 + 3], 255);
  EXPECT_EQ(icon->rgba[(3 * 16 + 12) * 4 + 0], 12);

  // Some alpha set: kept as stored, the mask is not read.
  icon = icon_of({IconImage{16, 16, false, position_pixel, left_half_transparent}});
  ASSERT_TRUE(icon.has_value());
  // position_pixel has alpha 0xFF, so column 2 stays opaque even though the mask marks it
  // transparent.
  EXPECT_EQ(icon->rgba[(3 * 16 + 2) * 4 + 3], 0xFF);
}

// The resource section of a 32-bit program moved into a minimal 64-bit (PE32+)
// program at the same address: the icon reads the same.
TEST(ReadExeIcon, ReadsPe32PlusPrograms) {
  ClientTree t;
  build_exe(t / "Wow.exe", ExeSpec{Version{3, 3, 5, 12340}, {bitmap(16)}, false});
  ASSERT_FALSE(HasFatalFailure());
  const std::string pe32 = read_all(t / "Wow.exe");
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(pe32[at]) |
                                      static_cast<unsigned char>(pe32[at + 1]) << 8 |
                                      static_cast<unsigned char>(pe32[at + 2]) << 16 |
                                      static_cast<unsigned char>(pe32[at + 3]) << 24);
  };
  // By the PE layout: section count at pe + 6, optional-header size at pe + 20, and the section
  // table right after the 24-byte signature and file header.
  const std::uint32_t pe = u32(0x3C);
  const std::size_t sections = static_cast<unsigned char>(pe32[pe + 6]);
  const std::size_t table = pe + 24 + (static_cast<unsigned char>(pe32[pe + 20]) | pe32[pe + 21] << 8);
  std::size_t rsrc = 0;
  for (std::size_t i = 0; i < sections; ++i) {
    // Each section header is 40 bytes and starts with an 8-byte name; ".rsrc\0" also matches the
    // padding byte after the name.
    if (pe32.compare(table + i * 40, 6, ".rsrc\0", 6) == 0) rsrc = table + i * 40;
  }
  ASSERT_NE(rsrc, 0u);
  // Within a section header: virtual address at 12, raw size at 16, raw file offset at 20.
  const std::uint32_t address = u32(rsrc + 12), raw_size = u32(rsrc + 16), raw_pointer = u32(rsrc + 20);

  // A 0x400-byte header area: MZ, e_lfanew = 0x40, the PE signature, machine 0x8664, one section,
  // a 240-byte optional header and magic 0x20B; the resource directory entry is at 152 from the
  // signature.
  std::string pe64(0x400, '\0');
  pe64.replace(0, 2, "MZ");
  pe64.replace(0x3C, 4, le32(0x40));
  pe64.replace(0x40, 4, std::string("PE\0\0", 4));
  pe64.replace(0x44, 2, le16(0x8664));
  pe64.replace(0x46, 2, le16(1));
  pe64.replace(0x54, 2, le16(240));
  pe64.replace(0x58, 2, le16(0x20B));
  pe64.replace(0x40 + 152, 4, le32(address));
  // The section header follows the 24-byte signature and file header and the 240-byte optional
  // header.
  const std::size_t section = 0x40 + 24 + 240;
  pe64.replace(section, 5, ".rsrc");
  pe64.replace(section + 8, 4, le32(raw_size));
  pe64.replace(section + 12, 4, le32(address));
  pe64.replace(section + 16, 4, le32(raw_size));
  pe64.replace(section + 20, 4, le32(0x400));
  // The resource bytes are placed at file offset 0x400 under the same virtual address, so the
  // offsets inside them still resolve.
  pe64 += pe32.substr(raw_pointer, raw_size);

  const auto icon = read_exe_icon(pe64);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon, read_exe_icon(pe32));
  // The same bytes with an unknown optional-header magic: no resources.
  pe64.replace(0x58, 2, le16(0x107));
  EXPECT_FALSE(locate_pe_resources(pe64).has_value());
}

TEST(ReadExeIcon, DamagedProgramsGiveNoIcon) {
  ClientTree t;
  build_exe(t / "Wow.exe", ExeSpec{Version{3, 3, 5, 12340}, {bitmap(32)}, false});
  ASSERT_FALSE(HasFatalFailure());
  const std::string whole = read_all(t / "Wow.exe");
  ASSERT_TRUE(read_exe_icon(whole).has_value());
  ASSERT_TRUE(locate_pe_resources(whole).has_value());
  // Cut anywhere: never a crash, never a read beyond the bytes.
  for (std::size_t size = 0; size < whole.size(); size += 7) {
    const auto cut = std::string_view(whole).substr(0, size);
    // Cuts within the last 4 × 32 × 32 bytes are only run for safety, not checked for a missing
    // icon.
    if (size < whole.size() - 4 * 32 * 32) {
      EXPECT_FALSE(read_exe_icon(cut).has_value()) << size;
    }
    (void)locate_pe_resources(cut);
  }
  // 64 zero bytes have no MZ, so no resources are found.
  EXPECT_FALSE(locate_pe_resources(std::string(64, '\0')).has_value());
}

}  // namespace
}  // namespace tarnwick::core
