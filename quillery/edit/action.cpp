/*
 * Carries out one editor action on an `Editor` by dispatching the `Action` variant to an overload
 * of `act` in `EditorActions`, a friend class that reads and writes the editor's cursor, selection
 * and remembered column directly. `perform` first moves the cursor and the selection anchor onto
 * the current text, then runs the action, then sets `cursor_moved` and the buffer's redraw flag
 * when the cursor ended up different. Text changes go through the editor's `insert_string`,
 * `insert_at` and `delete_range`, so they are recorded into any open change. Click-style actions
 * run a shaping pass up to the scroll position before hit-testing.
 */
#include "quillery/edit/action.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "platform/log.h"
#include "quillery/buffer.h"
#include "quillery/edit/editor.h"
#include "quillery/text_position.h"

namespace quillery {

namespace {

constexpr std::string_view kTarget = "quillery::edit::editor";

// A character as a quoted, escaped character literal: '\0', '\t', '\r',
// '\n', '\'', '\\', or '\u{1b}' for other control characters.
std::string debug_char(char32_t c) {
  switch (c) {
    case 0: return "'\\0'";
    case '\t': return "'\\t'";
    case '\r': return "'\\r'";
    case '\n': return "'\\n'";
    case '\'': return "'\\''";
    case '\\': return "'\\\\'";
    default: break;
  }
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    return fmt::format("'\\u{{{:x}}}'", static_cast<std::uint32_t>(c));
  }
  std::string out = "'";
  append_utf8(out, c);
  out += '\'';
  return out;
}

// An index past a removed range [from, to) of its line: an index inside the
// range goes to its start, one after it moves back by the range's length.
std::size_t index_after_removal(std::size_t index, std::size_t from, std::size_t to) {
  // Example with from = 4, to = 6: index 3 stays 3, index 5 becomes 4, index 8 becomes 6.
  if (index <= from) return index;
  return index >= to ? index - (to - from) : from;
}

}  // namespace

class EditorActions {
 public:
  static void perform(Editor& e, FontSystem& fs, const Action& action) {
    // Kept before clamping, so a cursor moved only by the clamp also counts as moved.
    const Cursor before = e.cursor_;
    // Positions that came from outside the engine (a cursor placed before
    // the text changed, a stale anchor) are moved onto the text first.
    e.cursor_ = e.buffer().clamp_cursor(e.cursor_);
    if (!e.selection_.is_none()) e.selection_.anchor = e.buffer().clamp_cursor(e.selection_.anchor);

    // Every action below may index the cursor's line; a buffer emptied
    // through its line list gets only motions, clicks and scrolling.
    const bool needs_line = std::holds_alternative<action::Enter>(action) ||
                            std::holds_alternative<action::Backspace>(action) ||
                            std::holds_alternative<action::Delete>(action) ||
                            std::holds_alternative<action::Indent>(action) ||
                            std::holds_alternative<action::Unindent>(action) ||
                            (std::holds_alternative<action::Insert>(action) &&
                             std::get<action::Insert>(action).c == '\n');
    // Any other action on an empty line list is dropped here.
    if (!needs_line || !e.buffer().lines().empty()) std::visit([&](const auto& a) { act(e, fs, a); }, action);

    if (e.cursor_ != before) {
      e.cursor_moved_ = true;
      e.buffer_mut().set_redraw(true);
    }
  }

 private:
  static void redraw(Editor& e) { e.buffer_mut().set_redraw(true); }

  static void act(Editor& e, FontSystem& fs, const action::Motion& a) {
    // An empty result from the motion leaves both the cursor and the remembered column unchanged.
    if (auto moved = cursor_motion(e.buffer_mut(), fs, e.cursor_, e.cursor_x_opt_, a.motion)) {
      e.cursor_ = moved->cursor;
      e.cursor_x_opt_ = moved->cursor_x_opt;
    }
  }

  static void act(Editor& e, FontSystem&, const action::Escape&) {
    if (e.selection_.is_none()) return;
    e.selection_ = Selection::none();
    redraw(e);
  }

