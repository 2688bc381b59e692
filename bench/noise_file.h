#pragma once
// Writes a file of bytes that don't compress, the same for the same seed, for
// the benchmarks' generated clients.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

inline void write_noise(const std::filesystem::path& file, std::uint64_t size, std::uint32_t seed) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  std::mt19937_64 random(seed);
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  while (size > 0) {
    for (auto& w : block) w = random();
    const std::uint64_t n = std::min<std::uint64_t>(size, block.size() * 8);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    size -= n;
  }
}
