// Image loading: fixtures are made at test time by ImageMagick and exiftool;
// odd EXIF blocks and oversized headers are written by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "lumenplate/image.h"
#include "tests/support.h"

namespace lumenplate {
namespace {

using Kind = ImageError::Kind;

// Test-side image: tightly packed RGBA rows in row-major order, 4 bytes per pixel, with no
// padding.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  std::array<std::uint8_t, 4> at(std::uint32_t x, std::uint32_t y) const {
    // Byte offset is (y·width + x)·4, computed in size_t so the product cannot wrap in 32 bits.
    // Nothing is checked, so callers must keep x < width and y < height.
    const auto* p = rgba.data() + (std::size_t{y} * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

// Every pixel tells where it came from.
Picture sample(std::uint32_t w, std::uint32_t h, bool translucent = false) {
  Picture p{w, h, {}};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      p.rgba.push_back(static_cast<std::uint8_t>(10 + x * 30));
      p.rgba.push_back(static_cast<std::uint8_t>(20 + y * 50));
      p.rgba.push_back(static_cast<std::uint8_t>(200 - (x + y) * 9));
      p.rgba.push_back(translucent ? static_cast<std::uint8_t>(255 - x * 20 - y * 3) : 255);
    }
  }
  return p;
}

Picture picture_of(const RgbaImage& image) {
  // Copies exactly width·height·4 bytes, so any bytes past that in the loaded buffer are dropped.
  // The buffer must hold at least that many.
  Picture p{image.width, image.height, {}};
  p.rgba.assign(image.pixels.data(), image.pixels.data() + std::size_t{image.width} * image.height * 4);
  return p;
}

// The picture as a viewer shows it for an EXIF orientation value.
Picture upright(const Picture& in, int orientation) {
  // An independent reference for EXIF orientation. For each output pixel it picks the source
  // pixel, and values 5 to 8 swap width and height. Orientation 1 and any value outside 2 to 8
  // copy the picture unchanged. For example, orientation 8 on a 4 × 2 source gives a 2 × 4 picture
  // whose (0, 0) comes from source (3, 0).
  const std::uint32_t w = in.width, h = in.height;
  const bool turned = orientation >= 5 && orientation <= 8;
  Picture out{turned ? h : w, turned ? w : h, {}};
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x) {
      std::uint32_t sx = x, sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        case 8: sx = w - 1 - y; sy = x; break;
        default: break;
      }
      const auto px = in.at(sx, sy);
      out.rgba.insert(out.rgba.end(), px.begin(), px.end());
    }
  }
  return out;
}

void run(const std::string& command) {
  // Output is discarded, and a nonzero exit status fails the test with the command shown. As with
  // any gtest ASSERT in a void helper, a failure returns only from run, and the caller keeps
  // going.
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// Writes the picture through ImageMagick; `target` is the output with its
// coder prefix ("PNG32:x.png", "BMP3:x.bmp") and `options` go before it.
std::filesystem::path convert(const tests::TempDir& dir, const Picture& p, const std::string& name,
                              const std::string& coder, const std::string& options = "") {
  const auto raw = dir.path / (name + ".rgba");
  // The raw pixels are written to a sibling .rgba file, which ImageMagick reads as width × height
  // 8-bit RGBA. That file stays in the temporary directory.
  tests::spit(raw, std::string_view(reinterpret_cast<const char*>(p.rgba.data()), p.rgba.size()));
  const auto out = dir.path / name;
  run(fmt::format("convert -size {}x{} -depth 8 rgba:{} {} {}:{}", p.width, p.height, raw.string(), options, coder,
                  out.string()));
  return out;
}

std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) {
  const std::string s = tests::slurp(path);
  return {s.begin(), s.end()};
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= data[i];
    // Bitwise reflected CRC-32. 0u - (c & 1u) is all ones when the low bit is set and zero
    // otherwise, so the polynomial is XORed in only for set bits.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Lays out a PNG chunk: big-endian data length, four type letters, the data, then a CRC over type
// and data only. The length field is excluded from the CRC. An empty IEND chunk comes out as 12
// bytes.
std::vector<std::uint8_t> png_chunk(std::string_view type, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> chunk;
  put_be32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), data.begin(), data.end());
  put_be32(chunk, crc32(chunk.data() + 4, chunk.size() - 4));
  return chunk;
}

