/*
 * Implements the editor's buffer holding, cursor and selection setters, selection bounds and
 * copying, and the text primitives that insertions, deletions and change replay are built on. Each
 * public edit (`insert_at`, `delete_range`) normalises its positions, calls an unrecorded worker
 * that rewrites the line list, and appends a `ChangeItem` to `change_` when a change is open.
 * `apply_change` replays items through the unrecorded workers, so a replay is never recorded into
 * itself. Every write goes through `buffer_mut`, which for a shared buffer moves or clones it into
 * a new allocation first.
 */
#include "quillery/edit/editor.h"

#include <algorithm>
#include <iterator>

#include "platform/log.h"
#include "quillery/text_position.h"

namespace quillery {

namespace {

constexpr std::string_view kTarget = "quillery::edit::editor";

// Both ends moved onto the buffer's text, in order.
std::pair<Cursor, Cursor> ordered_on_text(const Buffer& buffer, Cursor a, Cursor b) {
  a = buffer.clamp_cursor(a);
  b = buffer.clamp_cursor(b);
  // Order is by line, then index; equal positions stay as given.
  if (b < a) std::swap(a, b);
  return {a, b};
}

// The part of `list` over [start, end) of the inserted text, shifted to 0.
AttrsList slice_attrs(const AttrsList& list, std::size_t start, std::size_t end) {
  // The list is split at `start` keeping the tail, which is then cut at `end - start`, leaving
  // only the span of that piece.
  AttrsList copy = list;
  AttrsList tail = copy.split_off(start);
  tail.split_off(end - start);
  return tail;
}

}  // namespace

void reverse_change(Change& change) {
  // Example: [insert "a" at P, delete "b" at Q] becomes [insert "b" at Q, delete "a" at P].
  std::reverse(change.items.begin(), change.items.end());
  for (ChangeItem& item : change.items) item.insert = !item.insert;
}

// ---------------------------------------------------------------------------
// BufferRef

BufferRef BufferRef::shared(std::shared_ptr<Buffer> buffer) { return BufferRef(std::move(buffer)); }

const Buffer& BufferRef::get() const {
  // Alternative 0 is the owned buffer, 1 the borrowed pointer, 2 the shared handle.
  switch (v_.index()) {
    case 0: return std::get<0>(v_);
    case 1: return *std::get<1>(v_);
    default: return *std::get<2>(v_);
  }
}

Buffer& BufferRef::get_mut() {
  switch (v_.index()) {
    case 0: return std::get<0>(v_);
    case 1: return *std::get<1>(v_);
    default: return shared_buffer_mut();
  }
}

Buffer& BufferRef::shared_buffer_mut() {
  std::shared_ptr<Buffer>& handle = std::get<2>(v_);
  // Weak handles can't be counted, so the buffer always leaves its
  // allocation: moved when this is the only strong handle, cloned otherwise.
  if (handle.use_count() == 1) {
    // Every write access through a shared handle makes a new allocation, even for the sole owner,
    // so `shared_handle` differs afterwards.
    handle = std::make_shared<Buffer>(std::move(*handle));
  } else {
    handle = std::make_shared<Buffer>(*handle);
  }
  return *handle;
}

std::shared_ptr<Buffer> BufferRef::shared_handle() const {
  if (v_.index() != 2) return nullptr;
  return std::get<2>(v_);
}

// ---------------------------------------------------------------------------
// Editor

Editor::Editor(BufferRef buffer_ref) : buffer_ref_(std::move(buffer_ref)) {}

void Editor::set_cursor(Cursor cursor) {
  // Compared after clamping, so an off-text position that clamps onto the current cursor changes
  // nothing.
  cursor = buffer().clamp_cursor(cursor);
  if (cursor == cursor_) return;
  cursor_ = cursor;
  cursor_moved_ = true;
  buffer_mut().set_redraw(true);
}

void Editor::set_selection(Selection selection) {
  // A `None` selection's anchor is ignored by equality, so it isn't clamped.
  if (!selection.is_none()) selection.anchor = buffer().clamp_cursor(selection.anchor);
  if (selection == selection_) return;
  selection_ = selection;
  buffer_mut().set_redraw(true);
}

std::optional<std::pair<Cursor, Cursor>> editor_selection_bounds(const Editor& editor) {
  const Selection& selection = editor.selection();
  if (selection.is_none()) return std::nullopt;
  const Buffer& buffer = editor.buffer();
  // A selection over an empty line list yields an empty range at the default cursor, not "no
  // selection".
  if (buffer.lines().empty()) return std::pair{Cursor{}, Cursor{}};
  const Cursor cursor = buffer.clamp_cursor(editor.cursor());
  const Cursor anchor = buffer.clamp_cursor(selection.anchor);
  // Ordered by line and index; on a tie the cursor comes first.
  auto ordered = [&] { return anchor < cursor ? std::pair{anchor, cursor} : std::pair{cursor, anchor}; };
  switch (selection.kind) {
    case Selection::Kind::Normal: return ordered();
    case Selection::Kind::Line: {
      const std::size_t first = std::min(cursor.line, anchor.line);
      const std::size_t last = std::max(cursor.line, anchor.line);
      // Line selections run from the start of the first line to the end of the last one, whatever
      // the indexes.
      return std::pair{Cursor(first, 0, Affinity::Before),
                       Cursor(last, buffer.lines()[last].text.size(), Affinity::Before)};
    }
    case Selection::Kind::Word: {
      auto [start, end] = ordered();
      // Word selections widen the outer ends to the word start and word end around them.
      start.index = previous_word_start(buffer.lines()[start.line].text, start.index);
      end.index = next_word_end(buffer.lines()[end.line].text, end.index);
      return std::pair{start, end};
    }
    case Selection::Kind::None: break;
  }
  return std::nullopt;
}

std::optional<std::string> Editor::copy_selection() const {
  const auto bounds = editor_selection_bounds(*this);
  if (!bounds) return std::nullopt;
  const auto [start, end] = *bounds;
  const std::vector<BufferLine>& lines = buffer().lines();
  if (lines.empty()) return std::string();
  if (start.line == end.line) {
    // On one line the range is a plain substring of bytes [start.index, end.index).
    return lines[start.line].text.substr(start.index, end.index - start.index);
  }
  std::string out = lines[start.line].text.substr(start.index);
  // Line breaks are written as "\n" whatever each line's own ending is.
  out += '\n';
  for (std::size_t i = start.line + 1; i < end.line; ++i) {
    out += lines[i].text;
    out += '\n';
  }
  out.append(lines[end.line].text, 0, end.index);
  return out;
}

bool Editor::delete_selection() {
  const auto bounds = editor_selection_bounds(*this);
  if (!bounds) return false;
  // The cursor goes to the start before deleting, since `delete_range` leaves it alone.
  cursor_ = bounds->first;
  selection_ = Selection::none();
  delete_range(bounds->first, bounds->second);
  return true;
}

Cursor Editor::insert_at_unrecorded(Cursor cursor, std::string_view text, const AttrsList* attrs_list_opt) {
  std::string sanitized;
  // Invalid UTF-8 is replaced before use, so lines hold only valid text.
  if (!is_valid_utf8(text)) {
    sanitized = sanitize_utf8(text);
    text = sanitized;
  }
  std::vector<BufferLine>& lines = buffer_mut().lines_mut();

  // A line beyond the buffer appends lines; at most one, whatever the index
  // asked for.
  cursor.line = std::min(cursor.line, lines.size());
  // After the clamp this runs at most once, adding one empty line at the end.
  while (cursor.line >= lines.size()) {
    LineEnding ending = LineEnding::None;
    AttrsList list(Attrs{});
    if (attrs_list_opt) {
      list = AttrsList(attrs_list_opt->defaults());
    } else if (!lines.empty()) {
      list = AttrsList(lines.back().attrs_list.defaults());
    }
    if (!lines.empty()) {
      BufferLine& last = lines.back();
      ending = last.ending;
      // The former last line needs a break before the new one; its shaping is reset because its
      // text content changed.
      if (last.ending == LineEnding::None) {
        last.ending = LineEnding::Lf;
        reset_line_shaping(last);
      }
    }
    // The new line takes over the old last line's ending, so the buffer's final ending stays at
    // the end.
    lines.push_back(new_line(std::string(), ending, std::move(list), Shaping::Advanced));
  }
  // An index inside a character or past the line end is moved back onto a boundary.
  cursor.index = floor_char_boundary(lines[cursor.line].text, cursor.index);

  BufferLine after = split_off(lines[cursor.line], cursor.index);
  const std::size_t after_len = after.text.size();

  // The attributes of the inserted text.
  std::optional<AttrsList> plain;
  if (!attrs_list_opt) {
    const std::size_t at = cursor.index > 0 ? cursor.index - 1 : 0;
    // Plain text takes the attributes of the byte before the cursor (byte 0 at a line start).
    plain.emplace(lines[cursor.line].attrs_list.get_span(at));
  }
  std::vector<LineEndingPiece> pieces = line_endings(text);
  // A final empty piece ensures there is always a last line to carry the old tail, e.g. "a\n"
  // gives pieces "a" and "".
  if (pieces.empty() || pieces.back().ending != LineEnding::None) {
    pieces.push_back({text.size(), text.size(), LineEnding::None});
  }
  auto piece_line = [&](const LineEndingPiece& p) {
    AttrsList list = plain ? *plain : slice_attrs(*attrs_list_opt, p.start, p.end);
    return new_line(std::string(text.substr(p.start, p.end - p.start)), p.ending, std::move(list),
                    Shaping::Advanced);
  };

  join_line(lines[cursor.line], piece_line(pieces.front()));
  if (pieces.size() == 1) {
    join_line(lines[cursor.line], after);
  } else {
    // The middle pieces and the last one, which takes the old tail, go in
    // right after the cursor's line, in text order.
    std::vector<BufferLine> added;
    added.reserve(pieces.size() - 1);
    for (std::size_t i = 1; i < pieces.size(); ++i) added.push_back(piece_line(pieces[i]));
    join_line(added.back(), after);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(cursor.line + 1), std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
    cursor.line += added.size();
  }
  // Example: line "xy", cursor at 1, text "ab": the tail "y" has length 1, the line becomes
  // "xaby", and the returned index is 4 - 1 = 3.
  cursor.index = lines[cursor.line].text.size() - after_len;
  return cursor;
}

Cursor Editor::insert_at(Cursor cursor, std::string_view text, const AttrsList* attrs_list_opt) {
  if (text.empty()) return cursor;
  // The start as it is used: a line beyond the buffer means the line the
  // insertion appends, the index on a character boundary.
  Cursor start = cursor;
  // The same normalisation as the worker, so the recorded start is where the text actually went.
  start.line = std::min(start.line, buffer().lines().size());
  if (start.line < buffer().lines().size()) {
    start.index = floor_char_boundary(buffer().lines()[start.line].text, start.index);
  } else {
    start.index = 0;
  }
  const Cursor end = insert_at_unrecorded(start, text, attrs_list_opt);
  if (change_) {
    // The text as the buffer holds it.
    change_->items.push_back(
        ChangeItem{start, end, is_valid_utf8(text) ? std::string(text) : sanitize_utf8(text), true});
  }
  return end;
}

void Editor::insert_string(std::string_view text, const AttrsList* attrs_list_opt) {
  // Any selection is removed first, so typing replaces it.
  delete_selection();
  const Cursor next = insert_at(cursor_, text, attrs_list_opt);
  if (next != cursor_) {
    cursor_ = next;
    cursor_moved_ = true;
    buffer_mut().set_redraw(true);
  }
}

std::string Editor::delete_range_unrecorded(Cursor start, Cursor end) {
  std::vector<BufferLine>& lines = buffer_mut().lines_mut();
  // Nothing to delete in an empty line list.
  if (lines.empty()) return {};
  std::string deleted;
  if (start.line == end.line) {
    BufferLine& line = lines[start.line];
    // Cut at the end first, so the start index still refers to the original line.
    BufferLine after = split_off(line, end.index);
    BufferLine removed = split_off(line, start.index);
    join_line(line, after);
    deleted = std::move(removed.text);
  } else {
    // The tail of the end line is taken first; splitting the start line next doesn't shift the end
    // line's index.
    BufferLine after = split_off(lines[end.line], end.index);
    BufferLine first = split_off(lines[start.line], start.index);
    deleted = std::move(first.text);
    // Deleted text keeps each line's own ending, e.g. lines "ab\n", "cd\n" with start (0, 1) and
    // end (1, 1) give "b\nc".
    deleted += line_ending_text(first.ending);
    for (std::size_t i = start.line + 1; i < end.line; ++i) {
      deleted += lines[i].text;
      deleted += line_ending_text(lines[i].ending);
    }
    deleted += lines[end.line].text;  // the end line's head; its ending went with the tail
    // Removes the middle lines and the end line, whose remaining head has been copied into
    // `deleted`.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(start.line + 1),
                lines.begin() + static_cast<std::ptrdiff_t>(end.line + 1));
    join_line(lines[start.line], after);
  }
  return deleted;
}

