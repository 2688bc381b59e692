#pragma once
// The text-editor widget's state: a text-engine editor with its buffer, the
// font and bounds the text was laid out for, an undo and redo history of
// recorded changes, a cache of the cursor's shape, the line the last edit
// changed from, and the alignment; with the editing entry point, direct
// cursor placement, text replacement, the update that keeps the layout in
// step with the widget, and the drawing of text, selection and caret.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lumenplate/layer.h"
#include "lumenplate/text/paragraph.h"
#include "quillery/edit/editor.h"
#include "toolkit/core/editor_action.h"
#include "toolkit/core/geometry.h"
#include "toolkit/core/padding.h"
#include "toolkit/core/text.h"

namespace quillery {
class FontSystem;
}

namespace lumenplate {

// A caret at a point, or a selection as a shared, immutable list of
// rectangles (handing it on copies no rectangle).
struct CursorShape {
  std::variant<toolkit::Point, std::shared_ptr<const std::vector<toolkit::Rectangle>>> value;

  const toolkit::Point* caret() const { return std::get_if<toolkit::Point>(&value); }
  const std::vector<toolkit::Rectangle>* selection() const {
    const auto* s = std::get_if<1>(&value);
    return s ? s->get() : nullptr;
  }
};

// The last computed cursor shape, behind its own lock.
class CursorCache {
 public:
  CursorCache() = default;
  // A moved cache starts empty: every change empties it anyway.
  CursorCache(CursorCache&&) noexcept {}
  CursorCache& operator=(CursorCache&&) noexcept {
    clear();
    return *this;
  }

  std::optional<CursorShape> get() const {
    std::lock_guard lock(mutex_);
    return shape_;
  }
  void set(CursorShape shape) const {
    std::lock_guard lock(mutex_);
    shape_ = std::move(shape);
  }
  void clear() const {
    std::lock_guard lock(mutex_);
    shape_.reset();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::optional<CursorShape> shape_;
};

struct Internal {
  std::optional<std::size_t> changed_line;
  quillery::Editor editor;
  toolkit::Font font;
  std::vector<quillery::Change> history;  // oldest first
  std::size_t history_position = 0;       // how many changes of `history` are applied
  CursorCache cursor_cache;
  toolkit::Size bounds;
  std::uint32_t version = 0;  // the shared font system's version the lines were shaped with
  std::uint8_t alignment = 0;
};

// A shared handle to the editor state. Every change takes the state out of
// its allocation and puts it into a new one, so that a layer that filed the
// editor sees the state it was filed with or nothing. An empty handle is a
// programming error that ends the program.
class Editor {
 public:
  Editor() = default;
  explicit Editor(Internal internal) : data_(std::make_shared<Internal>(std::move(internal))) {}

  const Internal& internal() const;
  std::weak_ptr<const Internal> downgrade() const { return data_; }

  // Takes the state out (there must be no other strong handle), empties its
  // cursor cache, runs `f` on it and stores it in a fresh allocation.
  template <typename F>
  void change(F&& f) {
    Internal value = take();
    std::forward<F>(f)(value);
    data_ = std::make_shared<Internal>(std::move(value));
  }

 private:
  Internal take();
  std::shared_ptr<Internal> data_;
};

// An editor over the text (default font, no history, bounds (0, 0)).
Editor new_editor_with_text(std::string_view text);

// Carries out one action of the widget; edits are recorded for undo and
// redo, one history entry for each action that changed the text.
void handle_action(Editor& editor, const toolkit::EditorAction& action);

// Puts the cursor (and the selection's other end) where the widget says.
void place_cursor(Editor& editor, const toolkit::EditorCursor& position);

// Replaces the whole text, keeping the cursor and the selection anchor on
// the new text as near as they were; history and pending change stay.
void replace_text(Editor& editor, std::string_view text);

// The lines joined by their own line endings; nothing after the last line.
std::string editor_text(const Editor& editor);

// The caret or the selection, computed once between changes; none while
// the cursor's line is not laid out.
std::optional<CursorShape> cursor_shape(const Editor& editor);

float font_size(const Editor& editor);

// For the masked mode, where every grapheme cluster shows as one three-byte
// bullet: the byte index in the real line `line` after ⌊offset ÷ 3⌋ clusters.
std::pair<std::size_t, std::size_t> masked_offset_to_index(const Editor& editor, std::size_t line,
                                                           std::size_t offset);

// For the masked mode: every grapheme cluster of `text` as "•". With
// `keep_lines` (the widget wraps) line feeds stay and split the text;
// without, line breaks become bullets too.
std::string bullet_text(std::string_view text, bool keep_lines);

// The area the input method is asked to place its window at: the caret (or
// the selection's first rectangle, (0, 0) when it has none) moved by the
// text origin, 1 wide and a line high. None when the method is inactive or
// the editor has no cursor shape.
std::optional<toolkit::Rectangle> input_method_area(const Editor& editor, bool active, toolkit::Point origin);

// Lays out what the cursor needs and scrolls right by at most 2 units when
// the cursor's x lies past the buffer's width.
void ensure_cursor_visible(Internal& internal, quillery::FontSystem& font_system);

// ---- Keeping the layout in step with the widget ----

// Brings fonts, metrics, wrapping, size and alignment of the editor in
// step with the widget's settings, under the shared font system's write
// lock. Run once per layout; a zero or invalid font size or line height is
// raised to the smallest positive value.
void sync_with_widget(Editor& editor, toolkit::Size bounds, const toolkit::Font& font, float size,
                      toolkit::LineHeight line_height, std::uint8_t wrapping, std::uint8_t alignment);

// The widest visible visual line and the sum of the visible line heights.
toolkit::Size content_size(const Editor& editor);

// ---- Drawing ----

// The widget's focus: when it last changed, the time now, and whether the
// window has the focus. The caret blinks with a period of one second.
struct EditorFocus {
  std::chrono::steady_clock::time_point updated_at;
  std::chrono::steady_clock::time_point now;
  bool is_window_focused = true;
};

// Visible while ⌊milliseconds since the focus changed ÷ 500⌋ is even.
bool caret_visible(const EditorFocus& focus);

struct EditorStyle {
  toolkit::Color text;
  toolkit::Color placeholder;
  toolkit::Color selection;
  toolkit::Color cursor;
};

// Draws the editor inside the widget bounds shrunk by the padding: the
// placeholder when the text is empty, else the text; and, while focused,
// the selection or the blinking caret.
void draw_editor(RendererLayers& layers, const Editor& editor, const Paragraph& placeholder,
                 const toolkit::Rectangle& bounds, const toolkit::Padding& padding, const toolkit::Rectangle& viewport,
                 const EditorStyle& style, const std::optional<EditorFocus>& focus);

}  // namespace lumenplate

// "Internal { font: …, bounds: … }": the debug text in failure messages.
template <>
struct fmt::formatter<lumenplate::Internal> : fmt::formatter<std::string_view> {
  fmt::format_context::iterator format(const lumenplate::Internal& internal, fmt::format_context& ctx) const;
};
