#pragma once
// SHA-256 digests, written as 64 lower-case hexadecimal digits, and SHA-1.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::core {

// A digest fed in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  void update(std::string_view bytes);
  // The digest of everything fed so far; the object is spent afterwards.
  std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string sha256_hex(std::string_view bytes);

// The SHA-1 digest of the bytes, as 20 raw bytes.
std::string sha1_bytes(std::string_view bytes);
// Bytes as lower-case hexadecimal digits, two per byte.
std::string lower_hex(std::span<const std::uint8_t> bytes);

}  // namespace tarnwick::core
