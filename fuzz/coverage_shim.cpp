// Edge coverage for libFuzzer from GCC's -fsanitize-coverage=trace-pc: every
// traced block reports here, and the pair (previous block, this block) is
// counted in a table that libFuzzer reads as its 8-bit counters. (libFuzzer's
// own handler of trace-pc only says that it is no longer supported; the
// script weakens that one so that this one is linked.) Built without tracing.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);

namespace {

constexpr std::size_t table_size = 1 << 18;
alignas(64) std::uint8_t counters[table_size];
thread_local std::uintptr_t previous = 0;

__attribute__((constructor)) void register_counters() { __sanitizer_cov_8bit_counters_init(counters, counters + table_size); }

}  // namespace

extern "C" void __sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  const std::uintptr_t here = (pc >> 4) ^ (pc << 8);
  counters[(here ^ previous) & (table_size - 1)]++;
  previous = here >> 1;
}
