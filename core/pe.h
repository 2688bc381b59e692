#pragma once
// What the launcher reads and changes in a Windows program's bytes: the
// version record, the resource directory, the icon and the
// Large-Address-Aware bit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client_version.h"

namespace tarnwick::core {

// An icon as an image: rows from the top down, each pixel red, green, blue, alpha.
struct ClientIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const ClientIcon&) const = default;
};

// Where the resource directory lies in the file, and what to subtract from a
// resource's address to get its position in the file.
struct PeResources {
  std::uint64_t directory = 0;
  std::int64_t address_delta = 0;
};

// The first complete VS_FIXEDFILEINFO record found by scanning the raw bytes.
std::optional<Version> find_version_record(std::string_view bytes);

std::optional<PeResources> locate_pe_resources(std::string_view bytes);

// The best icon of the first icon group, when it is a 32-bit bitmap.
std::optional<ClientIcon> read_exe_icon(std::string_view bytes);

// The file position of the COFF header's Characteristics word, when the file
// starts with MZ and holds the PE signature and the whole file header.
std::optional<std::size_t> characteristics_offset(std::string_view bytes);

// IMAGE_FILE_LARGE_ADDRESS_AWARE in the Characteristics word.
inline constexpr std::uint16_t LARGE_ADDRESS_AWARE_BIT = 0x0020;

}  // namespace tarnwick::core
