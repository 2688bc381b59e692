#pragma once
// An immutable byte buffer shared by reference count: handing it on copies a
// pointer, never the bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace toolkit {

class Bytes {
 public:
  Bytes() = default;
  // Takes the vector over without copying its bytes.
  explicit Bytes(std::vector<std::uint8_t> bytes) {
    auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    size_ = owner->size();
    data_ = std::shared_ptr<const std::uint8_t>(owner, owner->data());
  }
  static Bytes copy_of(std::span<const std::uint8_t> bytes) {
    return Bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }

  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const std::uint8_t> span() const { return {data_.get(), size_}; }

  // Whether both refer to the same buffer.
  bool shares(const Bytes& other) const { return data_ == other.data_ && size_ == other.size_; }
  long use_count() const { return data_.use_count(); }

 private:
  std::shared_ptr<const std::uint8_t> data_;
  std::size_t size_ = 0;
};

}  // namespace toolkit