// A PNG with `chunk` placed right after its header chunk.
std::vector<std::uint8_t> with_chunk(std::vector<std::uint8_t> png, const std::vector<std::uint8_t>& chunk) {
  // Assumes IHDR is the first chunk with its 13 data bytes, as PNG requires. The new chunk
  // therefore lands before any IDAT.
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // signature 8 + IHDR 25
  return png;
}

// A TIFF block whose first directory holds one orientation entry.
std::vector<std::uint8_t> tiff_orientation(bool big_endian, std::uint16_t type, std::uint32_t count,
                                           std::array<std::uint8_t, 4> value, std::uint32_t ifd = 8,
                                           std::uint16_t tag = 0x112) {
  // Layout: 8-byte header (byte-order mark, 42, directory offset), then at byte 8 a count of one,
  // one 12-byte entry, and a zero next-directory offset, ending at byte 26. The `ifd` argument
  // changes only the header's pointer, since the directory is always written at byte 8. `value` is
  // copied raw rather than swapped, so callers give it in the block's own byte order.
  std::vector<std::uint8_t> t;
  auto u16 = [&](std::uint16_t v) {
    if (big_endian) t.insert(t.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    else t.insert(t.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
  };
  auto u32 = [&](std::uint32_t v) {
    if (big_endian) { u16(static_cast<std::uint16_t>(v >> 16)); u16(static_cast<std::uint16_t>(v)); }
    else { u16(static_cast<std::uint16_t>(v)); u16(static_cast<std::uint16_t>(v >> 16)); }
  };
  t.insert(t.end(), big_endian ? std::initializer_list<std::uint8_t>{'M', 'M'} : std::initializer_list<std::uint8_t>{'I', 'I'});
  u16(42);
  u32(ifd);
  u16(1);
  u16(tag);
  u16(type);
  u32(count);
  t.insert(t.end(), value.begin(), value.end());
  u32(0);
  // These bytes read as 7, 6, 8, 9 only when the block is big-endian, which is how the out-of-line
  // case uses them.
  t.insert(t.end(), {0, 7, 0, 6, 0, 8, 0, 9});  // out-of-line values at offset 26
  return t;
}

class ImageTest : public ::testing::Test {
 protected:
  // gtest builds a fresh fixture for each test, so every test gets its own empty directory.
  tests::TempDir dir;
};

TEST_F(ImageTest, PngAndBmpVariantsDecodeToTheirPixels) {
  const Picture opaque = sample(5, 3);
  const Picture translucent = sample(5, 3, true);
  struct Case {
    const char* name;
    const Picture& picture;
    const char* coder;
    const char* options;
  };
  // Equality below needs lossless round trips. The coders without an alpha channel are fed the
  // opaque picture, and PNG64's 16-bit channels must come back as the original 8-bit values. The
  // 15 distinct colours of the 5 × 3 picture fit in PNG8's palette.
  const Case cases[] = {
      {"rgba.png", translucent, "PNG32", ""},
      {"rgb.png", opaque, "PNG24", ""},
      {"deep.png", translucent, "PNG64", ""},
      {"interlaced.png", translucent, "PNG32", "-interlace PNG"},
      {"palette.png", opaque, "PNG8", ""},
      {"rgba.bmp", translucent, "BMP", ""},
      {"rgb.bmp", opaque, "BMP3", ""},
  };
  for (const auto& c : cases) {
    const auto path = convert(dir, c.picture, c.name, c.coder, c.options);
    // Each file is loaded twice, once by path and once from memory, so both handle kinds go
    // through the same decoding.
    auto image = load_image(toolkit::ImageHandle::from_path(path));
    ASSERT_TRUE(image) << c.name << ": " << image.error().message;
    const Picture got = picture_of(*image);
    EXPECT_EQ(got.width, 5u) << c.name;
    EXPECT_EQ(got.height, 3u) << c.name;
    EXPECT_EQ(got.rgba, c.picture.rgba) << c.name;

    // The same bytes in memory give the same pixels.
    auto from_bytes = load_image(toolkit::ImageHandle::from_bytes(toolkit::Bytes(bytes_of(path))));
    ASSERT_TRUE(from_bytes) << c.name;
    EXPECT_EQ(picture_of(*from_bytes).rgba, c.picture.rgba) << c.name;
  }
}

TEST_F(ImageTest, GrayscalePngBecomesRgb) {
  Picture gray = sample(3, 2);
  // Green and blue are set equal to red, so the grayscale files lose nothing. The loader must
  // expand each gray sample back to three equal channels with alpha 255.
  for (std::size_t i = 0; i < gray.rgba.size(); i += 4) gray.rgba[i + 1] = gray.rgba[i + 2] = gray.rgba[i];
  for (const char* coder : {"PNG", "PNG48"}) {
    const auto path = convert(dir, gray, fmt::format("gray-{}.png", coder), coder, "-colorspace Gray");
    auto image = load_image(toolkit::ImageHandle::from_path(path));
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(picture_of(*image).rgba, gray.rgba) << coder;
  }
}

TEST_F(ImageTest, ExifOrientationsTurnThePictureUpright) {
  const Picture source = sample(4, 2);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const auto path = convert(dir, source, fmt::format("o{}.png", orientation), "PNG32");
    // -n writes the orientation as a plain number, and -overwrite_original rewrites the PNG in
    // place. The loader must then rotate or flip by that value.
    run(fmt::format("exiftool -n -q -overwrite_original -Orientation={} {}", orientation, path.string()));
    const Picture expected = upright(source, orientation);

    auto from_file = load_image(toolkit::ImageHandle::from_path(path));
    ASSERT_TRUE(from_file) << orientation;
    const Picture got = picture_of(*from_file);
    EXPECT_EQ(got.width, expected.width) << orientation;
    EXPECT_EQ(got.height, expected.height) << orientation;
    EXPECT_EQ(got.rgba, expected.rgba) << orientation;

    auto from_bytes = load_image(toolkit::ImageHandle::from_bytes(toolkit::Bytes(bytes_of(path))));
    ASSERT_TRUE(from_bytes) << orientation;
    EXPECT_EQ(picture_of(*from_bytes).rgba, expected.rgba) << orientation;
  }
  // The worked case: orientation 6 on 4 × 2 gives 2 × 4, the left column
  // read from the bottom up across the top row.
  const Picture six = upright(source, 6);
  EXPECT_EQ(six.at(0, 0), source.at(0, 1));
  EXPECT_EQ(six.at(1, 0), source.at(0, 0));
}

TEST_F(ImageTest, OrientationFieldTypesAndValues) {
  const auto base = bytes_of(convert(dir, sample(2, 1), "base.png", "PNG32"));
  using O = OrientationOps;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> tiff;
    // A value of 0 means the block reads but asks for no change. nullopt means read_orientation
    // itself fails.
    std::optional<std::uint8_t> ops;  // none: an error
  };
  const Case cases[] = {
      {"SHORT 6", tiff_orientation(false, 3, 1, {6, 0, 0, 0}), O::rotate_90},
      {"SHORT 8 big endian", tiff_orientation(true, 3, 1, {0, 8, 0, 0}), O::rotate_270},
      {"BYTE 3", tiff_orientation(false, 1, 1, {3, 0, 0, 0}), O::rotate_180},
      {"LONG 2", tiff_orientation(false, 4, 1, {2, 0, 0, 0}), O::flip_horizontally},
      {"LONG 262", tiff_orientation(false, 4, 1, {6, 1, 0, 0}), 0},
      {"SHORT 0", tiff_orientation(false, 3, 1, {0, 0, 0, 0}), 0},
      {"SHORT 9", tiff_orientation(false, 3, 1, {9, 0, 0, 0}), 0},
      {"RATIONAL", tiff_orientation(false, 5, 1, {6, 0, 0, 0}), 0},
      {"no values", tiff_orientation(false, 3, 0, {6, 0, 0, 0}), 0},
      {"other tag", tiff_orientation(false, 3, 1, {6, 0, 0, 0}, 8, 0x110), 0},
      {"out of line, first value counts", tiff_orientation(true, 3, 4, {0, 0, 0, 26}), O::rotate_90 | O::flip_vertically},
      {"out of line past the end", tiff_orientation(false, 3, 4, {0xF0, 0xFF, 0xFF, 0x7F}), std::nullopt},
      {"directory past the end", tiff_orientation(false, 3, 1, {6, 0, 0, 0}, 0xFFFFFF00u), std::nullopt},
      {"no byte order", {'X', 'X', 42, 0, 8, 0, 0, 0}, std::nullopt},
      {"truncated", {'I', 'I', 42}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto png = with_chunk(base, png_chunk("eXIf", c.tiff));
    MemoryReader reader(png);
    const auto ops = read_orientation(reader);
    if (c.ops) {
      ASSERT_TRUE(ops) << c.what << ": " << ops.error().message;
      // Each case is wrapped in a 2 × 1 PNG as an eXIf chunk and read through a MemoryReader.
      EXPECT_EQ(ops->bits, *c.ops) << c.what;
    } else {
      EXPECT_FALSE(ops) << c.what;
    }
    // Whatever the block holds, the picture loads.
    auto image = load_image(toolkit::ImageHandle::from_bytes(toolkit::Bytes(png)));
    // A bad or unreadable orientation block must not stop the picture from loading.
    ASSERT_TRUE(image) << c.what << ": " << image.error().message;
    // The product is checked because a rotation may turn 2 × 1 into 1 × 2.
    EXPECT_EQ(image->width * image->height, 2u) << c.what;
  }

  // Bare TIFF data are read as well; a PNG without the chunk and a BMP have
  // no orientation to give.
  const auto tiff = tiff_orientation(false, 3, 1, {8, 0, 0, 0});
  MemoryReader tiff_reader(tiff);
  ASSERT_TRUE(read_orientation(tiff_reader));
  MemoryReader plain(base);
  EXPECT_FALSE(read_orientation(plain));
  const auto bmp = bytes_of(convert(dir, sample(2, 1), "o.bmp", "BMP"));
  MemoryReader bmp_reader(bmp);
  EXPECT_FALSE(read_orientation(bmp_reader));
}

TEST_F(ImageTest, ApplyOrientationTransposesForFive) {
  const Picture source = sample(3, 2);
  DecodedImage image{3, 2, source.rgba};
  // Orientation 5 transposes, so out(x, y) must equal source(y, x). The 2 × 3 size passed here is
  // taken as the expected result shape.
  const Picture out = picture_of(RgbaImage{2, 3, toolkit::Bytes(apply_orientation(image, orientation_ops(5)).pixels)});
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 2; ++x) EXPECT_EQ(out.at(x, y), source.at(y, x));
  }
  // Odd heights keep the middle row, reversed, under a half turn.
  const Picture tall = sample(2, 3);
  // On a 2 × 3 picture, the middle row y = 1 stays at y = 1 with its two pixels swapped.
  const auto half = apply_orientation(DecodedImage{2, 3, tall.rgba}, orientation_ops(3));
  EXPECT_EQ(half.pixels, upright(tall, 3).rgba);
}

