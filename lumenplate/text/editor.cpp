/*
 * Keeps the editing state behind a text editor widget and drives the quillery engine with it. An
 * `Editor` handle owns a shared `Internal` that holds the engine editor, the undo history, the
 * font, bounds and alignment last synced from the widget, and a cache for the cursor shape.
 * `handle_action`, `place_cursor` and `replace_text` change that state through `handle.change`.
 * The shared font system's write lock is held while text is shaped, and each nonempty edit is
 * recorded for undo and redo. `sync_with_widget` brings the buffer's font, metrics, wrapping, size
 * and alignment in step with the widget and shapes the visible lines. `cursor_shape` and
 * `draw_editor` then read that shaped layout to place the caret or the selection, and
 * `new_editor_with_text` starts with 1×1 metrics that this sync replaces.
 */
#include "lumenplate/text/editor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "lumenplate/fatal.h"
#include "lumenplate/text.h"
#include "lumenplate/text/cache.h"
#include "platform/log.h"
#include "platform/numeric.h"
#include "quillery/breaks.h"
#include "quillery/edit/action.h"
#include "quillery/font/system.h"

namespace lumenplate {

namespace {

// Target name for the trace messages logged by `sync_with_widget`.
constexpr const char* kTarget = "lumenplate::text::editor";

std::string_view family_text(const toolkit::Family& f) {
  switch (f.kind) {
    case toolkit::Family::Kind::Name: return f.name;
    case toolkit::Family::Kind::Serif: return "Serif";
    case toolkit::Family::Kind::SansSerif: return "SansSerif";
    case toolkit::Family::Kind::Cursive: return "Cursive";
    case toolkit::Family::Kind::Fantasy: return "Fantasy";
    case toolkit::Family::Kind::Monospace: return "Monospace";
  }
  // Reached only by an enum value outside the listed kinds.
  return "";
}

// Maps each toolkit motion to the engine motion of the same direction. The word motions become the
// engine's `LeftWord` and `RightWord`, and the document ends become the buffer ends. A value
// outside the enum falls back to `Left`.
quillery::Motion engine_motion(toolkit::EditorMotion motion) {
  namespace m = quillery::motion;
  switch (motion) {
    case toolkit::EditorMotion::Left: return m::Left{};
    case toolkit::EditorMotion::Right: return m::Right{};
    case toolkit::EditorMotion::Up: return m::Up{};
    case toolkit::EditorMotion::Down: return m::Down{};
    case toolkit::EditorMotion::WordLeft: return m::LeftWord{};
    case toolkit::EditorMotion::WordRight: return m::RightWord{};
    case toolkit::EditorMotion::Home: return m::Home{};
    case toolkit::EditorMotion::End: return m::End{};
    case toolkit::EditorMotion::PageUp: return m::PageUp{};
    case toolkit::EditorMotion::PageDown: return m::PageDown{};
    case toolkit::EditorMotion::DocumentStart: return m::BufferStart{};
    case toolkit::EditorMotion::DocumentEnd: return m::BufferEnd{};
  }
  return m::Left{};
}

// Where a motion leaves a selection it moves out of: its start, its end, or
// wherever the motion itself goes.
enum class MotionClass { Start, End, Performed };

// Leftward and upward motions collapse a selection to its start, and rightward and downward ones
// to its end. Home, End and the document ends are still run from the cursor, as the default case.
MotionClass motion_class(toolkit::EditorMotion motion) {
  switch (motion) {
    case toolkit::EditorMotion::Left:
    case toolkit::EditorMotion::Up:
    case toolkit::EditorMotion::WordLeft:
    case toolkit::EditorMotion::PageUp: return MotionClass::Start;
    case toolkit::EditorMotion::Right:
    case toolkit::EditorMotion::Down:
    case toolkit::EditorMotion::WordRight:
    case toolkit::EditorMotion::PageDown: return MotionClass::End;
    default: return MotionClass::Performed;
  }
}

void perform(Internal& in, quillery::FontSystem& fs, const quillery::Action& action) {
  quillery::perform_editor_action(in.editor, fs, action);
}

void run_motion(Internal& in, quillery::FontSystem& fs, const quillery::Motion& motion) {
  perform(in, fs, quillery::action::Motion{motion});
}

// A selection whose ends meet is no selection.
void drop_empty_selection(quillery::Editor& editor) {
  // Bounds exist only while something is selected. When both ends share a position, the selection
  // is cleared so that callers see no selection at all.
  if (const auto bounds = quillery::editor_selection_bounds(editor);
      bounds && bounds->first.same_position(bounds->second)) {
    editor.set_selection(quillery::Selection::none());
  }
}

// Sets the anchor at the cursor when nothing is selected, so that a following motion extends a
// selection instead of only moving the cursor.
void anchor_if_unselected(quillery::Editor& editor) {
  if (editor.selection().is_none()) editor.set_selection(quillery::Selection::normal(editor.cursor()));
}

// The toolkit's point as the engine's integer pixels: truncated, saturating,
// NaN giving 0.
std::int32_t pixel(float v) { return platform::saturating_cast<std::int32_t>(v); }

// Every line gets the same alignment. Value 0 maps to no alignment through `engine_align`, which
// leaves the engine's default in place.
void set_line_alignment(quillery::Buffer& buffer, std::uint8_t alignment) {
  const auto align = engine_align(alignment);
  for (auto& line : buffer.lines_mut()) quillery::set_align(line, align);
}

// Counts the values `next` yields before `npos` after a reset; the callers treat that count as the
// number of grapheme clusters. The iterator is passed in so one instance can be reused across
// calls.
std::size_t grapheme_count(quillery::BreakIter& graphemes, std::string_view text) {
  std::size_t n = 0;
  graphemes.reset(text);
  while (graphemes.next() != quillery::BreakIter::npos) ++n;
  return n;
}

// Applies one edit inside an engine change. Before editing it notes the topmost line of the
// selection (or of the cursor) and the line count. Afterwards it uses them to align any added
// lines and to set `changed_line`.
void edit(Internal& in, quillery::FontSystem& fs, const toolkit::EditorEdit& e) {
  namespace a = quillery::action;
  namespace m = quillery::motion;
  quillery::Editor& editor = in.editor;
  const auto before = quillery::editor_selection_bounds(editor);
  const std::size_t topmost = before ? before->first.line : editor.cursor().line;
  const std::size_t line_count = editor.buffer().lines().size();

  using K = toolkit::EditorEditKind;
  // `start_change` opens the change that `record_change` closes with `finish_change` after the
  // action. Undo and redo open no change of their own; they replay history entries.
  if (e.kind != K::Undo && e.kind != K::Redo) editor.start_change();
  switch (e.kind) {
    case K::Insert: perform(in, fs, a::Insert{e.character}); break;
    // A paste without text inserts an empty string.
    case K::Paste: editor.insert_string(e.text ? std::string_view(*e.text) : std::string_view()); break;
    case K::Enter: perform(in, fs, a::Enter{}); break;
    case K::Indent: perform(in, fs, a::Indent{}); break;
    case K::Unindent: perform(in, fs, a::Unindent{}); break;
    case K::Backspace: perform(in, fs, a::Backspace{}); break;
    case K::DeletePreviousWord:
      // Each delete-to-motion case anchors the selection first, moves, and then deletes the
      // selection. Without the anchor, the motion would only move the cursor and the backspace or
      // delete would remove a single character.
      anchor_if_unselected(editor);
      run_motion(in, fs, m::PreviousWord{});
      perform(in, fs, a::Backspace{});
      break;
    case K::DeleteToLineStart:
      anchor_if_unselected(editor);
      run_motion(in, fs, m::Home{});
      perform(in, fs, a::Backspace{});
      break;
    case K::Delete: perform(in, fs, a::Delete{}); break;
    case K::DeleteNextWord:
      anchor_if_unselected(editor);
      run_motion(in, fs, m::NextWord{});
      perform(in, fs, a::Delete{});
      break;
    case K::DeleteToLineEnd:
      anchor_if_unselected(editor);
      run_motion(in, fs, m::End{});
      perform(in, fs, a::Delete{});
      break;
    case K::Undo:
      // Undo steps back one entry and applies a reversed copy, so the stored entry keeps its
      // forward form for a later redo. At position 0 there is nothing to undo.
      if (in.history_position > 0) {
        --in.history_position;
        quillery::Change reversed = in.history[in.history_position];
        quillery::reverse_change(reversed);
        editor.apply_change(reversed);
      }
      break;
    case K::Redo:
      // Redo reapplies the entry at the current position and advances. When the position equals
      // the history size, nothing is left to redo.
      if (in.history_position < in.history.size()) {
        editor.apply_change(in.history[in.history_position]);
        ++in.history_position;
      }
      break;
  }

  // New lines take the editor's alignment.
  if (editor.buffer().lines().size() > line_count) set_line_alignment(editor.buffer_mut(), in.alignment);
  const auto after = quillery::editor_selection_bounds(editor);
  in.changed_line = std::min(topmost, after ? after->first.line : editor.cursor().line);
  // Every edit scrolls horizontally to keep the cursor in sight.
  ensure_cursor_visible(in, fs);
}

// Closes the change opened by `edit` and stores it, unless it is absent or has no items. This is
// called after every action, so cursor moves and clicks add nothing to the history.
void record_change(Internal& in) {
  std::optional<quillery::Change> change = in.editor.finish_change();
  if (!change || change->items.empty()) return;
  // A new edit drops whatever could have been redone.
  if (in.history.size() >= in.history_position) in.history.resize(in.history_position);
  in.history.push_back(std::move(*change));
  ++in.history_position;
}

}  // namespace

// ---- The handle ----

const Internal& Editor::internal() const {
  // `data_` is empty only after `take`, so any use of a taken handle ends the program.
  if (!data_) fatal("Editor should always be initialized");
  return *data_;
}

// Moves the state out of its shared allocation, which is allowed only while this handle holds the
// one strong reference. Items in a render layer keep weak references (`downgrade`), which then see
// no value.
Internal Editor::take() {
  if (!data_) fatal("Editor should always be initialized");
  // The message shows the font and bounds through the `Internal` formatter at the end of this
  // file.
  if (data_.use_count() != 1) fatal(fmt::format("Editor cannot have multiple strong references: {}", *data_));
  Internal value = std::move(*data_);
  // Weak references keep the old allocation but can no longer reach a value.
  data_.reset();
  // The cached cursor shape belongs to the old layout and is not carried along with the moved
  // state.
  value.cursor_cache.clear();
  return value;
}

// Lays out the text once with 1×1 metrics. Real metrics, font, size and alignment arrive with the
// first `sync_with_widget`. The font system version is stored so that sync can tell when cached
// shaping was done with an older font system.
Editor new_editor_with_text(std::string_view text) {
  auto lock = shared_font_system().write("Write font system");
  quillery::FontSystem& fs = lock->font_system;
  quillery::Buffer buffer(quillery::Metrics{1.0f, 1.0f});
  buffer.set_buffer_text(text, quillery::Attrs{}, quillery::Shaping::Advanced);
  buffer.shape_until_scroll(fs);
  return Editor(Internal{
      .changed_line = std::nullopt,
      .editor = quillery::Editor(quillery::BufferRef(std::move(buffer))),
      .font = toolkit::Font{},
      .history = {},
      .history_position = 0,
      .cursor_cache = {},
      .bounds = {0, 0},
      .version = lock->version,
      .alignment = 0,
  });
}

// ---- Editing ----

void handle_action(Editor& handle, const toolkit::EditorAction& action) {
  // The write lock is taken before `change`, and every engine call inside the closure runs while
  // it is held.
  auto lock = shared_font_system().write("Write font system");
  quillery::FontSystem& fs = lock->font_system;
  handle.change([&](Internal& in) {
    quillery::Editor& editor = in.editor;
    std::visit(
        [&](const auto& a) {
          using T = std::decay_t<decltype(a)>;
          namespace ea = toolkit::editor_action;
          if constexpr (std::is_same_v<T, ea::Move>) {
            // With a selection, a directional move only collapses it to its start or end; the
            // cursor is set only when it is not there already. Home, End and the document ends
            // still perform their motion from the cursor.
            if (const auto bounds = quillery::editor_selection_bounds(editor)) {
              editor.set_selection(quillery::Selection::none());
              switch (motion_class(a.motion)) {
                case MotionClass::Start:
                  if (editor.cursor() != bounds->first) editor.set_cursor(bounds->first);
                  break;
                case MotionClass::End:
                  if (editor.cursor() != bounds->second) editor.set_cursor(bounds->second);
                  break;
                case MotionClass::Performed: run_motion(in, fs, engine_motion(a.motion)); break;
              }
            } else {
              run_motion(in, fs, engine_motion(a.motion));
            }
            // Without wrapping no position sits at the start of a visual
            // line: the cursor belongs to the glyph before it.
            const quillery::Cursor c = editor.cursor();
            // Example: moving right to index 3 of an unwrapped line may leave affinity After. The
            // code switches it to Before at the same index, so the caret is drawn after glyph 2.
            if (editor.buffer().wrap() == quillery::Wrap::None && c.affinity == quillery::Affinity::After) {
              editor.set_cursor(quillery::Cursor(c.line, c.index, quillery::Affinity::Before));
            }
            ensure_cursor_visible(in, fs);
          } else if constexpr (std::is_same_v<T, ea::Select>) {
            // Extends the selection from its existing anchor, or from the cursor when nothing was
            // selected. A selection that the motion shrinks to nothing is dropped.
            anchor_if_unselected(editor);
            run_motion(in, fs, engine_motion(a.motion));
            drop_empty_selection(editor);
            ensure_cursor_visible(in, fs);
          } else if constexpr (std::is_same_v<T, ea::SelectWord>) {
            editor.set_selection(quillery::Selection::word(editor.cursor()));
          } else if constexpr (std::is_same_v<T, ea::SelectLine>) {
            editor.set_selection(quillery::Selection::line(editor.cursor()));
          } else if constexpr (std::is_same_v<T, ea::SelectAll>) {
            const auto& lines = editor.buffer().lines();
            // An empty buffer (no lines, or one empty line) gets no selection at all. Otherwise
            // the anchor is placed at the very start and the cursor is moved to the buffer end.
            if (lines.size() > 1 || (lines.size() == 1 && !lines[0].text.empty())) {
              editor.set_selection(quillery::Selection::normal(quillery::Cursor(0, 0, editor.cursor().affinity)));
              run_motion(in, fs, quillery::motion::BufferEnd{});
            }
          } else if constexpr (std::is_same_v<T, ea::Edit>) {
            edit(in, fs, a.edit);
          } else if constexpr (std::is_same_v<T, ea::Click>) {
            // The point comes in the widget's coordinates. Adding the horizontal scroll gives the
            // engine an x measured in the unscrolled buffer, while y is passed as it is. Both
            // values are truncated to whole pixels.
            const std::int32_t x = pixel(a.point.x + editor.buffer().scroll().horizontal);
            const std::int32_t y = pixel(a.point.y);
            // Kind 1 is a double click, which the engine uses to select a word. Kind 2 is a triple
            // click, which selects a line. Any other kind is a single click.
            switch (a.kind) {
              case 1: perform(in, fs, quillery::action::DoubleClick{x, y}); break;
              case 2: perform(in, fs, quillery::action::TripleClick{x, y}); break;
              default: perform(in, fs, quillery::action::Click{x, y}); break;
            }
            ensure_cursor_visible(in, fs);
          } else if constexpr (std::is_same_v<T, ea::Drag>) {
            perform(in, fs,
                    quillery::action::Drag{pixel(a.point.x + editor.buffer().scroll().horizontal), pixel(a.point.y)});
            drop_empty_selection(editor);
            ensure_cursor_visible(in, fs);
          } else if constexpr (std::is_same_v<T, ea::Scroll>) {
            // The toolkit scrolls by lines and the engine by pixels, so 3 lines at a line height
            // of 20 become 60. The lines that come into view are then shaped.
            perform(in, fs,
                    quillery::action::Scroll{static_cast<float>(a.lines) * editor.buffer().metrics().line_height});
            editor.buffer_mut().shape_until_scroll(fs);
          }
        },
        action);
    // Runs after every kind of action. Only the edit actions open a change, so for the others
    // nothing is stored.
    record_change(in);
  });
}

// Sets the cursor and the selection anchor to the given line and column, both with affinity
// Before. Each one is compared first, so a position that is already there is not set again.
// Without a selection, any current selection is cleared.
void place_cursor(Editor& handle, const toolkit::EditorCursor& position) {
  handle.change([&](Internal& in) {
    quillery::Editor& editor = in.editor;
    const quillery::Cursor cursor(position.position.line, position.position.column, quillery::Affinity::Before);
    if (editor.cursor() != cursor) editor.set_cursor(cursor);
    if (position.selection) {
      const auto anchor = quillery::Selection::normal(
          quillery::Cursor(position.selection->line, position.selection->column, quillery::Affinity::Before));
      if (!(editor.selection() == anchor)) editor.set_selection(anchor);
    } else if (!editor.selection().is_none()) {
      editor.set_selection(quillery::Selection::none());
    }
  });
}

void replace_text(Editor& handle, std::string_view text) {
  handle.change([&](Internal& in) {
    // Unlike `handle_action`, this function takes the write lock inside the `change` closure.
    auto lock = shared_font_system().write("Write font system");
    quillery::FontSystem& fs = lock->font_system;
    quillery::Editor& editor = in.editor;
    quillery::Buffer& buffer = editor.buffer_mut();
    // Replaces the whole text with the current font's attributes and alignment, so the editor's
    // history of changes is not involved.
    buffer.set_buffer_text(text, font_attrs(in.font), quillery::Shaping::Advanced, engine_align(in.alignment));

    const bool has_lines = !buffer.lines().empty();
    const quillery::Cursor old = editor.cursor();
    // The old cursor may point past the new text; clamping brings it back inside. With no lines
    // left, affinity Before is forced.
    quillery::Cursor clamped = buffer.clamp_cursor(old);
    if (!has_lines) clamped.affinity = quillery::Affinity::Before;
    if (clamped != old) editor.set_cursor(clamped);
    // The selection's anchor follows the cursor onto the new text, so that
    // no later selection operation meets a line beyond the buffer.
    if (const quillery::Selection selection = editor.selection(); !selection.is_none()) {
      quillery::Selection moved = selection;
      moved.anchor = buffer.clamp_cursor(selection.anchor);
      // Without lines there is nowhere to anchor a selection, so it is dropped.
      if (!has_lines) moved = quillery::Selection::none();
      if (!(moved == selection)) editor.set_selection(moved);
    }
    ensure_cursor_visible(in, fs);
  });
}

// Joins the lines with each line's own ending, and uses "\n" where a line records none. The last
// line adds no ending, so lines "a" and "b" with no endings give "a\nb".
std::string editor_text(const Editor& handle) {
  const auto& lines = handle.internal().editor.buffer().lines();
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i].text;
    if (i + 1 == lines.size()) break;
    out += lines[i].ending == quillery::LineEnding::None ? std::string_view("\n")
                                                         : quillery::line_ending_text(lines[i].ending);
  }
  return out;
}

