/*
 * Builds the format's 1280-word crypt table at compile time and uses it for every operation here.
 * Name hashes walk the 256-word row of their hash type, and block encryption and decryption both
 * draw on row 4. Prints, the pair of type 1 and 2 hashes, convert to and from 16 hex digits.
 * Nothing keeps state between calls, so every function is pure apart from writing into the span it
 * is given.
 */
#include "core/mpq/hash.h"

#include <cstring>

namespace tarnwick::core::mpq {
namespace {

// One seed runs through all 1280 words, filled column by column: for each `first`, the words at
// first, first+256, …, first+1024 are set in turn. Each word takes two successive seed steps, the
// first giving the high 16 bits and the second the low 16. Changing the fill order changes every
// value.
constexpr std::array<std::uint32_t, 1280> make_crypt_table() {
  std::array<std::uint32_t, 1280> table{};
  std::uint32_t seed = 0x00100001;
  for (std::uint32_t first = 0; first < 256; ++first) {
    std::uint32_t index = first;
    for (int row = 0; row < 5; ++row) {
      seed = (seed * 125 + 3) % 0x2AAAAB;
      const std::uint32_t high = (seed & 0xFFFF) << 16;
      seed = (seed * 125 + 3) % 0x2AAAAB;
      const std::uint32_t low = seed & 0xFFFF;
      table[index] = high | low;
      index += 256;
    }
  }
  return table;
}

constexpr std::array<std::uint32_t, 1280> CRYPT_TABLE = make_crypt_table();

// Only ASCII letters are folded, and bytes of 0x80 and above pass unchanged. So "a/b.txt" and
// "A\B.TXT" hash alike, while non-ASCII case variants hash apart.
constexpr std::uint8_t normalise(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 'A');
  if (c == '/') return '\\';
  return c;
}

inline std::uint32_t load_le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

inline void store_le32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

const std::array<std::uint32_t, 1280>& crypt_table() { return CRYPT_TABLE; }

// Each normalised byte is 0 to 255, so `row + c` never leaves the row of its type. Both seeds take
// in every byte, so the order of the bytes matters.
std::uint32_t hash_string(std::string_view name, HashType type) {
  const std::uint32_t row = static_cast<std::uint32_t>(type) * 256;
  std::uint32_t seed1 = 0x7FED7FED;
  std::uint32_t seed2 = 0xEEEEEEEE;
  for (char raw : name) {
    const std::uint32_t c = normalise(static_cast<std::uint8_t>(raw));
    seed1 = CRYPT_TABLE[row + c] ^ (seed1 + seed2);
    seed2 = c + seed1 + seed2 + (seed2 << 5) + 3;
  }
  return seed1;
}

Print hash_mpq_name(std::string_view name) {
  return Print{hash_string(name, HashType::NameA), hash_string(name, HashType::NameB)};
}

std::uint32_t hash_index(std::string_view name) { return hash_string(name, HashType::Index); }

std::uint32_t file_key_hash(std::string_view name) { return hash_string(name, HashType::FileKey); }

// `words` drops the trailing remainder, so of 10 bytes only bytes 0 to 7 change. The next seed is
// built from the decrypted word, which is why decryption must run front to back.
void decrypt_mpq_block(std::span<std::uint8_t> bytes, std::uint32_t key) {
  std::uint32_t seed = 0xEEEEEEEE;
  std::uint8_t* p = bytes.data();
  const std::size_t words = bytes.size() / 4;
  for (std::size_t i = 0; i < words; ++i, p += 4) {
    seed += CRYPT_TABLE[0x400 + (key & 0xFF)];
    const std::uint32_t plain = load_le32(p) ^ (key + seed);
    // The key advances only after it has masked the current word.
    key = ((~key << 21) + 0x11111111) | (key >> 11);
    seed = plain + seed + (seed << 5) + 3;
    store_le32(p, plain);
  }
}

void decrypt_mpq_block(std::span<std::byte> bytes, std::uint32_t key) {
  decrypt_mpq_block(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()), key);
}

// The seed is fed the plain word read before masking, which gives the same keystream as
// decryption, so each call undoes the other.
void encrypt_mpq_block(std::span<std::uint8_t> bytes, std::uint32_t key) {
  std::uint32_t seed = 0xEEEEEEEE;
  std::uint8_t* p = bytes.data();
  const std::size_t words = bytes.size() / 4;
  for (std::size_t i = 0; i < words; ++i, p += 4) {
    seed += CRYPT_TABLE[0x400 + (key & 0xFF)];
    const std::uint32_t plain = load_le32(p);
    store_le32(p, plain ^ (key + seed));
    key = ((~key << 21) + 0x11111111) | (key >> 11);
    seed = plain + seed + (seed << 5) + 3;
  }
}

// Nibbles go from least significant up and fill each half right to left. For example, hash_a 0x1A
// gives "0000001a".
std::string format_print(Print print) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 0; i < 8; ++i) {
    out[7 - i] = digits[(print.hash_a >> (4 * i)) & 0xF];
    out[15 - i] = digits[(print.hash_b >> (4 * i)) & 0xF];
  }
  return out;
}

std::optional<Print> parse_print(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  std::uint32_t words[2] = {0, 0};
  for (std::size_t i = 0; i < 16; ++i) {
    const char c = text[i];
    std::uint32_t v;
    if (c >= '0' && c <= '9') v = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = static_cast<std::uint32_t>(c - 'A' + 10);
    else return std::nullopt;
    // Digits 0 to 7 fill hash_a and digits 8 to 15 fill hash_b, most significant first, so this
    // undoes format_print.
    words[i / 8] = (words[i / 8] << 4) | v;
  }
  return Print{words[0], words[1]};
}

}  // namespace tarnwick::core::mpq
