#pragma once
// The BMP decoder (stb_image built for BMP alone), read through a ByteReader.
#include <cstdint>
#include <string>

#include "lumenplate/byte_reader.h"

namespace lumenplate::bmp {

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Reads the header from the start of the source; false with a reason when
// it is no BMP the decoder takes.
bool read_header(ByteReader& reader, Header& header, std::string& reason);

// Decodes from the start of the source into `out` (width × height × 4 bytes,
// RGBA). False with a reason on damaged or truncated data.
bool decode(ByteReader& reader, const Header& header, std::uint8_t* out, std::string& reason);

}  // namespace lumenplate::bmp
