/*
 * Loads a toolkit image handle as RGBA pixels. For a path or encoded bytes, the format is found
 * from the first 16 bytes; files fall back to their extension. decode then decodes them, but only
 * PNG (through libpng) and BMP have decoders. apply_orientation then turns them upright, using
 * read_orientation on a second reader over the same source. Raw pixels only have their length
 * checked. check_limit keeps every decode within max_decoded_bytes before the pixel buffer is
 * allocated, and each error carries a Kind separating I/O, unsupported, damaged, oversize and
 * short-buffer failures.
 */
#include "lumenplate/image.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <fmt/format.h>
#include <fmt/std.h>
#include <optional>

#include "lumenplate/bmp.h"

namespace lumenplate {

namespace {

std::unexpected<ImageError> fail(ImageError::Kind kind, std::string message) {
  return std::unexpected(ImageError{kind, std::move(message)});
}

// Names the format in the Unsupported error message.
std::string_view format_name(ImageFormat f) {
  switch (f) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Bmp: return "BMP";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Gif: return "GIF";
    case ImageFormat::WebP: return "WebP";
    case ImageFormat::Tiff: return "TIFF";
    case ImageFormat::Ico: return "ICO";
    case ImageFormat::OpenExr: return "OpenEXR";
    case ImageFormat::Farbfeld: return "farbfeld";
    case ImageFormat::Dds: return "DDS";
    case ImageFormat::Hdr: return "Radiance HDR";
    case ImageFormat::Pnm: return "PNM";
    case ImageFormat::Qoi: return "QOI";
    case ImageFormat::Avif: return "AVIF";
    case ImageFormat::Tga: return "TGA";
  }
  return "unknown";
}

// Width × height × bytes per pixel, or nothing when it overflows 64 bits.
std::optional<std::uint64_t> byte_size(std::uint64_t width, std::uint64_t height, std::uint64_t per_pixel) {
  std::uint64_t pixels = 0, bytes = 0;
  // __builtin_mul_overflow returns true when the product overflows, so an overflow in either step
  // gives nothing; for example, 2^32 × 2^32 fails at the first step.
  if (__builtin_mul_overflow(width, height, &pixels) || __builtin_mul_overflow(pixels, per_pixel, &bytes)) {
    return std::nullopt;
  }
  return bytes;
}

// Both the RGBA size and the decoder's native size must stay within 512 MiB. 16384 × 8192 × 4 is
// exactly 2^29 and passes, while one more row fails.
std::expected<void, ImageError> check_limit(std::uint32_t width, std::uint32_t height, std::uint64_t native_bytes) {
  const auto rgba = byte_size(width, height, 4);
  if (!rgba || *rgba > max_decoded_bytes || native_bytes > max_decoded_bytes) {
    return fail(ImageError::Kind::Limits,
                fmt::format("a {}×{} image is larger than the decoder's limit of 512 MiB", width, height));
  }
  return {};
}

// ---- PNG through libpng ----

struct PngRun {
  // PngRun holds everything that must survive libpng's longjmp: the error kind and message set by
  // the callbacks, the output image and the row pointers.
  ByteReader* reader = nullptr;
  // The kind stays Decoding unless the read callback or the limit check sets another.
  ImageError::Kind kind = ImageError::Kind::Decoding;
  std::string message;
  DecodedImage image;
  std::vector<png_bytep> rows;
};

// A short read becomes a libpng error, which does not return. The error is Io only when the reader
// reports a failure; otherwise it counts as truncation.
void png_read_cb(png_structp png, png_bytep out, std::size_t n) {
  auto* run = static_cast<PngRun*>(png_get_io_ptr(png));
  if (run->reader->read(out, n) != n) {
    if (run->reader->failed()) {
      run->kind = ImageError::Kind::Io;
      // png_error does not return, so the truncation error below is reached only when the reader
      // did not fail.
      png_error(png, "the image file could not be read");
    }
    png_error(png, "the image data are truncated");
  }
}

[[noreturn]] void png_error_cb(png_structp png, png_const_charp message) {
  auto* run = static_cast<PngRun*>(png_get_error_ptr(png));
  // Only the first message is kept, so later libpng messages cannot replace it.
  if (run->message.empty()) run->message = message ? message : "damaged PNG data";
  // Jumps back to the setjmp in png_decode_steps, which then returns false.
  png_longjmp(png, 1);
}

void png_warning_cb(png_structp, png_const_charp) {}

// Every local here is trivially destructible: a libpng error jumps back to
// the setjmp below. What outlives the jump lives in `run`.
bool png_decode_steps(png_structp png, png_infop info, PngRun* run) {
  // A nonzero return means a libpng error jumped back here.
  if (setjmp(png_jmpbuf(png))) return false;
  // Our own limit decides below; libpng's default caps a side at one million.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int color_type = png_get_color_type(png, info);
  const int bit_depth = png_get_bit_depth(png, info);
  // Channels × bit depth gives bits per pixel, so this size is in bits. A 100 × 100 one-channel
  // 1-bit image gives 10000 bits, which is 1250 bytes.
  const auto native = byte_size(width, height, std::uint64_t{png_get_channels(png, info)} * bit_depth);
  // Bits to bytes, rounding up.
  const std::uint64_t native_bytes = native ? (*native + 7) / 8 : ~std::uint64_t{0};
  if (auto ok = check_limit(width, height, native_bytes); !ok) {
    run->kind = ok.error().kind;
    run->message = ok.error().message;
    return false;
  }

  // These transformations turn every input into 8-bit RGBA. Palettes and low-depth grey are
  // expanded, tRNS becomes alpha, 16-bit samples are scaled down, grey becomes RGB, and pixels
  // without alpha get an opaque filler byte.
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (has_trns) png_set_tRNS_to_alpha(png);
  if (bit_depth == 16) png_set_scale_16(png);
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // The filler is added only when neither the colour type nor tRNS supplies alpha.
  if (!(color_type & PNG_COLOR_MASK_ALPHA) && !has_trns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image deinterlace interlaced images into full rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Confirms that the transformations gave exactly 4 bytes per pixel before the rows are laid out
  // at that stride.
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) {
    run->message = "unexpected PNG row layout";
    return false;
  }

  run->image.width = width;
  run->image.height = height;
  run->image.pixels.resize(std::size_t{width} * height * 4);
  run->rows.resize(height);
  // The row pointers point into the single pixel buffer, so libpng writes the picture in place,
  // top row first.
  for (png_uint_32 y = 0; y < height; ++y) run->rows[y] = run->image.pixels.data() + std::size_t{y} * width * 4;
  png_read_image(png, run->rows.data());
  return true;
}

std::expected<DecodedImage, ImageError> decode_png(ByteReader& reader) {
  PngRun run;
  run.reader = &reader;
  // &run serves as the error pointer here, and png_set_read_fn below makes it the I/O pointer too.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &run, png_error_cb, png_warning_cb);
  if (!png) return fail(ImageError::Kind::Decoding, "the PNG decoder could not start");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return fail(ImageError::Kind::Decoding, "the PNG decoder could not start");
  }
  png_set_read_fn(png, &run, png_read_cb);
  // The seek rewinds the reader, since load_path has already read its first bytes to find the
  // format.
  const bool ok = reader.seek(0) && png_decode_steps(png, info, &run);
  png_destroy_read_struct(&png, &info, nullptr);
  // A failure that left no message, such as a failed seek, gets the generic text.
  if (!ok) return fail(run.kind, run.message.empty() ? std::string("damaged PNG data") : run.message);
  return std::move(run.image);
}

