// libFuzzer target for our own readers of 7z and RAR headers, which run
// before libarchive sees an archive: the 7z pre-scan (packed headers
// decoded, within a 64 MiB budget) and the RAR 4 and RAR 5 header walks.
// Built and run by scripts/fuzz-archives.
#include <cstdint>
#include <span>

#include "core/archive/rar.h"
#include "core/archive/seven_zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)tarnwick::core::seven_zip_largest_dictionary(bytes, 64u << 20);
  (void)tarnwick::core::scan_rar_headers(bytes);
  return 0;
}
