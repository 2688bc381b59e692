#pragma once
// A growable block of bytes for large downloads held in memory: mapped
// memory that the kernel may back with huge pages, grown by remapping
// rather than copying.
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  // Makes room for at least `capacity` bytes; false when the memory can't be had.
  bool reserve(std::size_t capacity);
  // Appends the bytes, growing as needed; false when the memory can't be had.
  bool append(const void* bytes, std::size_t count);
  // Gives the memory back.
  void clear();
  // Drops the bytes but keeps the memory, for a buffer filled again and again.
  void drop_bytes() { size_ = 0; }

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace platform