// ---- BMP through stb_image ----

std::expected<DecodedImage, ImageError> decode_bmp(ByteReader& reader) {
  // After either step fails, the error is Io when the reader reports a failure; otherwise the BMP
  // counts as damaged.
  bmp::Header header;
  std::string reason;
  if (!bmp::read_header(reader, header, reason)) {
    if (reader.failed()) return fail(ImageError::Kind::Io, "the image file could not be read");
    return fail(ImageError::Kind::Decoding, fmt::format("damaged BMP data: {}", reason));
  }
  // A native size of 0 means only the RGBA size is checked for BMP.
  if (auto ok = check_limit(header.width, header.height, 0); !ok) return std::unexpected(ok.error());
  DecodedImage image{header.width, header.height, {}};
  // The buffer is sized only after the limit check, so width × height × 4 stays within 512 MiB.
  image.pixels.resize(std::size_t{header.width} * header.height * 4);
  if (!bmp::decode(reader, header, image.pixels.data(), reason)) {
    if (reader.failed()) return fail(ImageError::Kind::Io, "the image file could not be read");
    return fail(ImageError::Kind::Decoding, fmt::format("damaged BMP data: {}", reason));
  }
  return image;
}

// Only PNG and BMP have decoders; every other known format gives Unsupported.
std::expected<DecodedImage, ImageError> decode(ByteReader& reader, ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return decode_png(reader);
    case ImageFormat::Bmp: return decode_bmp(reader);
    default:
      return fail(ImageError::Kind::Unsupported, fmt::format("the {} image format is not supported", format_name(format)));
  }
}

// Moves the pixel vector into the Bytes the caller receives.
RgbaImage finish(DecodedImage image) {
  return RgbaImage{image.width, image.height, toolkit::Bytes(std::move(image.pixels))};
}

