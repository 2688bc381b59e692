#pragma once
// The bounds of one unpacking: how many entries and how many bytes an archive
// may turn into. An archive of n bytes may unpack to at most 20 * n + 1 GiB
// and hold at most 100,000 entries; a decoder whose dictionary would need more
// than the bytes left is refused too.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/archive/kind.h"
#include "core/error.h"

namespace tarnwick::core {

struct UnpackLimits {
  std::uint64_t max_entries = 100'000;
  std::uint64_t max_bytes = 0;
};

UnpackLimits default_unpack_limits(std::uint64_t archive_size);

class UnpackBudget {
 public:
  UnpackBudget(UnpackLimits limits, ArchiveKind kind, std::filesystem::path destination)
      : limits_(limits), kind_(kind), destination_(std::move(destination)) {}

  // Counts one more entry; fails once there are more than allowed.
  Result<void> take_entry();
  // Counts `n` more bytes; fails once the total is over the bound.
  Result<void> take_bytes(std::uint64_t n);
  // Fails when a decoder would need a dictionary larger than the bytes left.
  Result<void> check_dictionary(std::uint64_t size) const;

  std::uint64_t bytes_left() const { return limits_.max_bytes - bytes_; }
  const UnpackLimits& limits() const { return limits_; }

  // The archive's own error case with this text (tar.gz, which has none, gives
  // Io naming the destination).
  Error failure(std::string text) const;
  std::string too_many_entries_text() const;
  std::string too_many_bytes_text() const;

 private:
  UnpackLimits limits_;
  ArchiveKind kind_;
  std::filesystem::path destination_;
  std::uint64_t entries_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace tarnwick::core
