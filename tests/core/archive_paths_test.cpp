/*
 * Tests three archive helpers: telling archive kinds apart by their leading bytes, joining stored
 * entry names under an extraction directory, and the DEFLATE/Deflate64 Inflater. The sniffing and
 * joining tests are tables. Refused names must fail as UnsafeEntry, with the name carried exactly
 * as stored. The Inflater tests round-trip zlib's raw DEFLATE output through `inflate_all` at
 * several buffer sizes, and feed it damaged streams that must end in an error.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/archive/entry_path.h"
#include "core/archive/inflate64.h"
#include "core/archive/kind.h"
#include "tests/core/archive_support.h"

namespace tarnwick::core {
namespace {

namespace fs = std::filesystem;
using test::bytes_of;

// A signature counts only when it is complete: the 5-byte prefix of the 6-byte 7z signature gives
// nothing. Both RAR generations map to the single kind Rar.
TEST(SniffArchive, TellsKindsByTheirFirstBytes) {
  struct Case {
    std::string bytes;
    std::optional<ArchiveKind> kind;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"P", std::nullopt},
      {std::string("\x1f\x8b", 2), ArchiveKind::TarGz},
      {std::string("PK\x03\x04", 4), ArchiveKind::Zip},
      {std::string("PK\x05\x06", 4), ArchiveKind::Zip},
      {std::string("PK\x07\x08", 4), std::nullopt},
      {std::string("7z\xbc\xaf\x27\x1c", 6), ArchiveKind::SevenZip},
      {std::string("7z\xbc\xaf\x27", 5), std::nullopt},
      {std::string("Rar!\x1a\x07\x00", 7), ArchiveKind::Rar},
      {std::string("Rar!\x1a\x07\x01\x00", 8), ArchiveKind::Rar},
      {std::string("Rar!\x1a", 5), std::nullopt},
      {"BZh91AY&SY", std::nullopt},
      {std::string("\xfd" "7zXZ\x00", 6), std::nullopt},
      {std::string("MZ\x90\x00", 4), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(sniff_archive(bytes_of(c.bytes)), c.kind) << testing::PrintToString(c.bytes);
  // A plain tar file has no signature at its start.
  EXPECT_EQ(sniff_archive(bytes_of(test::make_tar({{"a.txt", "a"}}))), std::nullopt);
}

// Backslashes are read as separators, "." and empty components are dropped, and a trailing slash
// is ignored. A colon is refused in the first component, even in "a:b", but kept in later ones.
// Absolute, UNC, "..", NUL-bearing and empty names are refused.
TEST(JoinEntryPath, KeepsNamesInsideTheDestination) {
  const fs::path dest = "/dest";
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"Addon/Addon.toc", "/dest/Addon/Addon.toc"},
      {"Addon\\Addon.toc", "/dest/Addon/Addon.toc"},
      {"./a", "/dest/a"},
      {"a/./b", "/dest/a/b"},
      {"a//b", "/dest/a/b"},
      {"a/", "/dest/a"},
      {"...", "/dest/..."},
      {"..a", "/dest/..a"},
      {"ab:c", "/dest/ab:c"},
      {"x/C:y", "/dest/x/C:y"},
  };
  for (const auto& [name, path] : accepted) {
    auto joined = join_entry_path(dest, name);
    ASSERT_TRUE(joined) << name;
    EXPECT_EQ(*joined, fs::path(path)) << name;
  }
  const std::vector<std::string> refused = {
      "/x", "\\x", "C:x", "c:/x", "a:b", "//server/share/x", "\\\\server\\share\\x", "\\\\?\\C:\\x",
      "../x", "a/../b", "a/..", "..", "..\\evil.dll", std::string("a\0b", 3), std::string("a\0", 2), ""};
  for (const std::string& name : refused) {
    auto joined = join_entry_path(dest, name);
    ASSERT_FALSE(joined) << testing::PrintToString(name);
    EXPECT_EQ(joined.error().kind, ErrorKind::UnsafeEntry);
    EXPECT_EQ(joined.error().text, name);  // as stored, backslashes kept
  }
  EXPECT_EQ(core_error_display(join_entry_path(dest, "..\\evil.dll").error()),
            "archive entry escapes the extraction directory: ..\\evil.dll");
}

// Reads until the Inflater returns 0, which marks the end of the stream. An error is thrown as
// runtime_error carrying the Inflater's message. `chunk` sets the buffer size, so 1 forces one
// byte out per read.
std::string inflate_all(std::span<const std::uint8_t> data, bool deflate64, std::size_t chunk) {
  Inflater inflater(data, deflate64);
  std::string out;
  std::vector<std::uint8_t> buffer(chunk);
  for (;;) {
    auto n = inflater.read(buffer);
    if (!n) throw std::runtime_error(n.error());
    if (*n == 0) return out;
    out.append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
}

// Negative window bits make zlib write a raw stream with no header or trailer, which is what the
// Inflater reads. The memory level is set to 9.
std::string raw_deflate(std::string_view data, int level, int strategy = Z_DEFAULT_STRATEGY) {
  return test::deflated(data, -MAX_WBITS, level, strategy, 9);
}

TEST(Inflater, DecodesWhatZlibEncodes) {
  // Text, random bytes and long repeats, through stored, fixed and dynamic
  // blocks, read in odd chunk sizes. (Deflate64 reads length code 285
  // differently, so zlib's streams are checked in DEFLATE mode only; real
  // Deflate64 data comes from 7-Zip in the zip tests.)
  std::mt19937 random(7);
  std::string mixed;
  for (int i = 0; i < 4000; ++i) mixed += "local frame = CreateFrame(\"Frame\", nil, UIParent) -- " + std::to_string(i) + "\n";
  std::string noise(100000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // The second copy of the noise lies 100000 bytes back, beyond DEFLATE's 32 KiB window, so it
  // must be coded afresh. The 70000 'z' bytes give long runs of maximum-length copies.
  mixed += noise.substr(0, 30000) + std::string(70000, 'z') + noise.substr(0, 30000);
  for (const auto& [level, strategy] :
       std::vector<std::pair<int, int>>{{0, Z_DEFAULT_STRATEGY}, {1, Z_FIXED}, {6, Z_DEFAULT_STRATEGY}, {9, Z_HUFFMAN_ONLY}}) {
    for (const std::string& data : {mixed, noise, std::string()}) {
      const std::string packed = raw_deflate(data, level, strategy);
      for (const std::size_t chunk : {std::size_t{1}, std::size_t{777}, std::size_t{8192}}) {
        // Only the mixed text, which is well over 200000 bytes, skips the slow 1-byte reads.
        if (chunk == 1 && data.size() > 200000) continue;
        const std::string out = inflate_all(bytes_of(packed), false, chunk);
        EXPECT_TRUE(out == data) << "level " << level << ", chunk " << chunk << ": " << out.size() << " bytes of "
                                 << data.size();
      }
    }
  }
}

TEST(Inflater, RefusesBrokenStreams) {
  const std::string packed = raw_deflate(std::string(5000, 'a') + "tail", 6);
  const std::vector<std::string> broken = {
      packed.substr(0, packed.size() / 2),                // truncated
      std::string("\x07", 1),                             // block type 3
      std::string("\x01\x05\x00\x00\x00", 5),            // stored length and complement disagree
      std::string("\x03\x02\x00\x00", 4),                 // a copy from before the first byte
  };
  for (const std::string& data : broken) {
    // Deflate64 mode is on, so each damaged stream must still fail under the wider rules.
    Inflater inflater(bytes_of(data), true);
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::expected<std::size_t, std::string> n;
    // The loop allows up to 10 reads, stopping early at an error or at 0. A stream that ends
    // cleanly leaves `n` holding 0, and the expectation fails.
    for (int i = 0; i < 10; ++i)
      if (n = inflater.read(buffer); !n || *n == 0) break;
    EXPECT_FALSE(n) << testing::PrintToString(data);
  }
}

}  // namespace
}  // namespace tarnwick::core
