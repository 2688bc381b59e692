#pragma once
// The system's input method: the text it is composing (preedit), the text
// it commits, and the area a focused input asks it to place its window at.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "toolkit/core/geometry.h"

namespace toolkit::input_method {

// The text being composed, drawn at the caret until it is committed; the
// byte range of its own cursor or selection when the method reports one.
struct Preedit {
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> selection;
};
// Composed text, to be inserted as typed.
struct Commit {
  std::string text;
};

using Event = std::variant<Preedit, Commit>;

// What the focused input asks of the input method: where its caret is (in
// logical window coordinates). Without a request the method is left alone.
struct Request {
  Rectangle area;
  friend bool operator==(const Request&, const Request&) = default;
};

}  // namespace toolkit::input_method
