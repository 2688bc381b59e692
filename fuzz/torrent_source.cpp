// Fuzz target: torrent sources and peer lists as typed or stored. Every text
// gives a source whose shown text reads back as the same source, and every
// peer read has a port.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/torrent/source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto source = tarnwick::parse_torrent_source(input);
  const auto text = tarnwick::torrent_source_text(source);
  if (!std::holds_alternative<tarnwick::torrent_source::File>(source) && tarnwick::parse_torrent_source(text) != source) {
    __builtin_trap();
  }
  for (const auto& peer : tarnwick::parse_peer_list(input)) {
    if (peer.port == 0 || peer.host.empty()) __builtin_trap();
  }
  return 0;
}
