#pragma once
// Seekable byte sources for the image decoders and the orientation reader: a
// file read through an 8 KiB buffer, or bytes already in memory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

namespace lumenplate {

class ByteReader {
 public:
  virtual ~ByteReader() = default;

  // Reads up to `n` bytes into `out` and returns how many it read: fewer than
  // asked only at the end of the data or after a read error (see `failed`).
  virtual std::size_t read(std::uint8_t* out, std::size_t n) = 0;
  // Moves to an absolute offset; false when the source can't go there.
  virtual bool seek(std::uint64_t offset) = 0;
  virtual std::uint64_t position() const = 0;
  // Whether a read failed for another reason than the end of the data.
  virtual bool failed() const { return false; }

  // Exactly `n` bytes, or false.
  bool read_exact(std::uint8_t* out, std::size_t n) { return read(out, n) == n; }
};

class FileReader final : public ByteReader {
 public:
  static constexpr std::size_t buffer_size = 8 * 1024;

  // Opens the file for reading; the error says why it could not be opened.
  static std::unique_ptr<FileReader> open(const std::filesystem::path& path, std::error_code& error);
  ~FileReader() override;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  std::size_t read(std::uint8_t* out, std::size_t n) override;
  bool seek(std::uint64_t offset) override;
  std::uint64_t position() const override { return buffer_start_ + buffer_pos_; }
  bool failed() const override { return error_ != 0; }
  // The errno of the failed read, 0 if none failed.
  int error() const { return error_; }

 private:
  explicit FileReader(int fd) : fd_(fd), buffer_(buffer_size) {}
  bool refill();

  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t buffer_start_ = 0;  // file offset of buffer_[0]
  std::size_t buffer_len_ = 0;
  std::size_t buffer_pos_ = 0;
  int error_ = 0;
};

class MemoryReader final : public ByteReader {
 public:
  explicit MemoryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t read(std::uint8_t* out, std::size_t n) override;
  bool seek(std::uint64_t offset) override;
  std::uint64_t position() const override { return pos_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t pos_ = 0;
};

}  // namespace lumenplate
