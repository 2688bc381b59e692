#include "toolkit/core/image.h"

#include "toolkit/core/svg.h"

#include <atomic>
#include <functional>
#include <string>

namespace toolkit {

namespace {

// Ids of handles made from bytes or pixels count down from the top, far away
// from the hashed ids of paths in practice.
std::uint64_t next_unique_id() {
  static std::atomic<std::uint64_t> next{~std::uint64_t{0}};
  return next.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace

SvgHandle SvgHandle::from_path(std::filesystem::path path) {
  const std::uint64_t id = std::hash<std::string>{}(path.native()) ^ 0x5356475356475356ull;
  return SvgHandle{id, std::move(path)};
}

SvgHandle SvgHandle::from_memory(Bytes bytes) { return SvgHandle{next_unique_id(), std::move(bytes)}; }

ImageHandle ImageHandle::from_path(std::filesystem::path path) {
  const std::uint64_t id = std::hash<std::string>{}(path.native());
  return ImageHandle{id, Path{std::move(path)}};
}

ImageHandle ImageHandle::from_bytes(Bytes bytes) { return ImageHandle{next_unique_id(), Encoded{std::move(bytes)}}; }

ImageHandle ImageHandle::from_rgba(std::uint32_t width, std::uint32_t height, Bytes pixels) {
  return ImageHandle{next_unique_id(), Rgba{width, height, std::move(pixels)}};
}

}  // namespace toolkit