TEST_F(ImageTest, FormatComesFromContentThenExtension) {
  const Picture p = sample(2, 2);
  // A PNG named .bmp is a PNG.
  const auto png = convert(dir, p, "really-png.bmp", "PNG32");
  // The content is sniffed first, so the misleading .bmp name is ignored.
  auto image = load_image(toolkit::ImageHandle::from_path(png));
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(picture_of(*image).rgba, p.rgba);

  // Other formats are recognised and refused, whatever the name says.
  for (const auto& [name, coder] : {std::pair{"jpeg.png", "JPEG"}, {"gif.bmp", "GIF"}, {"tiff.png", "TIFF"},
                                    {"webp.png", "WEBP"}}) {
    const auto path = convert(dir, p, name, coder);
    auto refused = load_image(toolkit::ImageHandle::from_path(path));
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().kind, Kind::Unsupported) << name;
    auto from_bytes = load_image(toolkit::ImageHandle::from_bytes(toolkit::Bytes(bytes_of(path))));
    ASSERT_FALSE(from_bytes) << name;
    EXPECT_EQ(from_bytes.error().kind, Kind::Unsupported) << name;
  }

  // Bytes that match no format: the extension decides.
  struct Case {
    const char* name;
    Kind kind;
  };
  // When no format matches, a .png or .bmp name, in either case, leads to a Decoding error. Any
  // other extension, no extension, or a name that is only a leading-dot name leads to Unsupported.
  for (const auto& c : {Case{"junk.png", Kind::Decoding}, Case{"junk.BMP", Kind::Decoding},
                        Case{"junk.tga", Kind::Unsupported}, Case{"junk.txt", Kind::Unsupported},
                        Case{"junk", Kind::Unsupported}, Case{".png", Kind::Unsupported}}) {
    const auto path = dir.path / c.name;
    tests::spit(path, "this is no picture at all");
    auto result = load_image(toolkit::ImageHandle::from_path(path));
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().kind, c.kind) << c.name << ": " << result.error().message;
  }
  auto junk_bytes = load_image(toolkit::ImageHandle::from_bytes(toolkit::Bytes::copy_of(
      std::vector<std::uint8_t>{'j', 'u', 'n', 'k'})));
  ASSERT_FALSE(junk_bytes);
  // Bytes without a path have no extension to fall back on, so they are Unsupported.
  EXPECT_EQ(junk_bytes.error().kind, Kind::Unsupported);

  auto missing = load_image(toolkit::ImageHandle::from_path(dir.path / "missing.png"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Kind::Io);

  // Takes the text after the last dot of the final name, keeping its case. A dot that starts the
  // name does not count, so ".hidden" and ".." give nothing.
  EXPECT_EQ(file_extension("a/b.tar.PNG"), "PNG");
  EXPECT_EQ(file_extension("a/.hidden"), "");
  EXPECT_EQ(file_extension(".."), "");
  EXPECT_EQ(file_extension("noext"), "");
}

