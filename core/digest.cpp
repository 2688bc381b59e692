/*
 * Computes SHA-256 and SHA-1 digests through OpenSSL's EVP interface. Sha256 holds its context in
 * a separately allocated State whose destructor frees it, so the class can be moved cheaply. Bytes
 * are fed with update any number of times and finish_hex ends the digest as lower-case hex.
 * sha256_hex and sha1_bytes are one-shot forms of the same work.
 */
#include "core/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tarnwick::core {

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
  // EVP_MD_CTX_free accepts null, so a State whose context was never made is freed without harm.
  ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  if (state_->ctx == nullptr || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1) {
    // state_ is already built when this throws, so its destructor still frees any context.
    throw std::bad_alloc();
  }
}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
  // Empty input is skipped; the digest is the same either way.
  if (!bytes.empty()) EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size());
}

std::string Sha256::finish_hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // For SHA-256, size becomes 32, which gives 64 hex characters.
  EVP_DigestFinal_ex(state_->ctx, digest, &size);
  return lower_hex(std::span<const std::uint8_t>(digest, size));
}

std::string lower_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    // The high nibble comes first: 0xAF gives "af".
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 0x0F]);
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  return h.finish_hex();
}

std::string sha1_bytes(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha1(), nullptr) != 1) throw std::bad_alloc();
  // Returns the raw digest bytes, 20 for SHA-1, not hex.
  return std::string(reinterpret_cast<const char*>(digest), size);
}

}  // namespace tarnwick::core
