// Mapped memory for large buffers: huge pages where the kernel allows them,
// growth by mremap. A small buffer stays in small pages, so that one that
// only ever holds a few kilobytes doesn't fault in (and zero) 2 MiB.
#include "platform/byte_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {
namespace {

constexpr std::size_t huge_page = 2u << 20;
constexpr std::size_t small_step = 64u << 10;

std::size_t rounded(std::size_t n) {
  const std::size_t step = n < huge_page ? small_step : huge_page;
  return (n + step - 1) / step * step;
}

}  // namespace

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { clear(); }

void ByteBuffer::clear() {
  if (data_) ::munmap(data_, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

bool ByteBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return true;
  const std::size_t want = rounded(capacity);
  void* p = data_ ? ::mremap(data_, capacity_, want, MREMAP_MAYMOVE)
                  : ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  if (want >= huge_page) ::madvise(p, want, MADV_HUGEPAGE);
  data_ = static_cast<std::uint8_t*>(p);
  capacity_ = want;
  return true;
}

bool ByteBuffer::append(const void* bytes, std::size_t count) {
  if (count == 0) return true;
  if (size_ + count > capacity_ && !reserve(std::max(size_ + count, capacity_ * 2))) return false;
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
  return true;
}

}  // namespace platform
