#pragma once
// The EXIF orientation of an image: which turns and mirrors make the decoded
// picture upright.
#include <cstdint>
#include <expected>
#include <string>

#include "lumenplate/byte_reader.h"

namespace lumenplate {

struct OrientationOps {
  std::uint8_t bits = 0;

  static constexpr std::uint8_t flip_horizontally = 0x01;  // mirror left and right
  static constexpr std::uint8_t rotate_180 = 0x02;
  static constexpr std::uint8_t flip_vertically = 0x04;  // mirror top and bottom
  static constexpr std::uint8_t rotate_90 = 0x08;        // a quarter turn clockwise
  static constexpr std::uint8_t rotate_270 = 0x10;       // a quarter turn counter-clockwise

  constexpr bool contains(std::uint8_t op) const { return (bits & op) == op; }
  constexpr bool empty() const { return bits == 0; }
  friend constexpr bool operator==(OrientationOps, OrientationOps) = default;
};

// The operations for an EXIF orientation value; 1 and every value outside
// 2..8 need none.
OrientationOps orientation_ops(std::uint32_t exif_orientation);

struct ExifError {
  std::string message;
};

// Reads the Orientation field (tag 0x112) of the primary image from the EXIF
// block of a PNG file (its eXIf chunk) or of TIFF data. A field of another
// type than BYTE, SHORT or LONG, an empty or missing field and a value above
// 255 give no operations; other containers, damaged or truncated data give an
// error. Reads from the start of the source whatever its position.
std::expected<OrientationOps, ExifError> read_orientation(ByteReader& reader);

}  // namespace lumenplate