TEST_F(ImageTest, OversizedHeadersAreRefusedBeforeDecoding) {
  // A PNG header claiming 60000 × 60000 RGBA pixels (13.4 GiB) and nothing else.
  std::vector<std::uint8_t> ihdr;
  // 60000 × 60000 × 4 bytes is 1.44 × 10^10, about 13.4 GiB. The IHDR fields after the size are
  // bit depth 8 and colour type 6, which is RGBA.
  put_be32(ihdr, 60000);
  put_be32(ihdr, 60000);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const auto chunk = png_chunk("IHDR", ihdr);
  png.insert(png.end(), chunk.begin(), chunk.end());
  // A token IDAT and IEND make the file complete in structure, so the refusal has to come from the
  // header's size alone.
  const auto idat = png_chunk("IDAT", {0x78, 0x9C, 0x03, 0x00});
  const auto iend = png_chunk("IEND", {});
  png.insert(png.end(), idat.begin(), idat.end());
  png.insert(png.end(), iend.begin(), iend.end());
  auto big_png = load_image(toolkit::ImageHandle::from_bytes(toolkit::Bytes(png)));
  ASSERT_FALSE(big_png);
  EXPECT_EQ(big_png.error().kind, Kind::Limits) << big_png.error().message;

  // Just past the limit on one side: 2^27 + 1 pixels wide, one high.
  std::vector<std::uint8_t> wide{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> wide_ihdr;
  // A width of 134217729 at 4 bytes per pixel is just over 512 MiB. This file has no IEND.
  put_be32(wide_ihdr, (1u << 27) + 1);
  put_be32(wide_ihdr, 1);
  wide_ihdr.insert(wide_ihdr.end(), {8, 6, 0, 0, 0});
  const auto wide_chunk = png_chunk("IHDR", wide_ihdr);
  wide.insert(wide.end(), wide_chunk.begin(), wide_chunk.end());
  wide.insert(wide.end(), idat.begin(), idat.end());
  auto wide_png = load_image(toolkit::ImageHandle::from_bytes(toolkit::Bytes(wide)));
  ASSERT_FALSE(wide_png);
  EXPECT_EQ(wide_png.error().kind, Kind::Limits);

  // A BMP header claiming 60000 × 60000 at 32 bits.
  std::vector<std::uint8_t> bmp{'B', 'M'};
  auto le32 = [&](std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) bmp.push_back(static_cast<std::uint8_t>(v >> s));
  };
  // Standard 14-byte file header plus 40-byte info header. Planes 1 and 32 bits per pixel follow
  // the size, then six zero fields. Only 16 bytes of pixel data come after.
  le32(54 + 16);  // file size (a lie)
  le32(0);
  le32(54);   // pixel offset
  le32(40);   // info header size
  le32(60000);
  le32(60000);
  bmp.insert(bmp.end(), {1, 0, 32, 0});
  for (int i = 0; i < 6; ++i) le32(0);
  bmp.resize(bmp.size() + 16);
  const auto bmp_path = dir.path / "big.bmp";
  tests::spit(bmp_path, std::string_view(reinterpret_cast<const char*>(bmp.data()), bmp.size()));
  // This one is loaded by path, so the limit is checked on the file route too.
  auto big_bmp = load_image(toolkit::ImageHandle::from_path(bmp_path));
  ASSERT_FALSE(big_bmp);
  EXPECT_EQ(big_bmp.error().kind, Kind::Limits) << big_bmp.error().message;
}

