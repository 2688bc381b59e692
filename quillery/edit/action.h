#pragma once
// User-level editor actions: cursor motions, typing, line breaks with
// optional auto-indent, deletion backwards and forwards, indenting and
// unindenting, pointer clicks, double and triple clicks, drags and
// scrolling, carried out on an `Editor`.
#include <cstdint>
#include <variant>

#include "quillery/cursor.h"

namespace quillery {

class Editor;
class FontSystem;

// The alternatives are in the order callers number them (`Action::index()`).
namespace action {
struct Motion {  // move the cursor
  quillery::Motion motion;
  friend constexpr bool operator==(const Motion&, const Motion&) = default;
};
struct Escape {  // drop the selection
  friend constexpr bool operator==(Escape, Escape) { return true; }
};
struct Insert {  // type one character
  char32_t c = 0;
  friend constexpr bool operator==(const Insert&, const Insert&) = default;
};
struct Enter {  // break the line
  friend constexpr bool operator==(Enter, Enter) { return true; }
};
struct Backspace {  // delete backwards
  friend constexpr bool operator==(Backspace, Backspace) { return true; }
};
struct Delete {  // delete forwards
  friend constexpr bool operator==(Delete, Delete) { return true; }
};
struct Indent {  // indent the cursor position or the selected lines
  friend constexpr bool operator==(Indent, Indent) { return true; }
};
struct Unindent {  // unindent the cursor's line or the selected lines
  friend constexpr bool operator==(Unindent, Unindent) { return true; }
};
// Pointer positions in viewport pixels.
struct Click {  // place the cursor
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend constexpr bool operator==(const Click&, const Click&) = default;
};
struct DoubleClick {  // select a word
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend constexpr bool operator==(const DoubleClick&, const DoubleClick&) = default;
};
struct TripleClick {  // select whole lines
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend constexpr bool operator==(const TripleClick&, const TripleClick&) = default;
};
struct Drag {  // extend a selection to the point
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend constexpr bool operator==(const Drag&, const Drag&) = default;
};
struct Scroll {  // scroll vertically
  float pixels = 0.0F;
  friend constexpr bool operator==(const Scroll&, const Scroll&) = default;
};
}  // namespace action

using Action = std::variant<action::Motion, action::Escape, action::Insert, action::Enter, action::Backspace,
                            action::Delete, action::Indent, action::Unindent, action::Click, action::DoubleClick,
                            action::TripleClick, action::Drag, action::Scroll>;

// Carries out one action. When the cursor ends up different (line, index
// or affinity), `cursor_moved` and the buffer's `redraw` are set. Every
// buffer write goes through the editor's copy-on-write access.
void perform_editor_action(Editor& editor, FontSystem& font_system, const Action& action);

}  // namespace quillery
