/*
 * Derives unpack bounds from an archive's size and meters one unpacking against them. A breach is
 * reported as the error case of the archive's kind.
 */
#include "core/archive/budget.h"

#include <fmt/format.h>

namespace tarnwick::core {

UnpackLimits default_unpack_limits(std::uint64_t archive_size) {
  constexpr std::uint64_t gib = 1024ull * 1024 * 1024;
  // Capping the size keeps 20 * size + 1 GiB within 64 bits. For example, a 10 MiB archive gets
  // 200 MiB + 1 GiB.
  const std::uint64_t cap = (UINT64_MAX - gib) / 20;
  return UnpackLimits{100'000, 20 * std::min(archive_size, cap) + gib};
}

Error UnpackBudget::failure(std::string text) const {
  switch (kind_) {
    case ArchiveKind::Zip: return Error::zip(Cause::of(std::move(text)));
    case ArchiveKind::SevenZip: return Error::seven_zip(Cause::of(std::move(text)));
    case ArchiveKind::Rar: return Error::rar(Cause::of(std::move(text)));
    case ArchiveKind::TarGz: break;
  }
  return Error::io(destination_, std::move(text));
}

std::string UnpackBudget::too_many_entries_text() const {
  return fmt::format("the archive holds more than {} entries", limits_.max_entries);
}

std::string UnpackBudget::too_many_bytes_text() const {
  return fmt::format("the archive unpacks to more than {} bytes", limits_.max_bytes);
}

Result<void> UnpackBudget::take_entry() {
  // The count rises before the comparison, so under the default bound the 100,001st entry fails.
  if (++entries_ > limits_.max_entries) return std::unexpected(failure(too_many_entries_text()));
  return {};
}

Result<void> UnpackBudget::take_bytes(std::uint64_t n) {
  // n is compared with the room left rather than added first, so a huge n cannot wrap. On failure
  // the total is pinned at the bound, so bytes_left reads 0 afterwards.
  if (n > limits_.max_bytes - bytes_) {
    bytes_ = limits_.max_bytes;
    return std::unexpected(failure(too_many_bytes_text()));
  }
  bytes_ += n;
  return {};
}

Result<void> UnpackBudget::check_dictionary(std::uint64_t size) const {
  if (size > bytes_left())
    return std::unexpected(
        failure(fmt::format("a dictionary of {} bytes is larger than the archive may unpack to", size)));
  return {};
}

}  // namespace tarnwick::core
