#include "core/mpq/hash.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick::core::mpq {
namespace {

TEST(MpqHash, KnownValuesOfTheFormat) {
  // Keys of the two tables and the hashes of "(listfile)" as every MPQ archive
  // of the game stores them.
  EXPECT_EQ(file_key_hash("(hash table)"), 0xC3AF3770u);
  EXPECT_EQ(file_key_hash("(block table)"), 0xEC83B3A3u);
  EXPECT_EQ(hash_mpq_name("(listfile)"), (Print{0xFD657910u, 0x4E9B98A7u}));
  EXPECT_EQ(hash_mpq_name(""), (Print{0x7FED7FEDu, 0x7FED7FEDu}));
  EXPECT_EQ(crypt_table()[0], 0x55C636E2u);
}

TEST(MpqHash, SlashAndAsciiCaseFoldButOtherBytesDoNot) {
  EXPECT_EQ(hash_mpq_name("world/maps/azeroth.wdt"), hash_mpq_name("WORLD\\MAPS\\AZEROTH.WDT"));
  EXPECT_EQ(hash_index("a/b"), hash_index("A\\B"));
  // Bytes of 0x80 and above are hashed unchanged (no Latin-1 folding).
  EXPECT_NE(hash_mpq_name("\xE9.txt"), hash_mpq_name("\xC9.txt"));
  EXPECT_NE(hash_mpq_name("a.txt "), hash_mpq_name("a.txt"));
}

TEST(MpqHash, EncryptionRoundTripsAndLeavesTrailingBytes) {
  std::vector<std::uint8_t> plain = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  auto bytes = plain;
  encrypt_mpq_block(bytes, 0x12345678);
  EXPECT_NE(bytes, plain);
  EXPECT_EQ(bytes[8], 9);
  EXPECT_EQ(bytes[10], 11);
  decrypt_mpq_block(std::span<std::uint8_t>(bytes), 0x12345678);
  EXPECT_EQ(bytes, plain);
}

TEST(MpqHash, PrintText) {
  EXPECT_EQ(format_print(Print{0x1, 0xABCDEF12}), "00000001abcdef12");
  EXPECT_EQ(parse_print("00000001ABCDEF12"), (Print{0x1, 0xABCDEF12}));
  for (const char* bad : {"", "00000001abcdef1", "00000001abcdef123", "+0000001abcdef12", "0x000001abcdef12",
                          " 0000001abcdef12", "00000001abcdefg2"}) {
    EXPECT_FALSE(parse_print(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace tarnwick::core::mpq
