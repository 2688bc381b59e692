/*
 * Lets the user select a text widget's paragraph with the pointer. Each call wraps the paragraph's
 * own buffer in a temporary engine editor, drives it with click and drag actions, and stores the
 * resulting selection ends in the paragraph's highlight. The highlight's rectangles come from
 * highlight_rectangles. Each method first calls make_unique, so layers that filed the paragraph
 * keep their state.
 */
#include "lumenplate/text/selection.h"

#include "lumenplate/text.h"
#include "platform/numeric.h"
#include "quillery/edit/action.h"
#include "quillery/edit/editor.h"

namespace lumenplate {

toolkit::Point SelectableText::origin() const {
  const ParagraphData& p = *holder_.paragraph;
  return paragraph_origin(bounds_, p.min_bounds, p.horizontal_alignment, p.vertical_alignment);
}

void SelectableText::select_between(toolkit::Point from, toolkit::Point to, std::uint8_t click_kind) {
  if (!selectable_) return;
  // The origin is taken before make_unique, and the pointer points are made relative to it.
  const toolkit::Point o = origin();
  ParagraphData& p = holder_.paragraph.make_unique();
  auto lock = shared_font_system().write("write font system");
  quillery::FontSystem& font_system = lock->font_system;

  quillery::Editor editor(quillery::BufferRef::borrowed(p.buffer));
  // saturating_cast keeps far-off coordinates at the int32 limits instead of letting them wrap
  // around.
  const auto x = platform::saturating_cast<std::int32_t>(from.x - o.x);
  const auto y = platform::saturating_cast<std::int32_t>(from.y - o.y);
  // Click kind 1 is a double click and 2 a triple click; any other value is a single click.
  switch (click_kind) {
    case 1: quillery::perform_editor_action(editor, font_system, quillery::action::DoubleClick{x, y}); break;
    case 2: quillery::perform_editor_action(editor, font_system, quillery::action::TripleClick{x, y}); break;
    default: quillery::perform_editor_action(editor, font_system, quillery::action::Click{x, y}); break;
  }
  // Dragging to the second point extends the selection from the click.
  quillery::perform_editor_action(editor, font_system,
                                  quillery::action::Drag{platform::saturating_cast<std::int32_t>(to.x - o.x),
                                                         platform::saturating_cast<std::int32_t>(to.y - o.y)});

  const auto bounds = quillery::editor_selection_bounds(editor);
  // Without selection bounds, any previous highlight is cleared.
  if (!bounds) {
    p.highlight.reset();
    return;
  }
  // A press that was dragged back onto itself at either end of the text
  // selects nothing.
  const quillery::Cursor cursor = editor.cursor();
  const auto& lines = p.buffer.lines();
  const bool at_start = cursor.line == 0 && cursor.index == 0;
  // The end of the text is the last line at its byte length; an empty buffer never counts as the
  // end.
  const bool at_end = !lines.empty() && cursor.line == lines.size() - 1 && cursor.index == lines.back().text.size();
  if (editor.selection().anchor == cursor && (at_start || at_end)) {
    p.highlight.reset();
    return;
  }
  const auto [start, end] = *bounds;
  p.highlight = TextHighlight{highlight_rectangles(p.buffer, start.line, start.index, end.line, end.index), start, end};
}

void SelectableText::select_all() {
  if (!selectable_) return;
  ParagraphData& p = holder_.paragraph.make_unique();
  const auto& lines = p.buffer.lines();
  const std::size_t last = lines.empty() ? 0 : lines.size() - 1;
  const quillery::Cursor start(0, 0, quillery::Affinity::Before);
  // An empty buffer gives (0, 0) for both ends.
  const quillery::Cursor end(last, lines.empty() ? 0 : lines.back().text.size(), quillery::Affinity::After);
  p.highlight = TextHighlight{highlight_rectangles(p.buffer, start.line, start.index, end.line, end.index), start, end};
}

void SelectableText::deselect() { holder_.paragraph.make_unique().highlight.reset(); }

std::optional<std::string> SelectableText::selected_text() {
  ParagraphData& p = holder_.paragraph.make_unique();
  if (!p.highlight) return std::nullopt;
  // The highlight is copied before the editor borrows the buffer.
  const TextHighlight highlight = *p.highlight;
  quillery::Editor editor(quillery::BufferRef::borrowed(p.buffer));
  // Anchor at the start and cursor at the end, so copy_selection returns exactly the highlighted
  // text.
  editor.set_selection(quillery::Selection::normal(highlight.start));
  editor.set_cursor(highlight.end);
  p.buffer.set_redraw(true);
  return editor.copy_selection();
}

}  // namespace lumenplate
