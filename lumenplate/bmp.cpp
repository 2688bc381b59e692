/*
 * Runs stb_image's BMP decoder over a ByteReader through callbacks that share one Source per call.
 * read_header and decode each seek to offset 0 and start over. decode checks the decoded size
 * against the header read_header gave, since out is sized from it. A read that returns nothing
 * marks the data as truncated, and that is reported ahead of stb's own reason.
 */
#include "lumenplate/bmp.h"

#include <cstring>
#include <memory>

// Our own copy of the decoder, BMP only, with every symbol kept in this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// The caller checks sizes against its own allocation limit first.
#define STBI_MAX_DIMENSIONS (1 << 30)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace lumenplate::bmp {

namespace {

// The decoder reads through these; a read that finds nothing more means the
// decoder wanted bytes past the end of the data.
struct Source {
  ByteReader& reader;
  bool ran_out = false;
  bool at_end = false;
};

int read_cb(void* user, char* data, int size) {
  auto* source = static_cast<Source*>(user);
  if (size <= 0) return 0;
  const std::size_t got = source->reader.read(reinterpret_cast<std::uint8_t*>(data), static_cast<std::size_t>(size));
  // A short read tells eof_cb the data are done; only an empty read counts as running out.
  if (got < static_cast<std::size_t>(size)) source->at_end = true;
  if (got == 0) source->ran_out = true;
  return static_cast<int>(got);
}

void skip_cb(void* user, int n) {
  auto* source = static_cast<Source*>(user);
  // Skips only move forward; on a MemoryReader, a skip past the end just leaves later reads empty.
  if (n > 0) source->reader.seek(source->reader.position() + static_cast<std::uint64_t>(n));
}

int eof_cb(void* user) { return static_cast<Source*>(user)->at_end ? 1 : 0; }

constexpr stbi_io_callbacks callbacks{read_cb, skip_cb, eof_cb};

}  // namespace

bool read_header(ByteReader& reader, Header& header, std::string& reason) {
  Source source{reader};
  if (!reader.seek(0)) {
    reason = "cannot read the header";
    return false;
  }
  int w = 0, h = 0, comp = 0;
  // Sizes of zero or below are refused even when the decoder accepts them.
  if (!stbi_info_from_callbacks(&callbacks, &source, &w, &h, &comp) || w <= 0 || h <= 0) {
    const char* why = stbi_failure_reason();
    reason = source.ran_out ? "the header is truncated" : why ? why : "not a BMP image";
    return false;
  }
  header.width = static_cast<std::uint32_t>(w);
  header.height = static_cast<std::uint32_t>(h);
  return true;
}

bool decode(ByteReader& reader, const Header& header, std::uint8_t* out, std::string& reason) {
  Source source{reader};
  if (!reader.seek(0)) {
    reason = "cannot read the data";
    return false;
  }
  int w = 0, h = 0, comp = 0;
  // Asking for 4 channels gives RGBA whatever the file stores; the deleter frees the pixels on
  // every return.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_callbacks(&callbacks, &source, &w, &h, &comp, 4),
                                                   stbi_image_free);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    reason = why ? why : "damaged BMP data";
    return false;
  }
  // stb_image still returns an image when its reads run dry, so the flag is checked apart from the
  // result.
  if (source.ran_out) {
    reason = "the pixel data are truncated";
    return false;
  }
  if (static_cast<std::uint32_t>(w) != header.width || static_cast<std::uint32_t>(h) != header.height) {
    reason = "the header changed while decoding";
    return false;
  }
  // The size is computed in size_t, because 65536 × 65536 × 4 would wrap in 32 bits.
  std::memcpy(out, pixels.get(), std::size_t{header.width} * header.height * 4);
  return true;
}

}  // namespace lumenplate::bmp
