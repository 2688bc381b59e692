#pragma once
// Font bytes shared by reference counting: an owned buffer, bytes that are
// part of the program, or a read-only mapping of a font file.
#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "quillery/mapped_file.h"

namespace quillery {

class FontData {
 public:
  // Bytes that live as long as the program (built into the executable).
  struct Static {
    std::span<const std::uint8_t> data;
    std::span<const std::uint8_t> bytes() const { return data; }
  };

  static std::shared_ptr<const FontData> from_vector(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const FontData>(Holder{std::move(bytes)});
  }
  static std::shared_ptr<const FontData> from_static(std::span<const std::uint8_t> bytes) {
    return std::make_shared<const FontData>(Holder{Static{bytes}});
  }
  static std::shared_ptr<const FontData> from_mapping(MappedFile file) {
    return std::make_shared<const FontData>(Holder{std::move(file)});
  }

  std::span<const std::uint8_t> bytes() const {
    return std::visit(
        [](const auto& h) -> std::span<const std::uint8_t> {
          using T = std::decay_t<decltype(h)>;
          if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
            return {h.data(), h.size()};
          } else {
            return h.bytes();
          }
        },
        holder_);
  }

  using Holder = std::variant<std::vector<std::uint8_t>, Static, MappedFile>;
  explicit FontData(Holder h) : holder_(std::move(h)) {}

 private:
  Holder holder_;
};

using SharedFontData = std::shared_ptr<const FontData>;

}  // namespace quillery
