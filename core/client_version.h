#pragma once
// The version record of a client's Wow.exe.
#include <compare>
#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace tarnwick::core {

struct Version {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t patch = 0;
  std::uint16_t build = 0;
  auto operator<=>(const Version&) const = default;
};

// The only client version the launcher supports: 3.3.5.12340.
inline constexpr Version SUPPORTED_VERSION{3, 3, 5, 12340};

// "3.3.5.12340".
inline std::string version_text(const Version& v) {
  return fmt::format("{}.{}.{}.{}", v.major, v.minor, v.patch, v.build);
}

}  // namespace tarnwick::core
