#pragma once
// What the image and SVG widgets need to know before anything is drawn:
// the natural size of a picture. Sizes are remembered by handle id, so a
// picture is read once for its size however often the view is rebuilt.
#include <memory>
#include <optional>

#include "toolkit/core/geometry.h"
#include "toolkit/core/image.h"
#include "toolkit/core/svg.h"

namespace toolkit {

// The picture's width and height in pixels, or nothing when it can't be read.
std::optional<Size> image_size(const ImageHandle& handle);

// A parsed SVG document, shared by whoever draws it.
class SvgDocument {
 public:
  ~SvgDocument();
  SvgDocument(const SvgDocument&) = delete;
  SvgDocument& operator=(const SvgDocument&) = delete;

  // Parses the file or bytes of the handle; nothing when they are no SVG.
  static std::shared_ptr<SvgDocument> open(const SvgHandle& handle);

  // The size the document asks for: its width and height, else its view
  // box, else 100 × 100.
  Size intrinsic_size() const { return size_; }

  // Renders the whole document, kept in proportion and centred, into a
  // premultiplied ARGB buffer of width × height words (alpha in the top
  // byte). False when rendering failed.
  bool render(int width, int height, std::uint32_t* pixels) const;

 private:
  explicit SvgDocument(void* handle);
  void* handle_;  // RsvgHandle
  Size size_{100, 100};
};

// The intrinsic size of the SVG, or nothing when it can't be parsed.
std::optional<Size> svg_size(const SvgHandle& handle);

}  // namespace toolkit
