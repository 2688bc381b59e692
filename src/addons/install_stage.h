#pragma once
// Where a catalog install stands: its archive arriving, being put in place,
// or being called off.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tarnwick {

struct InstallStage {
  struct Downloading {
    std::string source;  // the catalog source's display name
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;  // the declared length
    friend bool operator==(const Downloading&, const Downloading&) = default;
  };
  // The archive is unpacked and put in place; it can't be called off now.
  struct Installing {
    friend bool operator==(const Installing&, const Installing&) = default;
  };
  // Set by the Addons page while it waits for a called-off download to end.
  struct Cancelling {
    friend bool operator==(const Cancelling&, const Cancelling&) = default;
  };
  using Value = std::variant<Downloading, Installing, Cancelling>;

  Value value;

  InstallStage() = default;
  template <class V>
    requires std::is_constructible_v<Value, V&&>
  InstallStage(V&& v) : value(std::forward<V>(v)) {}
  friend bool operator==(const InstallStage&, const InstallStage&) = default;
};

}  // namespace tarnwick
