#pragma once
// The MPQ format's crypt table, its name hashes and its block decryption.
//
// A name is hashed as the bytes it is given, each normalised first: 'a' to 'z'
// become 'A' to 'Z' (ASCII only) and '/' becomes '\'; every other byte is used
// as it is. Hash type 0 is the hash-table index, types 1 and 2 are the two
// check words stored in a hash-table entry, type 3 is the file key.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::core::mpq {

// 1280 words in five rows of 256: rows 0 to 3 serve the hash types 0 to 3,
// row 4 the decryption.
const std::array<std::uint32_t, 1280>& crypt_table();

enum class HashType : std::uint32_t { Index = 0, NameA = 1, NameB = 2, FileKey = 3 };

// The format's string hash of `name` of the given type.
std::uint32_t hash_string(std::string_view name, HashType type);

// The fingerprint of a file name (or of a table row's content): the name
// hashes of types 1 and 2. Ordered by `hash_a`, then `hash_b`.
struct Print {
  std::uint32_t hash_a = 0;
  std::uint32_t hash_b = 0;
  friend constexpr auto operator<=>(const Print&, const Print&) = default;
};

// The name hashes of types 1 and 2 of `name`. An empty name gives 0x7FED7FED
// for both.
Print hash_mpq_name(std::string_view name);
// The hash-table index hash (type 0).
std::uint32_t hash_index(std::string_view name);
// The file key hash (type 3).
std::uint32_t file_key_hash(std::string_view name);

// Decrypts the whole little-endian 32-bit words of `bytes` in place with the
// format's block decryption; bytes after the last whole word are left alone.
void decrypt_mpq_block(std::span<std::byte> bytes, std::uint32_t key);
void decrypt_mpq_block(std::span<std::uint8_t> bytes, std::uint32_t key);
// The inverse, for writers and tests.
void encrypt_mpq_block(std::span<std::uint8_t> bytes, std::uint32_t key);

// 16 lowercase hexadecimal digits: hash_a, then hash_b, each padded to 8.
std::string format_print(Print print);
// Exactly 16 ASCII hexadecimal digits of either case, else nothing.
std::optional<Print> parse_print(std::string_view text);

}  // namespace tarnwick::core::mpq