TEST_F(ImageTest, TruncatedFilesAreRefused) {
  const Picture p = sample(16, 9, true);
  for (const char* name : {"cut.png", "cut.bmp"}) {
    const auto full = bytes_of(convert(dir, p, name, std::string_view(name).ends_with("png") ? "PNG32" : "BMP"));
    // Where the picture data end: for the PNG the end of its last IDAT chunk.
    std::size_t data_end = full.size();
    if (std::string_view(name).ends_with("png")) {
      // Walks the chunks from just after the signature, each one being 12 + len bytes. The loop
      // needs 8 readable bytes for length and type. Cuts inside the trailing IEND are not tried.
      for (std::size_t i = 8; i + 8 <= full.size();) {
        // The first byte is widened before the 24-bit shift. A byte of 128 or more promoted to int
        // would overflow when shifted left 24.
        const std::uint32_t len = std::uint32_t{full[i]} << 24 | full[i + 1] << 16 | full[i + 2] << 8 | full[i + 3];
        if (std::string_view(reinterpret_cast<const char*>(&full[i + 4]), 4) == "IDAT") data_end = i + 12 + len;
        i += 12 + len;
      }
    }
    // Every prefix from the empty file up to the end of the picture data must fail, both from disk
    // and from memory. The part file is overwritten on each pass.
    for (std::size_t cut = 0; cut < data_end; ++cut) {
      const std::vector<std::uint8_t> part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
      const auto path = dir.path / fmt::format("part-{}", name);
      tests::spit(path, std::string_view(reinterpret_cast<const char*>(part.data()), part.size()));
      EXPECT_FALSE(load_image(toolkit::ImageHandle::from_path(path))) << name << " cut at " << cut;
      EXPECT_FALSE(load_image(toolkit::ImageHandle::from_bytes(toolkit::Bytes(part)))) << name << " cut at " << cut;
    }
  }
}

