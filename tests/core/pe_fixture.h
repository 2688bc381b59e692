#pragma once
// Real Windows programs for tests, built at test time with the mingw-w64
// binutils: an entry point, an optional version resource, optional icons
// (32-bit bitmaps or PNG data) and an optional Large-Address-Aware flag.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/client_version.h"
#include "platform/process.h"
#include "tests/core/client_tree.h"

namespace tarnwick::core::testing {

struct IconImage {
  std::uint32_t width = 16;  // 256 is written as 0 in the group
  std::uint32_t height = 16;
  bool png = false;
  // Pixel (x, y from the top) → blue, green, red, alpha as stored.
  std::uint32_t (*pixel)(std::uint32_t x, std::uint32_t y) = nullptr;
  // Mask bit (x, y from the top): true = transparent.
  bool (*mask)(std::uint32_t x, std::uint32_t y) = nullptr;
};

struct ExeSpec {
  std::optional<Version> version = Version{3, 3, 5, 12340};
  std::vector<IconImage> icons;  // the images of one icon group
  bool large_address_aware = false;
};

inline std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
inline std::string le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

inline const std::string& tiny_png() {
  static const std::string png(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
      "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x00\x05\x00\x01\xff"
      "\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      70);
  return png;
}

// The bytes of one icon image as stored in an .ico file and in RT_ICON.
inline std::string icon_image_bytes(const IconImage& icon) {
  if (icon.png) return tiny_png();
  std::string out = le32(40) + le32(icon.width) + le32(icon.height * 2) + le16(1) + le16(32) + le32(0) + le32(0) +
                    le32(0) + le32(0) + le32(0) + le32(0);
  for (std::uint32_t row = 0; row < icon.height; ++row) {
    const std::uint32_t y = icon.height - 1 - row;  // bottom row first
    for (std::uint32_t x = 0; x < icon.width; ++x) out += le32(icon.pixel ? icon.pixel(x, y) : 0);
  }
  const std::uint32_t stride = (icon.width + 31) / 32 * 4;
  for (std::uint32_t row = 0; row < icon.height; ++row) {
    const std::uint32_t y = icon.height - 1 - row;
    std::string bits(stride, '\0');
    for (std::uint32_t x = 0; x < icon.width; ++x) {
      if (icon.mask && icon.mask(x, y)) bits[x / 8] = static_cast<char>(bits[x / 8] | (0x80 >> (x % 8)));
    }
    out += bits;
  }
  return out;
}

inline std::string ico_file(const std::vector<IconImage>& icons) {
  std::string head = le16(0) + le16(1) + le16(static_cast<std::uint16_t>(icons.size()));
  std::string images;
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(icons.size());
  for (const auto& icon : icons) {
    const std::string bytes = icon_image_bytes(icon);
    head += static_cast<char>(icon.width >= 256 ? 0 : icon.width);
    head += static_cast<char>(icon.height >= 256 ? 0 : icon.height);
    head += std::string("\0\0", 2) + le16(1) + le16(32) + le32(static_cast<std::uint32_t>(bytes.size())) + le32(offset);
    offset += static_cast<std::uint32_t>(bytes.size());
    images += bytes;
  }
  return head + images;
}

inline void run_tool(const std::vector<std::string>& argv) {
  auto pid = platform::spawn(argv);
  ASSERT_TRUE(pid.has_value()) << argv[0] << ": " << pid.error().message();
  auto status = platform::wait_for(*pid);
  ASSERT_TRUE(status.has_value());
  ASSERT_EQ(platform::exit_code_of(*status), 0) << argv[0] << " failed";
}

// Builds the program described by `spec` at `target`.
inline void build_exe(const std::filesystem::path& target, const ExeSpec& spec) {
  std::filesystem::create_directories(target.parent_path());
  ClientTree work;
  work.file("start.s", ".text\n.globl _start\n_start:\n  ret\n");
  std::vector<std::string> objects{(work / "start.o").string()};
  run_tool({"i686-w64-mingw32-as", (work / "start.s").string(), "-o", objects[0]});
  std::string rc;
  if (!spec.icons.empty()) {
    work.file("icon.ico", ico_file(spec.icons));
    rc += "1 ICON \"icon.ico\"\n";
  }
  if (spec.version) {
    const auto& v = *spec.version;
    rc += fmt::format(
        "1 VERSIONINFO\nFILEVERSION {0},{1},{2},{3}\nPRODUCTVERSION {0},{1},{2},{3}\nBEGIN\n"
        "  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"040904b0\"\n    BEGIN\n"
        "      VALUE \"FileVersion\", \"{0}, {1}, {2}, {3}\"\n    END\n  END\nEND\n",
        v.major, v.minor, v.patch, v.build);
  }
  if (!rc.empty()) {
    work.file("res.rc", rc);
    objects.push_back((work / "res.o").string());
    // The host's preprocessor serves: the resource script holds no directives.
    run_tool({"i686-w64-mingw32-windres", "--preprocessor=cpp", "-I", work.root().string(),
              (work / "res.rc").string(), "-O", "coff", "-o", objects.back()});
  }
  std::vector<std::string> link{"i686-w64-mingw32-ld", "-e", "_start", "--subsystem", "windows", "-o", target.string()};
  if (spec.large_address_aware) link.push_back("--large-address-aware");
  link.insert(link.end(), objects.begin(), objects.end());
  run_tool(link);
}

// Asks python3-pefile whether the program is Large-Address-Aware: "True" or "False".
inline std::string pefile_large_address_aware(const std::filesystem::path& exe) {
  ClientTree work;
  const auto answer = work / "answer";
  run_tool({"/usr/bin/python3", "-c",
            "import sys, pefile\n"
            "pe = pefile.PE(sys.argv[1])\n"
            "open(sys.argv[2], 'w').write(str(pe.FILE_HEADER.IMAGE_FILE_LARGE_ADDRESS_AWARE))\n",
            exe.string(), answer.string()});
  return read_all(answer);
}

}  // namespace tarnwick::core::testing
