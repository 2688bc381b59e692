#pragma once
// Vector images (SVG) as widgets hand them to the renderers.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

#include "toolkit/core/bytes.h"
#include "toolkit/core/color.h"

namespace toolkit {

struct SvgHandle {
  // The same path gives the same id; every handle made from bytes its own.
  std::uint64_t id = 0;
  std::variant<std::filesystem::path, Bytes> data;

  static SvgHandle from_path(std::filesystem::path path);
  static SvgHandle from_memory(Bytes bytes);
};

struct Svg {
  SvgHandle handle;
  std::optional<Color> color;  // paints every shape in this colour when set
  float rotation = 0;          // radians, clockwise, about the centre of the bounds
  float opacity = 1;
};

}  // namespace toolkit