float font_size(const Editor& handle) { return handle.internal().editor.buffer().metrics().font_size; }

// Converts a byte offset in bullet-masked text back to a byte index in the real line. Each bullet
// is U+2022, which takes three bytes in UTF-8, so the offset divided by 3 is the number of
// clusters to skip. Example: offset 7 gives 2 clusters, so the index is the end of the line's
// second grapheme. An offset beyond the clusters gives the line's length, and a line that does not
// exist gives (0, 0).
std::pair<std::size_t, std::size_t> masked_offset_to_index(const Editor& handle, std::size_t line,
                                                           std::size_t offset) {
  const auto& lines = handle.internal().editor.buffer().lines();
  if (line >= lines.size()) return {0, 0};
  const std::string& text = lines[line].text;
  const std::size_t clusters = offset / 3;
  if (clusters == 0) return {line, 0};
  quillery::BreakIter graphemes(quillery::BreakKind::Grapheme);
  graphemes.reset(text);
  std::size_t byte = 0;
  for (std::size_t k = 0; k < clusters; ++k) {
    const std::size_t next = graphemes.next();
    if (next == quillery::BreakIter::npos) return {line, text.size()};
    byte = next;
  }
  return {line, byte};
}

// Masks text with one bullet per grapheme cluster. With `keep_lines` every "\n" stays in place, so
// "ab\nc" becomes two bullets, a newline and one bullet. Empty text gives an empty string.
std::string bullet_text(std::string_view text, bool keep_lines) {
  static constexpr std::string_view kBullet = "\u2022";
  quillery::BreakIter graphemes(quillery::BreakKind::Grapheme);
  std::string out;
  auto bullets = [&](std::string_view piece) {
    std::size_t n = grapheme_count(graphemes, piece);
    out.reserve(out.size() + n * kBullet.size());
    while (n-- > 0) out += kBullet;
  };
  if (!keep_lines) {
    bullets(text);
    return out;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t lf = text.find('\n', start);
    bullets(text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start));
    if (lf == std::string_view::npos) break;
    out += '\n';
    start = lf + 1;
  }
  return out;
}

