#pragma once
// Reading the few things the font database needs straight from the bytes of
// an OpenType/TrueType file or collection: faces, table directories, names,
// style classes and the weight axis.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "quillery/font/face.h"

namespace quillery::sfnt {

using Bytes = std::span<const std::uint8_t>;

// Number of faces: the font count of a collection ("ttcf"), 1 for a single
// font (00 01 00 00, "true" or "OTTO"), 0 for anything else.
std::uint32_t face_count(Bytes file);

// Offset of face `index`'s table directory: 0 for a single font (only index
// 0 is valid), the offset the collection header lists otherwise. The bytes
// there must start a font again; anything else is nothing.
std::optional<std::uint32_t> table_offset(Bytes file, std::uint32_t index);

// The bytes of table `tag` of face `index`, or nothing when absent or out of
// bounds.
std::optional<Bytes> find_table(Bytes file, std::uint32_t index, std::uint32_t tag);

constexpr std::uint32_t tag(const char (&s)[5]) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// Family names (typographic family first, then the legacy family, English
// (United States) first within each), PostScript name, style, weight,
// stretch and the fixed-pitch flag of face `index`. Nothing when the face
// has no table directory.
std::optional<FaceDescription> describe(Bytes file, std::uint32_t index);

// Minimum and maximum of the first `wght` axis of the face's `fvar` table.
std::optional<std::pair<float, float>> weight_axis(Bytes file, std::uint32_t index);

}  // namespace quillery::sfnt
