// Fuzz target: bytes are read as a release manifest. A failure carries its
// text and position; a manifest that reads gives version texts that compare
// without fault, and its platform entry is found or not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/update/release.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto release = read_release(text);
  if (!release) {
    if (release.error().message.empty() || release.error().line == 0) std::abort();
    return 0;
  }
  const bool newer = is_newer_version(release->version, OWN_VERSION);
  if (newer && is_newer_version(OWN_VERSION, release->version)) std::abort();
  if (is_newer_version(release->version, release->version)) std::abort();
  (void)release->binaries.contains(std::string(PLATFORM_KEY));
  return 0;
}