// The buffer may be longer than needed; only too few bytes, or a size that overflows, is an error.
// A 10 × 10 image needs 400 bytes, so 399 fails and 500 passes.
std::expected<RgbaImage, ImageError> check_pixels(std::uint32_t width, std::uint32_t height, toolkit::Bytes pixels) {
  const auto needed = byte_size(width, height, 4);
  if (!needed || *needed > pixels.size()) {
    return fail(ImageError::Kind::Size,
                fmt::format("{} bytes of pixels are too few for a {}×{} image", pixels.size(), width, height));
  }
  return RgbaImage{width, height, std::move(pixels)};
}

std::expected<RgbaImage, ImageError> load_path(const std::filesystem::path& path) {
  std::error_code error;
  auto reader = FileReader::open(path, error);
  if (!reader) return fail(ImageError::Kind::Io, fmt::format("{}: {}", path, error.message()));

  // At most 16 bytes are read, and `got` trims the head for shorter files.
  std::array<std::uint8_t, 16> head{};
  const std::size_t got = reader->read(head.data(), head.size());
  if (reader->failed()) {
    return fail(ImageError::Kind::Io,
                fmt::format("{}: {}", path, std::error_code(reader->error(), std::generic_category()).message()));
  }
  auto format = format_from_magic(std::span(head.data(), got));
  // The extension is consulted only when the first bytes name no format.
  if (!format) format = format_from_extension(file_extension(path));
  if (!format) return fail(ImageError::Kind::Unsupported, fmt::format("the image format of {} is unknown", path));

  auto decoded = decode(*reader, *format);
  if (!decoded) {
    // Replaces the decoder's generic I/O text with the path and the reader's own error message.
    if (decoded.error().kind == ImageError::Kind::Io) {
      decoded.error().message = fmt::format(
          "{}: {}", path, std::error_code(reader->error(), std::generic_category()).message());
    }
    return std::unexpected(std::move(decoded.error()));
  }
  // The decoding reader is released before the file is opened again for its orientation.
  reader.reset();

  // The orientation is read through a second reader; any failure leaves the
  // picture as decoded.
  OrientationOps ops;
  // If the file cannot be reopened or has no readable EXIF, ops stays empty and the picture is
  // left as decoded.
  if (auto second = FileReader::open(path, error)) {
    if (auto read = read_orientation(*second)) ops = *read;
  }
  return finish(apply_orientation(std::move(*decoded), ops));
}

std::expected<RgbaImage, ImageError> load_bytes(const toolkit::Bytes& bytes) {
  // Encoded bytes have no name, so unlike files they get no extension fallback.
  const auto head = bytes.span().first(std::min<std::size_t>(bytes.size(), 16));
  const auto format = format_from_magic(head);
  if (!format) return fail(ImageError::Kind::Unsupported, "the image format of the data is unknown");
  MemoryReader reader(bytes.span());
  auto decoded = decode(reader, *format);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  OrientationOps ops;
  // A separate reader over the same bytes; read_orientation seeks to the start itself.
  MemoryReader second(bytes.span());
  if (auto read = read_orientation(second)) ops = *read;
  return finish(apply_orientation(std::move(*decoded), ops));
}

// True when `magic` occurs at offset `at`. A head too short to hold it never matches.
bool starts_with(std::span<const std::uint8_t> head, std::string_view magic, std::size_t at = 0) {
  return head.size() >= at + magic.size() && std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
}

}  // namespace

