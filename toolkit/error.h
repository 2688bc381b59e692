#pragma once
// Why the toolkit could not start.
#include <cstdint>
#include <string>

namespace toolkit {

struct Error {
  enum class Kind : std::uint8_t { EventLoop, Runtime, Window, Graphics };
  Kind kind = Kind::EventLoop;
  std::string detail;

  std::string text() const;
};

}  // namespace toolkit
