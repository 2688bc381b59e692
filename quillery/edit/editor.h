#pragma once
// The text editor: edits the text of one buffer through a cursor, a
// selection anchored at another cursor, and a remembered column for
// vertical moves. Its primitives (`insert_at`, `delete_range`, selection
// handling) keep lines, line endings and attribute spans consistent, and
// every insertion and deletion is recorded into the open `Change`, so a
// change can be replayed forwards or, reversed, backwards (undo and redo).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "quillery/attrs.h"
#include "quillery/buffer.h"
#include "quillery/cursor.h"

namespace quillery {

class FontSystem;

// The selection: none, or anchored at a cursor, by characters, whole lines
// or whole words. The other end is always the editor's cursor.
struct Selection {
  enum class Kind : std::uint8_t { None, Normal, Line, Word };
  Kind kind = Kind::None;
  Cursor anchor;  // not used by `None`

  static constexpr Selection none() { return {}; }
  static constexpr Selection normal(Cursor anchor) { return {Kind::Normal, anchor}; }
  static constexpr Selection line(Cursor anchor) { return {Kind::Line, anchor}; }
  static constexpr Selection word(Cursor anchor) { return {Kind::Word, anchor}; }

  constexpr bool is_none() const { return kind == Kind::None; }
  // Same kind, and for the anchored kinds the same anchor line, index and
  // affinity.
  friend constexpr bool operator==(const Selection& a, const Selection& b) {
    return a.kind == b.kind && (a.kind == Kind::None || a.anchor == b.anchor);
  }
};

// One recorded insertion or deletion.
struct ChangeItem {
  Cursor start;      // where the text begins
  Cursor end;        // where it ends (after insertion, or before deletion)
  std::string text;  // lines joined by their own line-ending characters
  bool insert = false;
  friend bool operator==(const ChangeItem&, const ChangeItem&) = default;
};

// An ordered list of recorded insertions and deletions.
struct Change {
  std::vector<ChangeItem> items;
  friend bool operator==(const Change&, const Change&) = default;
};

// Turns a change into its inverse in place: the item order is reversed and
// insertions and deletions swap. Applying the result undoes the change.
void reverse_change(Change& change);

// How an editor holds its buffer: inside itself (`Owned`), by reference to
// a buffer owned elsewhere (`Borrowed`), or shared with other holders
// (`Shared`). A shared buffer is never written where another handle can see
// it: before every write it moves (when the editor holds the only strong
// handle) or is cloned into a fresh allocation, so weak handles taken
// before the write stop resolving and other strong handles keep the old
// state.
class BufferRef {
 public:
  // Owned.
  BufferRef(Buffer buffer) : v_(std::move(buffer)) {}  // NOLINT(google-explicit-constructor)
  static BufferRef borrowed(Buffer& buffer) { return BufferRef(&buffer); }
  static BufferRef shared(std::shared_ptr<Buffer> buffer);

  bool is_owned() const { return v_.index() == 0; }
  bool is_borrowed() const { return v_.index() == 1; }
  bool is_shared() const { return v_.index() == 2; }

  const Buffer& get() const;
  // Write access; for a shared buffer, the copy-on-write step first.
  Buffer& get_mut();
  // The current allocation of a shared buffer (none for the other forms).
  std::shared_ptr<Buffer> shared_handle() const;

 private:
  explicit BufferRef(Buffer* buffer) : v_(buffer) {}
  explicit BufferRef(std::shared_ptr<Buffer> buffer) : v_(std::move(buffer)) {}
  Buffer& shared_buffer_mut();

  std::variant<Buffer, Buffer*, std::shared_ptr<Buffer>> v_;
};

class Editor {
 public:
  // No selection, the cursor at (0, 0, Before), no remembered column,
  // `cursor_moved` and `auto_indent` false, no change being recorded.
  explicit Editor(BufferRef buffer_ref);

  const Buffer& buffer() const { return buffer_ref_.get(); }
  // Write access through the copy-on-write rule of `BufferRef`.
  Buffer& buffer_mut() { return buffer_ref_.get_mut(); }
  template <typename F>
  decltype(auto) with_buffer_mut(F&& f) {
    return std::forward<F>(f)(buffer_mut());
  }
  const BufferRef& buffer_ref() const { return buffer_ref_; }

  Cursor cursor() const { return cursor_; }
  // Places the cursor, moved onto the text first (its line at most the last
  // line, its index at most that line's length and on a character
  // boundary). A position that differs sets `cursor_moved` and the buffer's
  // `redraw`.
  void set_cursor(Cursor cursor);

  std::optional<std::int32_t> cursor_x_opt() const { return cursor_x_opt_; }
  void set_cursor_x_opt(std::optional<std::int32_t> x) { cursor_x_opt_ = x; }

  const Selection& selection() const { return selection_; }
  // Stores a differing selection (its anchor moved onto the text first) and
  // sets the buffer's `redraw`; an equal one changes nothing.
  void set_selection(Selection selection);

  // Set whenever an action or a string insertion leaves the cursor
  // different; the engine never clears it.
  bool cursor_moved() const { return cursor_moved_; }
  void set_cursor_moved(bool moved) { cursor_moved_ = moved; }

  bool auto_indent() const { return auto_indent_; }
  void set_auto_indent(bool auto_indent) { auto_indent_ = auto_indent; }

  // The selected text, every line break written as "\n"; none without a
  // selection.
  std::optional<std::string> copy_selection() const;
  // Deletes the selected range and moves the cursor to its start; false when
  // there is no selection.
  bool delete_selection();

  // Inserts `text` at `cursor` and returns the position just after it; an
  // empty text returns `cursor` and records nothing. Without an attribute
  // list the text takes the attributes in force just before `cursor`; with
  // one, byte i of `text` takes what the list has at i. A line beyond the
  // buffer appends one line; the index is moved onto the line's text.
  Cursor insert_at(Cursor cursor, std::string_view text, const AttrsList* attrs_list_opt = nullptr);
  // Deletes the selection, inserts `text` at the cursor and moves the
  // cursor behind it.
  void insert_string(std::string_view text, const AttrsList* attrs_list_opt = nullptr);
  // Removes the text between `start` and `end` and records it; the cursor
  // is not moved. Both ends are moved onto the text first and put in order.
  void delete_range(Cursor start, Cursor end);

  // Starts recording when no change is being recorded.
  void start_change();
  // Takes the change being recorded; recording stops.
  std::optional<Change> finish_change();
  const std::optional<Change>& change() const { return change_; }
  // Replays a change: inserts and deletes its items in order, leaving the
  // cursor at the last one. Refused, with a warning, while a non-empty
  // change is being recorded. Positions are moved onto the text first, so a
  // change recorded against another text cannot break the buffer.
  void apply_change(const Change& change);

 private:
  // The actions of `perform_editor_action` move the cursor and selection
  // directly.
  friend class EditorActions;

  Cursor insert_at_unrecorded(Cursor cursor, std::string_view text, const AttrsList* attrs_list_opt);
  std::string delete_range_unrecorded(Cursor start, Cursor end);

  BufferRef buffer_ref_;
  Cursor cursor_;
  std::optional<std::int32_t> cursor_x_opt_;
  Selection selection_;
  bool cursor_moved_ = false;
  bool auto_indent_ = false;
  std::optional<Change> change_;
};

// The start and end of the selected range (both moved onto the text);
// none without a selection.
std::optional<std::pair<Cursor, Cursor>> editor_selection_bounds(const Editor& editor);

}  // namespace quillery
