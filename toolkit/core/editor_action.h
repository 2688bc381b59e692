#pragma once
// What the text-editor widget asks of its editor: motions, selections,
// edits, pointer clicks and drags, scrolling; and the cursor position it can
// place directly.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "toolkit/core/geometry.h"

namespace toolkit {

enum class EditorMotion : std::uint8_t {
  Left = 0,
  Right = 1,
  Up = 2,
  Down = 3,
  WordLeft = 4,
  WordRight = 5,
  Home = 6,
  End = 7,
  PageUp = 8,
  PageDown = 9,
  DocumentStart = 10,
  DocumentEnd = 11,
};

enum class EditorEditKind : std::uint8_t {
  Insert = 0,             // one character
  Paste = 1,              // a text
  Enter = 2,              // a line break
  Indent = 3,
  Unindent = 4,
  Backspace = 5,          // delete backward
  DeletePreviousWord = 6,
  DeleteToLineStart = 7,
  Delete = 8,             // delete forward
  DeleteNextWord = 9,
  DeleteToLineEnd = 10,
  Undo = 11,
  Redo = 12,
};

struct EditorEdit {
  EditorEditKind kind = EditorEditKind::Insert;
  char32_t character = 0;                   // for Insert
  std::shared_ptr<const std::string> text;  // for Paste

  static EditorEdit insert(char32_t c) { return {EditorEditKind::Insert, c, nullptr}; }
  static EditorEdit paste(std::string text) {
    return {EditorEditKind::Paste, 0, std::make_shared<const std::string>(std::move(text))};
  }
  static EditorEdit of(EditorEditKind kind) { return {kind, 0, nullptr}; }
};

namespace editor_action {
struct Move {
  EditorMotion motion;
};
struct Select {  // extend the selection by a motion
  EditorMotion motion;
};
struct SelectWord {};
struct SelectLine {};
struct SelectAll {};
struct Edit {
  EditorEdit edit;
};
struct Click {
  Point point;
  std::uint8_t kind = 0;  // 0 single, 1 double, 2 triple
};
struct Drag {
  Point point;
};
struct Scroll {
  std::int32_t lines = 0;
};
}  // namespace editor_action

using EditorAction = std::variant<editor_action::Move, editor_action::Select, editor_action::SelectWord,
                                  editor_action::SelectLine, editor_action::SelectAll, editor_action::Edit,
                                  editor_action::Click, editor_action::Drag, editor_action::Scroll>;

// A line and a byte offset in it.
struct EditorPosition {
  std::size_t line = 0;
  std::size_t column = 0;
  friend constexpr bool operator==(const EditorPosition&, const EditorPosition&) = default;
};

// Where to put the cursor, and the other end of a selection if any.
struct EditorCursor {
  EditorPosition position;
  std::optional<EditorPosition> selection;
};

}  // namespace toolkit