TEST_F(ImageTest, RgbaHandlesAreCheckedAndShared) {
  // A 2 × 2 picture needs 16 bytes. 15 bytes is a Size error, and longer buffers are accepted.
  for (const std::size_t length : {15u, 16u, 20u}) {
    const toolkit::Bytes pixels(std::vector<std::uint8_t>(length, 7));
    auto image = load_image(toolkit::ImageHandle::from_rgba(2, 2, pixels));
    if (length < 16) {
      ASSERT_FALSE(image);
      EXPECT_EQ(image.error().kind, Kind::Size);
    } else {
      ASSERT_TRUE(image);
      // The image keeps the caller's buffer rather than a copy of it.
      EXPECT_TRUE(image->pixels.shares(pixels));
      EXPECT_EQ(image->width, 2u);
    }
  }
  // Dimensions whose byte count overflows are refused, not wrapped round.
  const toolkit::Bytes few(std::vector<std::uint8_t>(64, 0));
  // Each of these would wrap to a small count if computed without checks. 0x80000000² × 4 is 2^64,
  // which is 0 in 64 bits, and 0x40000000 × 4 × 4 is 2^34, which is 0 in 32 bits. With such a
  // count the 64 bytes would look like enough.
  for (const auto& [w, h] : {std::pair{0xFFFFFFFFu, 0xFFFFFFFFu}, {0x80000000u, 0x80000000u}, {0x40000000u, 4u}}) {
    auto image = load_image(toolkit::ImageHandle::from_rgba(w, h, few));
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().kind, Kind::Size);
  }
}

}  // namespace
}  // namespace lumenplate
