#pragma once
// Raster images as widgets hand them to the renderers: a handle to a file,
// to encoded bytes in memory or to plain RGBA pixels, with the settings it is
// drawn with.
#include <cstdint>
#include <filesystem>
#include <variant>

#include "toolkit/core/bytes.h"

namespace toolkit {

struct ImageHandle {
  // An image file.
  struct Path {
    std::filesystem::path path;
  };
  // Encoded image data (PNG, BMP, ...).
  struct Encoded {
    Bytes bytes;
  };
  // Pixels: four bytes per pixel (red, green, blue, straight alpha), rows from
  // the top, no padding between rows.
  struct Rgba {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes pixels;
  };

  // Names the image in the renderers' caches: the same path gives the same id;
  // every handle made from bytes or pixels gets one of its own.
  std::uint64_t id = 0;
  std::variant<Path, Encoded, Rgba> data;

  static ImageHandle from_path(std::filesystem::path path);
  static ImageHandle from_bytes(Bytes bytes);
  static ImageHandle from_rgba(std::uint32_t width, std::uint32_t height, Bytes pixels);
};

enum class FilterMethod : std::uint8_t { Linear, Nearest };

// A raster image as it is drawn.
struct Image {
  ImageHandle handle;
  FilterMethod filter_method = FilterMethod::Linear;
  float rotation = 0;  // radians, clockwise, about the centre of the bounds
  float opacity = 1;
  bool snap = false;  // align to the pixel grid
};

}  // namespace toolkit
