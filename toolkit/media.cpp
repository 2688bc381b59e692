/*
 * Finds a picture's natural size for layout, and wraps librsvg to parse SVG documents and render
 * them into a Cairo buffer. Raster sizes come straight from in-memory RGBA data, or else from
 * decoding the image once. SVG sizes come from opening the document once. Both kinds of result,
 * failures included, are memoized per handle id in process-wide tables that any thread may use.
 */
#include "toolkit/media.h"

#include <librsvg/rsvg.h>

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "lumenplate/image.h"
#include "platform/log.h"

namespace toolkit {

namespace {

// Caches one optional size per handle id; T only keeps the two tables apart. compute runs without
// the lock, so two threads that miss the same id may both compute, and emplace keeps whichever
// value was stored first.
template <typename T>
class SizeMemo {
 public:
  template <typename F>
  std::optional<Size> get(std::uint64_t id, F&& compute) {
    {
      std::lock_guard lock(mutex_);
      if (auto it = sizes_.find(id); it != sizes_.end()) return it->second;
    }
    std::optional<Size> size = compute();
    std::lock_guard lock(mutex_);
    sizes_.emplace(id, size);
    return size;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::optional<Size>> sizes_;
};

SizeMemo<ImageHandle>& image_sizes() {
  static SizeMemo<ImageHandle> memo;
  return memo;
}
SizeMemo<SvgHandle>& svg_sizes() {
  static SizeMemo<SvgHandle> memo;
  return memo;
}

}  // namespace

std::optional<Size> image_size(const ImageHandle& handle) {
  if (const auto* rgba = std::get_if<ImageHandle::Rgba>(&handle.data)) {
    return Size{static_cast<float>(rgba->width), static_cast<float>(rgba->height)};
  }
  // Decoded sizes are cached by id, so a failed load stays failed for that id.
  return image_sizes().get(handle.id, [&]() -> std::optional<Size> {
    auto image = lumenplate::load_image(handle);
    if (!image) return std::nullopt;
    return Size{static_cast<float>(image->width), static_cast<float>(image->height)};
  });
}

SvgDocument::SvgDocument(void* handle) : handle_(handle) {
  auto* h = static_cast<RsvgHandle*>(handle_);
  double w = 0, h_px = 0;
  // Prefers the pixel size librsvg derives from width and height; a failed or zero result falls
  // through to the view box.
  if (rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &h_px) && w > 0 && h_px > 0) {
    size_ = {static_cast<float>(w), static_cast<float>(h_px)};
    return;
  }
  gboolean has_viewbox = FALSE;
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(h, nullptr, nullptr, nullptr, nullptr, &has_viewbox, &viewbox);
  // With neither, size_ keeps its 100 × 100 default.
  if (has_viewbox && viewbox.width > 0 && viewbox.height > 0) {
    size_ = {static_cast<float>(viewbox.width), static_cast<float>(viewbox.height)};
  }
}

SvgDocument::~SvgDocument() { g_object_unref(static_cast<RsvgHandle*>(handle_)); }

std::shared_ptr<SvgDocument> SvgDocument::open(const SvgHandle& handle) {
  GError* error = nullptr;
  RsvgHandle* h = nullptr;
  if (const auto* path = std::get_if<std::filesystem::path>(&handle.data)) {
    h = rsvg_handle_new_from_file(path->c_str(), &error);
  } else {
    const Bytes& bytes = std::get<Bytes>(handle.data);
    h = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
  }
  if (!h) {
    TLOG_WARN("toolkit::svg", "Could not read an SVG image: {}", error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return nullptr;
  }
  // Built with new because the constructor is private, which make_shared can't reach.
  return std::shared_ptr<SvgDocument>(new SvgDocument(h));
}

bool SvgDocument::render(int width, int height, std::uint32_t* pixels) const {
  if (width <= 0 || height <= 0) return false;
  // Rows are packed at 4 bytes per pixel, so width 10 gives a stride of 40 bytes.
  const int stride = width * 4;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                                 CAIRO_FORMAT_ARGB32, width, height, stride);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  // Clears to transparent, so pixels the document leaves unpainted are zero.
  std::memset(pixels, 0, static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  GError* error = nullptr;
  const bool ok = rsvg_handle_render_document(static_cast<RsvgHandle*>(handle_), cr, &viewport, &error);
  if (!ok) {
    TLOG_WARN("toolkit::svg", "Could not render an SVG image: {}", error ? error->message : "unknown error");
    if (error) g_error_free(error);
  }
  cairo_destroy(cr);
  // Flushed before destroying so Cairo's drawing lands in the caller's buffer.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return ok;
}

std::optional<Size> svg_size(const SvgHandle& handle) {
  return svg_sizes().get(handle.id, [&]() -> std::optional<Size> {
    auto doc = SvgDocument::open(handle);
    if (!doc) return std::nullopt;
    return doc->intrinsic_size();
  });
}

}  // namespace toolkit