// Gives the rectangle an input method should sit next to: 1 pixel wide and one line high at the
// caret. With a selection it sits at the first selection rectangle, and at the origin when the
// selection has no rectangles. An inactive editor, or one without a cursor shape, gives none.
std::optional<toolkit::Rectangle> input_method_area(const Editor& editor, bool active, toolkit::Point origin) {
  if (!active) return std::nullopt;
  const auto shape = cursor_shape(editor);
  if (!shape) return std::nullopt;
  toolkit::Point at{0, 0};
  if (const auto* caret = shape->caret()) {
    at = *caret;
  } else if (const auto* rectangles = shape->selection(); rectangles && !rectangles->empty()) {
    at = rectangles->front().position();
  }
  return toolkit::Rectangle{origin.x + at.x, origin.y + at.y, 1.0f,
                            editor.internal().editor.buffer().metrics().line_height};
}

// Finds the cursor's x in the layout and scrolls right just enough to keep it in view. The lines
// up to the cursor are shaped first so that its layout runs exist.
void ensure_cursor_visible(Internal& in, quillery::FontSystem& fs) {
  quillery::Editor& editor = in.editor;
  const quillery::Cursor cursor = editor.cursor();
  editor.buffer_mut().shape_until_cursor(fs, cursor);
  const quillery::Buffer& buffer = editor.buffer();

  std::optional<float> x;
  quillery::BreakIter graphemes(quillery::BreakKind::Grapheme);
  for (const quillery::LayoutRun& run : buffer.layout_runs()) {
    if (run.line_i != cursor.line) continue;
    // An empty visual line of the cursor's line puts the cursor at x 0.
    if (run.glyphs.empty()) {
      x = 0.0f;
      break;
    }
    const quillery::LayoutGlyph* hit = nullptr;
    float offset = 0;
    for (const auto& g : run.glyphs) {
      if (g.start == cursor.index) {
        hit = &g;
        break;
      }
      // The cursor falls inside a glyph that spans several clusters, such as a ligature. The
      // glyph's width is split evenly among the clusters. Example: a 30-wide glyph of 3 clusters
      // with the cursor after the first gives an offset of 10.
      if (g.start < cursor.index && cursor.index < g.end) {
        const std::string_view glyph_text = run.text.substr(g.start, g.end - g.start);
        const std::size_t total = std::max<std::size_t>(grapheme_count(graphemes, glyph_text), 1);
        std::size_t before = 0;
        graphemes.reset(glyph_text);
        // Clusters that start before the cursor: the first, and every one
        // whose start (the previous boundary) lies before it.
        std::size_t start = 0;
        for (std::size_t b = graphemes.next(); b != quillery::BreakIter::npos; b = graphemes.next()) {
          if (g.start + start < cursor.index) ++before;
          start = b;
        }
        offset = static_cast<float>(before) * g.w / static_cast<float>(total);
        hit = &g;
        break;
      }
    }
    // No glyph starts at or spans the cursor, so look for one that ends there and put the cursor
    // at its far edge.
    if (!hit) {
      for (const auto& g : run.glyphs) {
        if (g.end == cursor.index) {
          hit = &g;
          offset = g.w;
          break;
        }
      }
    }
    if (!hit) continue;
    // An odd bidi level is right-to-left, so the offset is measured from the glyph's right edge.
    x = hit->level % 2 == 1 ? hit->x + hit->w - offset : hit->x + offset;
    break;
  }
  if (!x) return;

  const float xi = static_cast<float>(pixel(*x));
  quillery::Scroll scroll = buffer.scroll();
  const float width = buffer.width_opt().value_or(0.0f);
  // The scroll only moves right, by at most 2 pixels per call, and only once the cursor plus 2
  // passes the right edge. Example: width 100, scroll 0 and cursor at 99 move the scroll to 1,
  // while a cursor at 150 moves it to 2.
  scroll.horizontal += std::min(2.0f, std::max(0.0f, xi + 2 - scroll.horizontal - width));
  editor.buffer_mut().set_scroll(scroll);
}