std::optional<ImageFormat> format_from_magic(std::span<const std::uint8_t> head) {
  using namespace std::string_view_literals;
  // Trimmed so that a longer head gives the same result as its first 16 bytes.
  head = head.first(std::min<std::size_t>(head.size(), 16));
  // The tests run in order and the first match wins.
  if (starts_with(head, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::Png;
  if (starts_with(head, "\xFF\xD8\xFF"sv)) return ImageFormat::Jpeg;
  if (starts_with(head, "GIF87a"sv) || starts_with(head, "GIF89a"sv)) return ImageFormat::Gif;
  if (starts_with(head, "RIFF"sv) && starts_with(head, "WEBP"sv, 8)) return ImageFormat::WebP;
  if (starts_with(head, "MM\0*"sv) || starts_with(head, "II*\0"sv)) return ImageFormat::Tiff;
  if (starts_with(head, "\0\0\1\0"sv)) return ImageFormat::Ico;
  if (starts_with(head, "\x76\x2f\x31\x01"sv)) return ImageFormat::OpenExr;
  if (starts_with(head, "farbfeld"sv)) return ImageFormat::Farbfeld;
  if (starts_with(head, "DDS "sv)) return ImageFormat::Dds;
  if (starts_with(head, "#?RADIANCE"sv)) return ImageFormat::Hdr;
  if (starts_with(head, "qoif"sv)) return ImageFormat::Qoi;
  if (starts_with(head, "ftypavif"sv, 4)) return ImageFormat::Avif;
  // Any 'P' followed by a digit from 1 to 7 counts as PNM.
  if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7') return ImageFormat::Pnm;
  if (starts_with(head, "BM"sv)) return ImageFormat::Bmp;
  return std::nullopt;
}

std::optional<ImageFormat> format_from_extension(std::string_view extension) {
  std::string ext(extension);
  // Each char is cast to unsigned char before tolower, which needs values in that range, so "JPG"
  // matches "jpg".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "png" || ext == "apng") return ImageFormat::Png;
  if (ext == "bmp") return ImageFormat::Bmp;
  if (ext == "jpg" || ext == "jpeg" || ext == "jfif") return ImageFormat::Jpeg;
  if (ext == "gif") return ImageFormat::Gif;
  if (ext == "webp") return ImageFormat::WebP;
  if (ext == "tif" || ext == "tiff") return ImageFormat::Tiff;
  if (ext == "ico") return ImageFormat::Ico;
  if (ext == "exr") return ImageFormat::OpenExr;
  if (ext == "ff") return ImageFormat::Farbfeld;
  if (ext == "dds") return ImageFormat::Dds;
  if (ext == "hdr") return ImageFormat::Hdr;
  if (ext == "pbm" || ext == "pgm" || ext == "ppm" || ext == "pam" || ext == "pnm") return ImageFormat::Pnm;
  if (ext == "qoi") return ImageFormat::Qoi;
  if (ext == "avif") return ImageFormat::Avif;
  if (ext == "tga") return ImageFormat::Tga;
  return std::nullopt;
}

std::string file_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  // ".." has no extension. A leading dot, as in ".png", also gives none, and "a.tar.gz" gives
  // "gz".
  if (name == "..") return {};
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// Paths and encoded bytes are decoded and oriented. Any other alternative is treated as raw
// pixels, which are only checked for size.
std::expected<RgbaImage, ImageError> load_image(const toolkit::ImageHandle& handle) {
  return std::visit(
      [](const auto& data) -> std::expected<RgbaImage, ImageError> {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, toolkit::ImageHandle::Path>) {
          return load_path(data.path);
        } else if constexpr (std::is_same_v<T, toolkit::ImageHandle::Encoded>) {
          return load_bytes(data.bytes);
        } else {
          return check_pixels(data.width, data.height, data.pixels);
        }
      },
      handle.data);
}

DecodedImage apply_orientation(DecodedImage image, OrientationOps ops) {
  // Pixels move whole: four bytes at a time.
  auto swap_pixels = [&](std::size_t a, std::size_t b) {
    std::swap_ranges(image.pixels.begin() + a * 4, image.pixels.begin() + a * 4 + 4, image.pixels.begin() + b * 4);
  };
  // A turn changes the row stride, so it writes into a new buffer and then swaps width and height.
  auto quarter_turn = [&](bool clockwise) {
    std::vector<std::uint8_t> turned(image.pixels.size());
    const std::size_t w = image.width, h = image.height;
    for (std::size_t y = 0; y < h; ++y) {
      for (std::size_t x = 0; x < w; ++x) {
        // The new picture is h wide and w high.
        const std::size_t nx = clockwise ? h - 1 - y : y;
        const std::size_t ny = clockwise ? x : w - 1 - x;
        std::memcpy(turned.data() + (ny * h + nx) * 4, image.pixels.data() + (y * w + x) * 4, 4);
      }
    }
    image.pixels = std::move(turned);
    std::swap(image.width, image.height);
  };

  if (ops.contains(OrientationOps::rotate_90)) quarter_turn(true);
  if (ops.contains(OrientationOps::rotate_180)) {
    const std::size_t n = std::size_t{image.width} * image.height;
    // A half turn reverses the pixel order. With an odd pixel count the middle pixel stays where
    // it is.
    for (std::size_t i = 0; i < n / 2; ++i) swap_pixels(i, n - 1 - i);
  }
  if (ops.contains(OrientationOps::rotate_270)) quarter_turn(false);
  // These are read after the turns, which may have swapped width and height, so the mirrors work
  // on the upright dimensions.
  const std::size_t w = image.width, h = image.height;
  if (ops.contains(OrientationOps::flip_vertically)) {
    for (std::size_t y = 0; y < h / 2; ++y) {
      // Swaps whole rows, top with bottom; the middle row of an odd height stays.
      std::swap_ranges(image.pixels.begin() + y * w * 4, image.pixels.begin() + (y + 1) * w * 4,
                       image.pixels.begin() + (h - 1 - y) * w * 4);
    }
  }
  if (ops.contains(OrientationOps::flip_horizontally)) {
    for (std::size_t y = 0; y < h; ++y) {
      // Swaps pixels across the vertical centre line of each row.
      for (std::size_t x = 0; x < w / 2; ++x) swap_pixels(y * w + x, y * w + (w - 1 - x));
    }
  }
  return image;
}

}  // namespace lumenplate
