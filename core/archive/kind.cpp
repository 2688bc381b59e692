#include "core/archive/kind.h"

#include <algorithm>
#include <array>

namespace tarnwick::core {

namespace {

template <std::size_t N>
bool starts_with(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& magic) {
  return bytes.size() >= N && std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

std::optional<ArchiveKind> sniff_archive(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return std::nullopt;
  // A local file header, or the end record with which an empty zip begins.
  if (starts_with(bytes, std::array<std::uint8_t, 4>{0x50, 0x4B, 0x03, 0x04}) ||
      starts_with(bytes, std::array<std::uint8_t, 4>{0x50, 0x4B, 0x05, 0x06}))
    return ArchiveKind::Zip;
  if (starts_with(bytes, std::array<std::uint8_t, 6>{0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C})) return ArchiveKind::SevenZip;
  // "Rar!" 1A 07: shared by the RAR 4 and RAR 5 signatures.
  if (starts_with(bytes, std::array<std::uint8_t, 6>{0x52, 0x61, 0x72, 0x21, 0x1A, 0x07})) return ArchiveKind::Rar;
  if (bytes[0] == 0x1F && bytes[1] == 0x8B) return ArchiveKind::TarGz;
  return std::nullopt;
}

std::string_view archive_kind_name(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::Zip: return "zip";
    case ArchiveKind::SevenZip: return "7z";
    case ArchiveKind::Rar: return "rar";
    case ArchiveKind::TarGz: return "tar.gz";
  }
  return "archive";
}

}  // namespace tarnwick::core
