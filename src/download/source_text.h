#pragma once
// A torrent source as the log may carry it: an address without its user
// information and query, a magnet link without its trackers (they may hold
// passkeys). What is shown and stored stays as given.
#include <string>
#include <string_view>

namespace tarnwick {

std::string loggable_source(std::string_view source);

}  // namespace tarnwick
