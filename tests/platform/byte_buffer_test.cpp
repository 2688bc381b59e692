/*
 * Checks that ByteBuffer keeps every appended byte as it grows, leaves its source empty when
 * moved, reuses reserved memory after drop_bytes, and is emptied by clear.
 */
#include "platform/byte_buffer.h"

#include <gtest/gtest.h>

#include <string>

TEST(ByteBuffer, GrowsKeepingItsBytesAndMoves) {
  platform::ByteBuffer buffer;
  EXPECT_EQ(buffer.size(), 0u);
  std::string expected;
  // Pieces that cross several growth steps (2 MiB, 4 MiB, ...).
  for (int i = 0; i < 300; ++i) {
    // Sizes 30,000 to 30,299 bytes add up to 9,044,850 in all.
    const std::string piece(30'000 + i, static_cast<char>('a' + i % 26));
    ASSERT_TRUE(buffer.append(piece.data(), piece.size()));
    expected += piece;
  }
  ASSERT_EQ(buffer.size(), expected.size());
  EXPECT_GE(buffer.capacity(), buffer.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size()), expected);

  platform::ByteBuffer moved = std::move(buffer);
  // The moved-from buffer reads as empty.
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(moved.bytes().size(), expected.size());
  EXPECT_EQ(moved.bytes()[12345], static_cast<std::uint8_t>(expected[12345]));

  platform::ByteBuffer reserved;
  ASSERT_TRUE(reserved.reserve(5'000'000));
  const auto* before = reserved.data();
  ASSERT_TRUE(reserved.append(expected.data(), 5'000'000));
  // Reserving 5,000,000 up front lets an append of exactly that many bytes fit without moving the
  // data.
  EXPECT_EQ(reserved.data(), before);
  // Filled again after its bytes were dropped: the same memory.
  reserved.drop_bytes();
  EXPECT_EQ(reserved.size(), 0u);
  ASSERT_TRUE(reserved.append("xyz", 3));
  EXPECT_EQ(reserved.data(), before);
  EXPECT_EQ(reserved.bytes()[2], static_cast<std::uint8_t>('z'));
  moved.clear();
  EXPECT_EQ(moved.size(), 0u);
}