  static void act(Editor& e, FontSystem& fs, const action::Insert& a) {
    const char32_t c = a.c;
    // Values that are not Unicode scalar values (past 0x10FFFF or surrogates) are logged and
    // dropped.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      TLOG_DEBUG(kTarget, "Refusing to insert invalid character {}", debug_char(c));
      return;
    }
    // A typed line break goes through `Enter`, so it gets auto-indent and relayout.
    if (c == '\n') {
      act(e, fs, action::Enter{});
      return;
    }
    const bool control = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    if (control && c != '\t' && c != 0x92) {
      TLOG_DEBUG(kTarget, "Refusing to insert control character {}", debug_char(c));
      return;
    }
    std::string text;
    append_utf8(text, c);
    e.insert_string(text);
  }

  static void act(Editor& e, FontSystem& fs, const action::Enter&) {
    std::string text = "\n";
    if (e.auto_indent_) {
      // The indent copied is the leading white space of the whole line, even when the cursor sits
      // inside it.
      const std::string& line = e.buffer().lines()[e.cursor_.line].text;
      text.append(line, 0, leading_white_space_len(line));
    }
    e.insert_string(text);
    // Laid out again after the insertion, when `cursor_.line` is already the new line.
    e.buffer_mut().line_layout(fs, e.cursor_.line);
  }

  static void act(Editor& e, FontSystem&, const action::Backspace&) {
    // With a selection, Backspace only removes the selected text.
    if (e.delete_selection()) return;
    const Cursor old = e.cursor_;
    Cursor moved = old;
    if (old.index > 0) {
      moved.index = prev_char_boundary(e.buffer().lines()[old.line].text, old.index);
    } else if (old.line > 0) {
      moved.line = old.line - 1;
      moved.index = e.buffer().lines()[moved.line].text.size();
    } else {
      // At (0, 0) there is nothing before the cursor.
      return;
    }
    // The cursor is set first because `delete_range` never moves it.
    e.cursor_ = moved;
    e.delete_range(moved, old);
  }

  static void act(Editor& e, FontSystem&, const action::Delete&) {
    if (e.delete_selection()) return;
    Cursor start = e.cursor_;
    Cursor end = e.cursor_;
    const std::vector<BufferLine>& lines = e.buffer().lines();
    const std::string& text = lines[start.line].text;
    if (start.index < text.size()) {
      // The grapheme cluster that holds the index.
      const std::vector<std::size_t> bounds = grapheme_boundaries(text);
      // The first boundary past the index; the one before it starts the cluster, and the next one
      // (or the line's end) ends it.
      auto it = std::upper_bound(bounds.begin(), bounds.end(), start.index);
      start.index = *(it - 1);
      end.index = it == bounds.end() ? text.size() : *it;
    } else if (start.line + 1 < lines.size()) {
      end.line = start.line + 1;
      end.index = 0;
    }
    if (start == end) return;
    e.cursor_ = start;
    e.delete_range(start, end);
  }

  static void act(Editor& e, FontSystem&, const action::Indent&) {
    const auto bounds = editor_selection_bounds(e);
    const bool selected = bounds.has_value();
    const std::size_t first = selected ? bounds->first.line : e.cursor_.line;
    const std::size_t last = selected ? bounds->second.line : e.cursor_.line;
    // A tab width of 0 is treated as 1 so the modulo below never divides by zero.
    const std::size_t tw = e.buffer().tab_width() > 0 ? e.buffer().tab_width() : 1;
    for (std::size_t l = first; l <= last; ++l) {
      const std::string& text = e.buffer().lines()[l].text;
      std::size_t p = 0;
      std::size_t n = 0;
      if (!selected) {
        // White space directly before the cursor counts; everything before
        // it being white space counts as its byte index.
        p = e.cursor_.index;
        std::size_t i = p;
        while (i > 0) {
          const std::size_t prev = prev_char_boundary(text, i);
          if (!is_white_space(char_at(text, prev).c)) break;
          ++n;
          i = prev;
        }
        // Example with tab width 4: "ab  x" with the cursor at 4 gives n = 2 and 2 spaces
        // inserted; "   x" with the cursor at 3 gives n = p = 3 and 1 space.
        if (i == 0) n = p;
      } else {
        p = leading_white_space_len(text);
        if (p == text.size()) continue;  // empty or only white space: nothing to indent
        for (std::size_t i = 0; i < p; i += char_at(text, i).len) ++n;
      }
      // Always at least 1 and at most tw spaces: n = 6, tw = 4 gives 2.
      const std::size_t required = tw - (n % tw);
      e.insert_at(Cursor(l, p, Affinity::Before), std::string(required, ' '));
      // The cursor keeps its place relative to the text after the inserted spaces; a cursor before
      // p in selection mode first moves to p.
      if (l == e.cursor_.line) e.cursor_.index = std::max(e.cursor_.index, p) + required;
      // The anchor shifts only when it lies at or after the insertion point on this line.
      if (selected && !e.selection_.is_none() && e.selection_.anchor.line == l && e.selection_.anchor.index >= p) {
        e.selection_.anchor.index += required;
      }
      redraw(e);
    }
  }

  static void act(Editor& e, FontSystem&, const action::Unindent&) {
    const auto bounds = editor_selection_bounds(e);
    const bool selected = bounds.has_value();
    const std::size_t first = selected ? bounds->first.line : e.cursor_.line;
    const std::size_t last = selected ? bounds->second.line : e.cursor_.line;
    const std::size_t tw = e.buffer().tab_width() > 0 ? e.buffer().tab_width() : 1;
    // Each line loses the white space after its last tab stop: with tab width 4, six leading
    // spaces lose bytes [4, 6), four lose [0, 4).
    for (std::size_t l = first; l <= last; ++l) {
      const std::string& text = e.buffer().lines()[l].text;
      std::size_t count = 0;
      std::size_t last_indent = 0;
      std::size_t i = 0;
      while (i < text.size()) {
        const CharAt ch = char_at(text, i);
        if (!is_white_space(ch.c)) break;
        // Records the byte where each group of tw white-space characters begins; the last one is
        // where the deletion starts.
        if (count % tw == 0) last_indent = i;
        ++count;
        i += ch.len;
      }
      const std::size_t after_whitespace = i;
      // No leading white space, so nothing is removed from this line.
      if (last_indent == after_whitespace) continue;
      e.delete_range(Cursor(l, last_indent, Affinity::Before), Cursor(l, after_whitespace, Affinity::Before));
      // `delete_range` doesn't move positions, so cursor and anchor are shifted by hand.
      if (l == e.cursor_.line) e.cursor_.index = index_after_removal(e.cursor_.index, last_indent, after_whitespace);
      if (selected && !e.selection_.is_none() && e.selection_.anchor.line == l) {
        e.selection_.anchor.index = index_after_removal(e.selection_.anchor.index, last_indent, after_whitespace);
      }
      redraw(e);
    }
  }

  // Drops the selection, runs a shaping pass and hit-tests the point.
  static std::optional<Cursor> click_hit(Editor& e, FontSystem& fs, std::int32_t x, std::int32_t y) {
    if (!e.selection_.is_none()) {
      e.selection_ = Selection::none();
      redraw(e);
    }
    // Hit-testing needs the lines up to the scroll position shaped.
    e.buffer_mut().shape_until_scroll(fs);
    return hit(e.buffer(), static_cast<float>(x), static_cast<float>(y));
  }

  static void move_to(Editor& e, Cursor c) {
    if (c == e.cursor_) return;
    e.cursor_ = c;
    redraw(e);
  }

  static void act(Editor& e, FontSystem& fs, const action::Click& a) {
    if (auto c = click_hit(e, fs, a.x, a.y)) move_to(e, *c);
  }

  static void act(Editor& e, FontSystem& fs, const action::DoubleClick& a) {
    auto c = click_hit(e, fs, a.x, a.y);
    if (!c) return;
    move_to(e, *c);
    // The anchor is the clicked position; the selection bounds widen it to the surrounding word.
    e.selection_ = Selection::word(e.cursor_);
    redraw(e);
  }

  static void act(Editor& e, FontSystem& fs, const action::TripleClick& a) {
    auto c = click_hit(e, fs, a.x, a.y);
    if (!c) return;
    move_to(e, *c);
    e.selection_ = Selection::line(e.cursor_);
    redraw(e);
  }

  static void act(Editor& e, FontSystem& fs, const action::Drag& a) {
    // The first drag step anchors a normal selection at the cursor; later steps move only the
    // cursor, which is the other end.
    if (e.selection_.is_none()) {
      e.selection_ = Selection::normal(e.cursor_);
      redraw(e);
    }
    e.buffer_mut().shape_until_scroll(fs);
    if (auto c = hit(e.buffer(), static_cast<float>(a.x), static_cast<float>(a.y))) move_to(e, *c);
  }

  static void act(Editor& e, FontSystem&, const action::Scroll& a) {
    quillery::Scroll scroll = e.buffer().scroll();
    scroll.vertical += a.pixels;
    // Only a real change is a write (and, for a shared buffer, a copy).
    const quillery::Scroll& now = e.buffer().scroll();
    if (scroll.line == now.line && scroll.vertical == now.vertical && scroll.horizontal == now.horizontal) return;
    // Only the vertical offset changes; the line and horizontal offset are kept.
    e.buffer_mut().set_scroll(scroll);
  }
};

void perform_editor_action(Editor& editor, FontSystem& font_system, const Action& action) {
  EditorActions::perform(editor, font_system, action);
}

}  // namespace quillery