// Gives the selection's highlight rectangles or the caret's top-left point, both relative to the
// scrolled view. The result is cached in `cursor_cache`, so repeated calls before the cache is
// cleared skip the layout walk.
std::optional<CursorShape> cursor_shape(const Editor& handle) {
  const Internal& in = handle.internal();
  if (auto cached = in.cursor_cache.get()) return cached;

  const quillery::Editor& editor = in.editor;
  const quillery::Buffer& buffer = editor.buffer();
  std::optional<CursorShape> shape;
  if (const auto bounds = quillery::editor_selection_bounds(editor)) {
    const auto& [start, end] = *bounds;
    shape = CursorShape{std::make_shared<const std::vector<toolkit::Rectangle>>(
        highlight_rectangles(buffer, start.line, start.index, end.line, end.index))};
  } else {
    const quillery::Cursor cursor = editor.cursor();
    const auto& lines = buffer.lines();
    // A cursor line that has no layout yet has no shape. This result is not cached.
    if (cursor.line >= lines.size() || !lines[cursor.line].layout_opt.is_used()) return std::nullopt;
    const std::size_t s = buffer.scroll().line;
    const std::size_t c = cursor.line;
    std::int64_t n = 0;
    for (std::size_t i = std::min(s, c); i < std::max(s, c); ++i) {
      if (const auto* layout = lines[i].layout_opt.get_opt()) n += static_cast<std::int64_t>(layout->size());
    }
    if (!(s < c)) n = -n;

    float x = 0;
    // For a line without glyphs the caret sits where the alignment would put text: mid-width for
    // center, at the right edge for right, and at 0 otherwise.
    if (in.alignment == toolkit::halign::center) x = in.bounds.width * 0.5f;
    if (in.alignment == toolkit::halign::right) x = in.bounds.width;
    const float default_x = x;

    const auto& visual = lines[c].layout_opt.get();
    std::optional<std::size_t> holder;
    for (std::size_t v = 0; v < visual.size() && !holder; ++v) {
      const auto& glyphs = visual[v].glyphs;
      if (glyphs.empty()) {
        // An empty visual line holds only a cursor at index 0 with affinity Before.
        if (cursor.index == 0 && cursor.affinity == quillery::Affinity::Before) holder = v;
        continue;
      }
      if (glyphs.front().start > cursor.index) {
        // Before this visual line's text: at the end of the one before.
        if (v == 0) {
          x = glyphs.front().x;
          holder = 0;
        } else {
          // The cursor precedes this visual line's first glyph, so it is put on the previous
          // visual line: this line's first glyph x plus the previous line's width.
          x = glyphs.front().x + visual[v - 1].w;
          holder = v - 1;
        }
        break;
      }
      const std::size_t last_end = glyphs.back().end;
      // At a wrap point the affinity decides the line. With visual lines [0,5) and [5,9), index 5
      // with Before stays at the end of the first line, and with After it moves to the start of
      // the second.
      const bool holds = cursor.affinity == quillery::Affinity::After ? last_end > cursor.index
                                                                       : last_end >= cursor.index;
      if (holds) {
        // The x is the visual line's first glyph plus the width of each glyph that starts before
        // the cursor.
        x = glyphs.front().x;
        for (const auto& g : glyphs) {
          if (g.start < cursor.index) x += g.w;
        }
        holder = v;
      }
    }
    if (!holder) {
      // Past every visual line: at the end of the last.
      holder = visual.empty() ? 0 : visual.size() - 1;
      if (!visual.empty()) {
        const auto& last = visual.back();
        x = (last.glyphs.empty() ? default_x : last.glyphs.front().x) + last.w;
      }
    }
    const float line_height = buffer.metrics().line_height;
    // y counts whole line heights from the first scrolled line to the cursor's visual line and
    // then subtracts the vertical scroll in pixels.
    shape = CursorShape{toolkit::Point{
        x - buffer.scroll().horizontal,
        line_height * static_cast<float>(n + static_cast<std::int64_t>(*holder)) - buffer.scroll().vertical}};
  }
  in.cursor_cache.set(*shape);
  return shape;
}

