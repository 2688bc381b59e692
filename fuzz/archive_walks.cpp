// libFuzzer target for the zip and tar.gz walks: any bytes go through
// extract_archive into a fresh folder inside a sandbox folder; afterwards the
// sandbox must hold nothing but that folder. Built and run by scripts/fuzz-archives.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>

#include "core/archive/kind.h"
#include "core/archive/unpack.h"
#include "platform/log.h"

namespace fs = std::filesystem;

namespace {

fs::path sandbox() {
  static const fs::path root = [] {
    const char* base = std::getenv("FUZZ_SANDBOX");
    std::string pattern = (fs::path(base != nullptr ? base : "/tmp") / "tarnwick-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::log::set_filter(platform::log::parse_filter("off"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto kind = tarnwick::core::sniff_archive(bytes);
  // 7z and RAR are libarchive's; the walks of our own are zip and tar.gz.
  if (kind != tarnwick::core::ArchiveKind::Zip && kind != tarnwick::core::ArchiveKind::TarGz) return -1;
  const fs::path root = sandbox();
  const fs::path destination = root / "dest";
  std::error_code ec;
  fs::create_directory(destination, ec);
  (void)tarnwick::core::extract_archive(bytes, destination, tarnwick::core::UnpackLimits{2000, 8u << 20});
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path() != destination) {
      std::fprintf(stderr, "written outside the destination: %s\n", entry.path().c_str());
      std::abort();
    }
  }
  fs::remove_all(destination, ec);
  return 0;
}
