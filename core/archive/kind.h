#pragma once
// Telling an archive's kind from its first bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarnwick::core {

enum class ArchiveKind : std::uint8_t { Zip, SevenZip, Rar, TarGz };

// The kind of the archive whose bytes these are, from at most the first six
// bytes; nothing for bytes of no kind we unpack (plain tar, bzip2, xz, spanned
// zip, self-extracting programs ...).
std::optional<ArchiveKind> sniff_archive(std::span<const std::uint8_t> bytes);

std::string_view archive_kind_name(ArchiveKind kind);

}  // namespace tarnwick::core
