#pragma once
// Turning image handles into plain RGBA pixels for the renderers: files and
// encoded bytes are decoded (PNG and BMP) and turned upright by their EXIF
// orientation; raw pixels are checked and passed on without a copy.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lumenplate/exif.h"
#include "toolkit/core/bytes.h"
#include "toolkit/core/image.h"

namespace lumenplate {

struct ImageError {
  enum class Kind : std::uint8_t {
    Io,           // the file could not be opened or read
    Unsupported,  // the format is unknown or has no decoder here
    Decoding,     // the data are damaged or truncated
    Limits,       // the decoded picture would exceed the allocation limit
    Size,         // the pixel buffer is shorter than its dimensions need
  };
  Kind kind;
  std::string message;
};

// Straight-alpha RGBA pixels, rows from the top; `pixels` holds at least
// width × height × 4 bytes.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  toolkit::Bytes pixels;
};

// A decoded picture before it is handed out: RGBA, 8 bits a channel, exactly
// width × height × 4 bytes.
struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// The most a decoder may allocate for one picture: 512 MiB.
inline constexpr std::uint64_t max_decoded_bytes = std::uint64_t{1} << 29;

enum class ImageFormat : std::uint8_t {
  Png, Bmp, Jpeg, Gif, WebP, Tiff, Ico, OpenExr, Farbfeld, Dds, Hdr, Pnm, Qoi, Avif, Tga,
};

// The format the first bytes (at most 16 are looked at) announce, if any.
std::optional<ImageFormat> format_from_magic(std::span<const std::uint8_t> head);
// The format a file name extension names ("png", "JPG", ...), if any.
std::optional<ImageFormat> format_from_extension(std::string_view extension);
// The part of the file name after its last dot, when the name is not ".."
// and the dot is not its first character.
std::string file_extension(const std::filesystem::path& path);

std::expected<RgbaImage, ImageError> load_image(const toolkit::ImageHandle& handle);

// Applies the operations in the order quarter turn, half turn, three
// quarter turn, top-bottom mirror, left-right mirror.
DecodedImage apply_orientation(DecodedImage image, OrientationOps ops);

}  // namespace lumenplate
