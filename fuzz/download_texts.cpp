// Fuzz target: the texts a download makes of outside input. A torrent's name
// gives a folder name that is never empty, never longer than 255 bytes and
// holds no reserved or control character; a source written to the log keeps
// no tracker of a magnet link and no query of an address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/download/setup.h"
#include "src/download/source_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string name = tarnwick::torrent_folder_name(input, "fallback");
  if (name.empty() || name.size() > 255) __builtin_trap();
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) __builtin_trap();
  }
  const std::string logged = tarnwick::loggable_source(input);
  if (logged.size() > input.size()) __builtin_trap();
  if (logged.starts_with("magnet:") && (logged.find("&tr=") != std::string::npos || logged.find("?tr=") != std::string::npos)) {
    __builtin_trap();
  }
  if ((logged.starts_with("http://") || logged.starts_with("https://")) && logged.find('?') != std::string::npos) {
    __builtin_trap();
  }
  return 0;
}