// ---- Keeping the layout in step with the widget ----

void sync_with_widget(Editor& handle, toolkit::Size bounds, const toolkit::Font& font, float size,
                      toolkit::LineHeight line_height, std::uint8_t wrapping, std::uint8_t alignment) {
  // Each setting is compared with what the buffer or `Internal` already holds, and only a changed
  // one touches the buffer. Lines then need shaping again only when something really changed.
  handle.change([&](Internal& in) {
    auto lock = shared_font_system().write("Write font system");
    quillery::FontSystem& fs = lock->font_system;
    quillery::Editor& editor = in.editor;

    if (in.version != lock->version) {
      TLOG_TRACE(kTarget, "Updating `FontSystem` of `Editor`...");
      for (auto& line : editor.buffer_mut().lines_mut()) quillery::reset_line_shaping(line);
      in.version = lock->version;
      in.changed_line = 0;
    }

    if (!(font == in.font)) {
      TLOG_TRACE(kTarget, "Updating font of `Editor`...");
      const quillery::AttrsList list(font_attrs(font));
      // Only lines whose attributes differ lose their shaping.
      for (auto& line : editor.buffer_mut().lines_mut()) {
        if (line.attrs_list == list) continue;
        line.attrs_list = list;
        quillery::reset_line_shaping(line);
      }
      in.font = font;
      in.changed_line = 0;
    }

    // A zero, negative or invalid size or line height is raised to the
    // smallest positive value instead of ending the program.
    const quillery::Metrics metrics{std::fmax(size, FLT_MIN), std::fmax(line_height.to_absolute(size), FLT_MIN)};
    if (!(editor.buffer().metrics() == metrics)) {
      TLOG_TRACE(kTarget, "Updating `Metrics` of `Editor`...");
      editor.buffer_mut().set_metrics(metrics);
    }

    const quillery::Wrap wrap = engine_wrap(wrapping);
    if (editor.buffer().wrap() != wrap) {
      TLOG_TRACE(kTarget, "Updating `Wrap` strategy of `Editor`...");
      editor.buffer_mut().set_wrap(wrap);
    }

    if (!(bounds == in.bounds)) {
      TLOG_TRACE(kTarget, "Updating size of `Editor`...");
      quillery::Buffer& buffer = editor.buffer_mut();
      buffer.set_size(std::fmax(bounds.width, 0.0f), std::fmax(bounds.height, 0.0f));
      // Bounds of zero mean no size has been synced yet, so the scroll starts at the top-left on
      // the first real size.
      if (in.bounds == toolkit::Size{0, 0}) buffer.set_scroll(quillery::Scroll{0, 0.0f, 0.0f});
      in.bounds = bounds;
    }

    if (alignment != in.alignment) {
      set_line_alignment(editor.buffer_mut(), alignment);
      in.alignment = alignment;
    }

    // Shapes what the new settings made visible. It runs before the cursor check below, which may
    // shape further down to the cursor.
    editor.buffer_mut().shape_until_scroll(fs);

    // Reports and clears the topmost changed line set by edits or by font changes.
    if (const auto line = std::exchange(in.changed_line, std::nullopt)) {
      TLOG_TRACE(kTarget, "Notifying parser of line change: {}", *line);
    }

    // After a cursor move, shaping extends down to the cursor's line and the flag is cleared so
    // that the next sync does not repeat this.
    if (editor.cursor_moved()) {
      editor.buffer_mut().shape_until_cursor(fs, editor.cursor());
      editor.set_cursor_moved(false);
    } else {
      editor.buffer_mut().shape_until_scroll(fs);
    }
  });
}

