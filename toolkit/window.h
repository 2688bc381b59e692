#pragma once
// The window: how it opens, what happens to it, and what tasks can ask of it.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/any_message.h"
#include "toolkit/core/geometry.h"
#include "toolkit/mailbox.h"

namespace toolkit::window {

// An icon from raw 8-bit RGBA pixels, rows from the top.
struct Icon {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // Fails when the byte count is not width × height × 4.
  static std::expected<Icon, std::string> from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                    std::uint32_t height);
};

enum class Position : std::uint8_t { Default, Centered };

struct Settings {
  Size size{1024, 768};
  std::optional<Size> min_size;
  std::optional<Size> max_size;
  Position position = Position::Default;
  bool resizable = true;
  bool decorations = true;
  std::optional<Icon> icon;
  // When false, the close button sends CloseRequested to the application and
  // the window stays open until a task closes it.
  bool exit_on_close_request = true;
};

// What happens to the window, as events.
struct Opened {
  Size size;
};
struct Resized {
  Size size;  // logical pixels
};
struct Moved {
  Point position;
};
struct CloseRequested {};
struct Focused {};
struct Unfocused {};
struct RedrawRequested {
  Instant at;
};
struct ScaleFactorChanged {
  float scale_factor = 1;
};

using Event = std::variant<Opened, Resized, Moved, CloseRequested, Focused, Unfocused, RedrawRequested,
                           ScaleFactorChanged>;

// What tasks can ask of the window. Queries answer with a message.
struct Minimize {
  bool minimized = true;
};
struct Close {};
struct Resize {
  Size size;
};
struct FetchSize {
  std::function<AnyMessage(Size)> reply;
};
struct FetchPosition {
  std::function<AnyMessage(std::optional<Point>)> reply;
};
struct FetchScaleFactor {
  std::function<AnyMessage(float)> reply;
};

using Action = std::variant<Minimize, Close, Resize, FetchSize, FetchPosition, FetchScaleFactor>;

}  // namespace toolkit::window