void Editor::delete_range(Cursor start, Cursor end) {
  // An empty line list records nothing.
  if (buffer().lines().empty()) return;
  std::tie(start, end) = ordered_on_text(buffer(), start, end);
  std::string deleted = delete_range_unrecorded(start, end);
  if (change_) change_->items.push_back(ChangeItem{start, end, std::move(deleted), false});
}

void Editor::start_change() {
  // An open change is kept, so nested starts extend the same recording.
  if (!change_) change_.emplace();
}

std::optional<Change> Editor::finish_change() { return std::exchange(change_, std::nullopt); }

void Editor::apply_change(const Change& change) {
  // A pending change with no items is dropped, so recording stops; a non-empty one is restored and
  // the replay refused.
  if (std::optional<Change> pending = std::exchange(change_, std::nullopt)) {
    if (!pending->items.empty()) {
      TLOG_WARN(kTarget, "pending change caused apply_change to be ignored!");
      change_ = std::move(pending);
      return;
    }
  }
  for (const ChangeItem& item : change.items) {
    if (item.insert) {
      const Cursor start = buffer().clamp_cursor(item.start);
      // An empty insertion only places the cursor at its start.
      cursor_ = item.text.empty() ? start : insert_at_unrecorded(start, item.text, nullptr);
    } else {
      // A deletion item on an empty line list is skipped.
      if (buffer().lines().empty()) continue;
      const auto [start, end] = ordered_on_text(buffer(), item.start, item.end);
      cursor_ = start;
      delete_range_unrecorded(start, end);
    }
  }
}

}  // namespace quillery
