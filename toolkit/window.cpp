/*
 * Builds a window icon from raw RGBA bytes, copying them only once the byte count matches the
 * stated size.
 */
#include "toolkit/window.h"

#include <fmt/format.h>

namespace toolkit::window {

std::expected<Icon, std::string> Icon::from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                 std::uint32_t height) {
  // The size is widened to 64 bits before multiplying; for example, 16 × 16 pixels need exactly
  // 1024 bytes.
  const std::uint64_t expected = std::uint64_t{width} * height * 4;
  // Zero sides fail even for an empty span, whose size would otherwise match the zero product.
  if (width == 0 || height == 0 || rgba.size() != expected) {
    return std::unexpected(fmt::format("the icon's {} bytes are not {} × {} RGBA pixels", rgba.size(), width, height));
  }
  return Icon{std::vector<std::uint8_t>(rgba.begin(), rgba.end()), width, height};
}

}  // namespace toolkit::window