// The size of the laid-out content: the widest layout run and the sum of the run heights. Only
// runs the engine yields are counted, so lines not yet shaped add nothing.
toolkit::Size content_size(const Editor& handle) {
  toolkit::Size size;
  for (const quillery::LayoutRun& run : handle.internal().editor.buffer().layout_runs()) {
    size.width = std::max(size.width, run.line_w);
    size.height += run.line_height;
  }
  return size;
}

// ---- Drawing ----

bool caret_visible(const EditorFocus& focus) {
  // Blinks in 500 ms halves from the last focus update: 0–499 ms visible, 500–999 ms hidden, and
  // so on.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(focus.now - focus.updated_at).count();
  return (ms / 500) % 2 == 0;
}

void draw_editor(RendererLayers& layers, const Editor& handle, const Paragraph& placeholder,
                 const toolkit::Rectangle& bounds, const toolkit::Padding& padding, const toolkit::Rectangle& viewport,
                 const EditorStyle& style, const std::optional<EditorFocus>& focus) {
  // The text area is the bounds shrunk by the padding, and nothing is drawn when it misses the
  // viewport.
  const toolkit::Rectangle text_bounds{bounds.x + padding.left, bounds.y + padding.top,
                                       bounds.width - padding.horizontal(), bounds.height - padding.vertical()};
  if (!intersect(text_bounds, viewport)) return;

  const Internal& in = handle.internal();
  const auto& lines = in.editor.buffer().lines();
  const toolkit::Point origin = text_bounds.position();
  // An empty buffer (no lines, or one empty line) shows the placeholder instead of the text.
  if (lines.empty() || (lines.size() == 1 && lines[0].text.empty())) {
    draw_paragraph(layers, style.placeholder, text_bounds, placeholder, ParagraphStyle{}, toolkit::Color::transparent,
                   text_bounds);
  } else if (const auto clip = intersect(text_bounds, toolkit::Rectangle::at(origin, in.bounds))) {
    with_stack(layers, [&](auto& stack) {
      stack.push_text_item(EditorItem{
          .position = origin,
          .color = style.text,
          .clip_bounds = *clip,
          .transformation = stack.transformation(),
          .editor = handle.downgrade(),
          .bounds = in.bounds,
      });
    });
  }

  // The selection and caret are drawn only for a focused editor.
  if (!focus) return;
  const auto shape = cursor_shape(handle);
  if (!shape) return;
  auto solid = [](toolkit::Rectangle r) {
    toolkit::Quad quad;
    quad.bounds = r;
    return quad;
  };
  if (const auto* rectangles = shape->selection()) {
    for (const toolkit::Rectangle& r : *rectangles) {
      const auto clipped = intersect(r + toolkit::Vector{origin.x, origin.y}, text_bounds);
      if (!clipped) continue;
      // Each edge is rounded rather than the position and size, so neighboring rectangles share
      // edges. Example: x 10.4 and width 5.3 give x 10 and width 6.
      const float x0 = std::round(clipped->x);
      const float y0 = std::round(clipped->y);
      const float x1 = std::round(clipped->x + clipped->width);
      const float y1 = std::round(clipped->y + clipped->height);
      fill_quad_color(layers, solid({x0, y0, x1 - x0, y1 - y0}), style.selection);
    }
  } else if (const auto* caret = shape->caret()) {
    // The caret needs both a focused window and the visible half of the blink.
    if (!focus->is_window_focused || !caret_visible(*focus)) return;
    const auto snap = snap_scale(layers);
    const float scale = snap ? (*snap)[0] * (*snap)[1] : 1.0f;
    // The width is one pixel when the snap scale product is 1 or more. Below that it widens, so a
    // product of 0.5 gives a width of 2 that still covers a device pixel.
    const float width = std::max(1.0f / scale, 1.0f);
    const toolkit::Rectangle r{origin.x + caret->x, origin.y + caret->y, width,
                               in.editor.buffer().metrics().line_height};
    if (const auto clipped = intersect(r, text_bounds)) fill_quad_color(layers, solid(*clipped), style.cursor);
  }
}

}  // namespace lumenplate

// Prints only the font and the bounds; `take` uses this in its fatal message.
fmt::format_context::iterator fmt::formatter<lumenplate::Internal>::format(const lumenplate::Internal& in,
                                                                           fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(),
                        "Internal {{ font: Font {{ family: {}, weight: {}, stretch: {}, style: {} }}, bounds: "
                        "Size {{ width: {}, height: {} }} }}",
                        lumenplate::family_text(in.font.family), in.font.weight, in.font.stretch, in.font.style,
                        in.bounds.width, in.bounds.height);
}
