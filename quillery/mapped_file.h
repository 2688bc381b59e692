#pragma once
// A read-only memory mapping of a whole regular file.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>

namespace quillery {

class MappedFile {
 public:
  // Maps `path` read-only. Only a regular file is opened: a FIFO, device,
  // socket or folder is refused (std::errc::invalid_argument) before it is
  // opened. An empty file gives an empty mapping.
  static std::expected<MappedFile, std::error_code> open(const std::filesystem::path& path);

  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace quillery
