#pragma once
// Writing a patch archive with StormLib for the MPQ benchmarks: bytes that
// compress somewhat, and an archive of named files, each zlib-compressed,
// with a list file. Include after our own headers: StormLib's header defines
// macros named like some of our constants.
#include <StormLib.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace bench_storm {

using Bytes = std::vector<std::uint8_t>;

struct PatchFile {
  std::string name;
  Bytes data;
};

// Bytes that compress somewhat, quickly: runs of a few values with noise.
inline Bytes content(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (std::size_t i = 0; i < size; i += 4) {
    const std::uint32_t word = (rng() % 3 == 0) ? rng() : (rng() & 0x0F0F);
    for (std::size_t k = 0; k < 4 && i + k < size; ++k) out[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
  return out;
}

// Adds the files' sizes to `total`.
inline bool write_archive(const std::filesystem::path& path, const std::vector<PatchFile>& files, std::size_t& total) {
  SFILE_CREATE_MPQ create{};
  create.cbSize = sizeof(create);
  create.dwMpqVersion = MPQ_FORMAT_VERSION_1;
  create.dwFileFlags1 = MPQ_FILE_DEFAULT_INTERNAL;
  create.dwSectorSize = 4096;
  create.dwMaxFileCount = static_cast<DWORD>(files.size() + 16);
  HANDLE h = nullptr;
  if (!SFileCreateArchive2(path.c_str(), &create, &h)) return false;
  for (const auto& file : files) {
    HANDLE f = nullptr;
    total += file.data.size();
    if (!SFileCreateFile(h, file.name.c_str(), 0, static_cast<DWORD>(file.data.size()), 0, MPQ_FILE_COMPRESS, &f) ||
        !SFileWriteFile(f, file.data.data(), static_cast<DWORD>(file.data.size()), MPQ_COMPRESSION_ZLIB) ||
        !SFileFinishFile(f)) {
      SFileCloseArchive(h);
      return false;
    }
  }
  return SFileCloseArchive(h);
}

}  // namespace bench_storm
