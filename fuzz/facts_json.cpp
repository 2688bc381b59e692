// Fuzz target: bytes are read as patch facts (a whole document). What reads
// is written back, and the written text must read again to the same facts
// and write to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/mpq/facts_json.h"

using namespace tarnwick::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto facts = mpq::facts_from_json(text);
  if (!facts) {
    if (facts.error().message.empty() || facts.error().line == 0) std::abort();
    return 0;
  }
  const std::string written = mpq::facts_to_json(*facts);
  const auto again = mpq::facts_from_json(written);
  if (!again || !(*again == *facts) || mpq::facts_to_json(*again) != written) std::abort();
  return 0;
}
