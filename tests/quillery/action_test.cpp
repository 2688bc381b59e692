// Editor actions: typing, line breaks, deletion, indentation, escape and
// scrolling with the change each records, undone by applying the reversed
// change; clicks, double and triple clicks and drags.
#include "quillery/edit/action.h"

#include <gtest/gtest.h>

#include <cmath>

#include "editor_support.h"
#include "support.h"

namespace quillery {
namespace {

using namespace editor_test;
using A = Affinity;

// One editing case: starting text, cursor and selection, the action, then the expected text,
// cursor, recorded change items and selection; positions are {line, byte index}.
TEST(EditorAction, EditsRecordTheirChangeAndUndo) {
  struct Case {
    const char* name;
    std::string text;
    Cursor cursor;
    Selection selection;
    Action action;
    std::string after;
    Cursor cursor_after;
    std::vector<ChangeItem> items;
    // Width used by Indent and Unindent. At 8, Indent after a letter inserts a full 8 spaces (2 to
    // 10), and after the blanks at 2..4 it inserts 6 so that run reaches 8 wide. Inside leading
    // blanks it goes to the next multiple (2 to 8); Unindent at width 4 removes back to the
    // previous stop (6 spaces to 4).
    std::uint16_t tab_width = 8;
    // With auto-indent, Enter copies the line's leading tab and two spaces onto the new line, even
    // when the cursor stands at the line start before those blanks.
    bool auto_indent = false;
    // Set only by the line-indenting rows: the anchor shifts with its line, as {0,0} to {0,4}, so
    // the selection stays; other rows expect none.
    Selection selection_after = Selection::none();
  };
  const Selection none = Selection::none();
  // Cursors count bytes, so the two-byte é typed at byte 1 leaves the cursor at 3. Each item is
  // {start, end, text, inserted}, and typing over a selection records the removal first. Backspace
  // takes a lone combining mark, Delete a whole cluster, and a joined CR LF pair goes as one item.
  // Carriage return, escape, U+0085 and a lone surrogate are refused, while U+0092 is inserted.
  const std::vector<Case> cases = {
      // Typing.
      {"a letter", "ab", {0, 1}, none, action::Insert{U'\u00E9'}, "a\u00E9b", {0, 3},
       {{{0, 1}, {0, 3}, "\u00E9", true}}},
      {"a tab", "ab", {0, 1}, none, action::Insert{U'\t'}, "a\tb", {0, 2}, {{{0, 1}, {0, 2}, "\t", true}}},
      {"U+0092 is typed like a letter", "", {0, 0}, none, action::Insert{U'\u0092'}, "\u0092", {0, 2},
       {{{0, 0}, {0, 2}, "\u0092", true}}},
      {"over a selection", "abcd", {0, 3}, Selection::normal({0, 1}), action::Insert{U'x'}, "axd", {0, 2},
       {{{0, 1}, {0, 3}, "bc", false}, {{0, 1}, {0, 2}, "x", true}}},
      {"a line feed is Enter", "ab", {0, 1}, none, action::Insert{U'\n'}, "a\nb", {1, 0},
       {{{0, 1}, {1, 0}, "\n", true}}},
      // Line breaks.
      {"Enter with auto-indent", "\t  foo", {0, 5}, none, action::Enter{}, "\t  fo\n\t  o", {1, 3},
       {{{0, 5}, {1, 3}, "\n\t  ", true}}, 8, true},
      {"Enter with auto-indent at the line start", "\t  foo", {0, 0}, none, action::Enter{}, "\n\t  \t  foo", {1, 3},
       {{{0, 0}, {1, 3}, "\n\t  ", true}}, 8, true},
      {"Enter without auto-indent", "  ab", {0, 4}, none, action::Enter{}, "  ab\n", {1, 0},
       {{{0, 4}, {1, 0}, "\n", true}}},
      // Deletion.
      {"Backspace removes only a combining mark", "e\u0301", {0, 3}, none, action::Backspace{}, "e", {0, 1},
       {{{0, 1}, {0, 3}, "\u0301", false}}},
      {"Delete removes the whole cluster", "e\u0301", {0, 0}, none, action::Delete{}, "", {0, 0},
       {{{0, 0}, {0, 3}, "e\u0301", false}}},
      {"Delete from inside a cluster", "xe\u0301y", {0, 2}, none, action::Delete{}, "xy", {0, 1},
       {{{0, 1}, {0, 4}, "e\u0301", false}}},
      {"Backspace at a line start joins the lines", "ab\r\ncd\n", {1, 0}, none, action::Backspace{}, "abcd\n",
       {0, 2}, {{{0, 2}, {1, 0}, "\r\n", false}}},
      {"Backspace at the text start", "ab", {0, 0}, none, action::Backspace{}, "ab", {0, 0}, {}},
      {"Backspace over a selection", "abcd", {0, 1}, Selection::normal({0, 3}), action::Backspace{}, "ad", {0, 1},
       {{{0, 1}, {0, 3}, "bc", false}}},
      {"Delete at a line end joins the next line", "ab\ncd", {0, 2}, none, action::Delete{}, "abcd", {0, 2},
       {{{0, 2}, {1, 0}, "\n", false}}},
      {"Delete at the text end", "ab", {0, 2}, none, action::Delete{}, "ab", {0, 2}, {}},
      // Indentation.
      {"Indent after a letter", "ab", {0, 2}, none, action::Indent{}, "ab        ", {0, 10},
       {{{0, 2}, {0, 10}, "        ", true}}},
      {"Indent after blanks", "ab  ", {0, 4}, none, action::Indent{}, "ab        ", {0, 10},
       {{{0, 4}, {0, 10}, "      ", true}}},
      {"Indent inside the leading blanks", "  x", {0, 2}, none, action::Indent{}, "        x", {0, 8},
       {{{0, 2}, {0, 8}, "      ", true}}},
      {"Indent selected lines", "x\n  y", {1, 3}, Selection::normal({0, 0}), action::Indent{}, "    x\n    y",
       {1, 5}, {{{0, 0}, {0, 4}, "    ", true}, {{1, 2}, {1, 4}, "  ", true}}, 4, false, Selection::normal({0, 4})},
      {"Indent skips blank lines of a selection", "a\n  \nb", {2, 1}, Selection::line({0, 0}), action::Indent{},
       "    a\n  \n    b", {2, 5}, {{{0, 0}, {0, 4}, "    ", true}, {{2, 0}, {2, 4}, "    ", true}}, 4, false,
       Selection::line({0, 4})},
      {"Unindent a line without indent", "x", {0, 1}, none, action::Unindent{}, "x", {0, 1}, {}, 4},
      {"Unindent to the previous stop", "      abc", {0, 8}, none, action::Unindent{}, "    abc", {0, 6},
       {{{0, 4}, {0, 6}, "  ", false}}, 4},
      {"Unindent a whole step", "    abc", {0, 5}, none, action::Unindent{}, "abc", {0, 1},
       {{{0, 0}, {0, 4}, "    ", false}}, 4},
      {"Unindent with the cursor inside the step", "    abc", {0, 2}, none, action::Unindent{}, "abc", {0, 0},
       {{{0, 0}, {0, 4}, "    ", false}}, 4},
      {"Unindent after wide blanks", "\u3000\u3000\u3000\u3000  x", {0, 13}, none, action::Unindent{},
       "\u3000\u3000\u3000\u3000x", {0, 12}, {{{0, 12}, {0, 14}, "  ", false}}, 4},
      {"Unindent selected lines", "  a\n      b", {1, 7}, Selection::normal({0, 3}), action::Unindent{}, "a\n    b",
       {1, 5}, {{{0, 0}, {0, 2}, "  ", false}, {{1, 4}, {1, 6}, "  ", false}}, 4, false, Selection::normal({0, 1})},
      // Refused characters change nothing.
      {"a carriage return", "ab", {0, 1}, none, action::Insert{U'\r'}, "ab", {0, 1}, {}},
      {"an escape character", "ab", {0, 1}, none, action::Insert{U'\x1b'}, "ab", {0, 1}, {}},
      {"a C1 control", "ab", {0, 1}, none, action::Insert{U'\u0085'}, "ab", {0, 1}, {}},
      {"not a scalar value", "ab", {0, 1}, none, action::Insert{char32_t{0xD800}}, "ab", {0, 1}, {}},
  };
  // Each row builds a fresh editor, so no state carries between rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Editor ed(buffer_of(c.text));
    ed.with_buffer_mut([&](Buffer& b) { b.set_tab_width(c.tab_width); });
    ed.set_auto_indent(c.auto_indent);
    ed.set_cursor(c.cursor);
    ed.set_selection(c.selection);
    // Cleared so the check below sees only what the action itself reported.
    ed.set_cursor_moved(false);
    const std::string before = text_of(ed.buffer());

    // Edits between start_change and finish_change are collected into one Change.
    ed.start_change();
    perform_editor_action(ed, fonts(), c.action);
    Change change = *ed.finish_change();

    EXPECT_EQ(text_of(ed.buffer()), c.after);
    EXPECT_EQ(ed.cursor(), c.cursor_after);
    // A row whose cursor does not move must leave cursor_moved false.
    EXPECT_EQ(ed.cursor_moved(), c.cursor_after != c.cursor);
    EXPECT_EQ(ed.selection(), c.selection_after);
    EXPECT_EQ(change.items, c.items);
    // Checks that the recorded items are enough to restore the starting text.
    reverse_change(change);
    ed.apply_change(change);
    EXPECT_EQ(text_of(ed.buffer()), before);
  }
}

// Each refusal logs one line, showing the character in escaped form.
TEST(EditorAction, RefusedControlCharactersAreLogged) {
  Editor ed(buffer_of("ab"));
  test::LogCapture log;
  perform_editor_action(ed, fonts(), action::Insert{U'\r'});
  perform_editor_action(ed, fonts(), action::Insert{U'\x1b'});
  perform_editor_action(ed, fonts(), action::Insert{U'\0'});
  EXPECT_EQ(log.messages("quillery::edit::editor"),
            (std::vector<std::string>{"Refusing to insert control character '\\r'",
                                      "Refusing to insert control character '\\u{1b}'",
                                      "Refusing to insert control character '\\0'"}));
}

TEST(EditorAction, EscapeScrollAndMotion) {
  Editor ed(buffer_of("abc\ndef", {14.0F, 20.0F}, 200.0F, 20.0F));
  ed.set_selection(Selection::normal({0, 1}));
  ed.with_buffer_mut([](Buffer& b) { b.set_redraw(false); });
  // Escape clears the selection and asks for a redraw.
  perform_editor_action(ed, fonts(), action::Escape{});
  EXPECT_TRUE(ed.selection().is_none());
  EXPECT_TRUE(ed.buffer().redraw());

  // Scrolling by nothing changes nothing; a real scroll is owed to the
  // next pass, which normalises it.
  ed.with_buffer_mut([](Buffer& b) { b.set_redraw(false); });
  perform_editor_action(ed, fonts(), action::Scroll{0.0F});
  EXPECT_FALSE(ed.buffer().redraw());
  EXPECT_EQ(ed.buffer().dirty(), 0);
  // A real scroll only marks the buffer SCROLL-dirty; shaping then turns the offset of 25 into
  // Scroll{1, 0.0, 0.0}.
  perform_editor_action(ed, fonts(), action::Scroll{25.0F});
  EXPECT_EQ(ed.buffer().dirty(), BufferDirty::SCROLL);
  ed.with_buffer_mut([](Buffer& b) { b.shape_until_scroll(fonts()); });
  EXPECT_EQ(ed.buffer().scroll(), (Scroll{1, 0.0F, 0.0F}));

  // A motion moves the cursor and remembers a column for vertical moves;
  // the selection stays.
  ed.set_selection(Selection::normal({0, 0}));
  ed.set_cursor_moved(false);
  perform_editor_action(ed, fonts(), action::Motion{motion::Right{}});
  EXPECT_EQ(ed.cursor(), Cursor(0, 1, A::Before));
  EXPECT_TRUE(ed.cursor_moved());
  EXPECT_FALSE(ed.selection().is_none());
  perform_editor_action(ed, fonts(), action::Motion{motion::Down{}});
  EXPECT_EQ(ed.cursor(), Cursor(1, 1, A::After));
  EXPECT_EQ(ed.cursor_x_opt(), 1);
}

TEST(EditorAction, ClicksSelectAndDragsExtend) {
  Editor ed(buffer_of("say hello there\nsecond line", {28.0F, 34.0F}, 400.0F, 100.0F));
  // Glyph 6 of the first layout line is the 'l' at byte 6 of "say hello there".
  const LayoutGlyph& l = ed.buffer().lines()[0].layout_opt.get()[0].glyphs[6];
  // On the left half of the 'l' at byte 6.
  const auto x = static_cast<std::int32_t>(std::lround(l.x + l.w * 0.25F));
  // Guards the rounding: the click must stay on the glyph's left half to land before it.
  ASSERT_LT(static_cast<float>(x), l.x + l.w * 0.5F);

  ed.set_selection(Selection::normal({1, 0}));
  perform_editor_action(ed, fonts(), action::Click{x, 10});
  // A click on the left half of 'l' puts the cursor at byte 6 with After affinity and clears the
  // earlier selection.
  EXPECT_EQ(ed.cursor(), Cursor(0, 6, A::After));
  EXPECT_TRUE(ed.selection().is_none());

  // Double and triple clicks at the same place select the word and then the whole line around byte
  // 6.
  perform_editor_action(ed, fonts(), action::DoubleClick{x, 10});
  EXPECT_EQ(ed.selection(), Selection::word({0, 6, A::After}));
  EXPECT_EQ(ed.copy_selection(), "hello");

  perform_editor_action(ed, fonts(), action::TripleClick{x, 10});
  EXPECT_EQ(ed.selection(), Selection::line({0, 6, A::After}));
  EXPECT_EQ(ed.copy_selection(), "say hello there");

  // A drag after a click extends a normal selection from the click.
  perform_editor_action(ed, fonts(), action::Click{x, 10});
  perform_editor_action(ed, fonts(), action::Drag{x, 40});
  EXPECT_EQ(ed.selection(), Selection::normal({0, 6, A::After}));
  EXPECT_EQ(ed.cursor().line, 1U);

  // Below the last visible line: the end of that line, selection cleared.
  ed.set_cursor_moved(false);
  // A click below the last line puts the cursor at the end of "second line", byte 11, with Before
  // affinity.
  perform_editor_action(ed, fonts(), action::Click{5, 95});
  EXPECT_EQ(ed.cursor(), Cursor(1, 11, A::Before));
  EXPECT_TRUE(ed.selection().is_none());
  EXPECT_TRUE(ed.cursor_moved());
}

TEST(EditorAction, StaleCursorAndAnchorAreMovedOntoTheText) {
  Editor ed(buffer_of("abc\ndef"));
  ed.set_cursor(Cursor(1, 3));
  ed.set_selection(Selection::normal({1, 1}));
  // The text shrinks behind the editor's back.
  ed.with_buffer_mut([](Buffer& b) { b.set_buffer_text("x", Attrs{}, Shaping::Advanced); });
  // Backspace first brings the cursor at (1,3) and the anchor at (1,1) onto the one-line text;
  // nothing is removed and the cursor ends at (0,1).
  perform_editor_action(ed, fonts(), action::Backspace{});
  EXPECT_EQ(text_of(ed.buffer()), "x");
  EXPECT_EQ(ed.cursor(), Cursor(0, 1));
  perform_editor_action(ed, fonts(), action::Delete{});
  // Delete at the text end and Unindent without indent change nothing; only Enter adds its line
  // break.
  perform_editor_action(ed, fonts(), action::Unindent{});
  perform_editor_action(ed, fonts(), action::Enter{});
  EXPECT_EQ(text_of(ed.buffer()), "x\n");
}

}  // namespace
}  // namespace quillery
