// The editor's primitives: insertion and deletion with their line endings
// and attributes, selections, copying, recorded changes replayed forwards
// and backwards, copy-on-write of a shared buffer, and positions from
// outside moved onto the text.
#include "quillery/edit/editor.h"

#include <gtest/gtest.h>

#include "editor_support.h"
#include "support.h"

namespace quillery {
namespace {

using namespace editor_test;
using A = Affinity;
using E = LineEnding;

Editor editor_of(std::string_view text) { return Editor(buffer_of(text)); }

// Applies `change` reversed and checks that the text is `before` again.
void expect_undone(Editor& ed, Change change, const std::string& before) {
  reverse_change(change);
  ed.apply_change(change);
  EXPECT_EQ(text_of(ed.buffer()), before);
}

// Each case makes one insert inside start_change/finish_change, checks the lines and the cursor
// insert_at returns, and then undoes it. For example, "x\ny" into "ab" at (0, 1) gives "ax"+Lf and
// "yb", and the returned cursor (1, 1) sits just after "y".
TEST(EditorInsert, LinesEndingsAndReturnedCursor) {
  struct Case {
    const char* name;
    std::string text;
    Cursor at;
    std::string inserted;
    Lines lines;
    Cursor returned;
  };
  // In the CrLf case the original line's CrLf goes with its tail "b" onto the last inserted line.
  // "\n\r" counts as one LfCr ending. Byte 1 inside the two-byte é is moved back to 0. The lone
  // 0xff becomes the three-byte U+FFFD, so the returned index is 1 + 3 = 4.
  const std::vector<Case> cases = {
      {"two lines into one", "ab", {0, 1}, "x\ny", {{"ax", E::Lf}, {"yb", E::None}}, {1, 1}},
      {"a line break at the end", "ab", {0, 2}, "\n", {{"ab", E::Lf}, {"", E::None}}, {1, 0}},
      {"plain text", "ab\ncd", {1, 1, A::After}, "xyz", {{"ab", E::Lf}, {"cxyzd", E::None}}, {1, 4, A::After}},
      {"CrLf kept on the line that gets the tail", "ab\r\ncd", {0, 1}, "1\n2\n3",
       {{"a1", E::Lf}, {"2", E::Lf}, {"3b", E::CrLf}, {"cd", E::None}}, {2, 1}},
      {"mixed endings inserted", "", {0, 0}, "a\r\nb\rc\n\rd", {{"a", E::CrLf}, {"b", E::Cr}, {"c", E::LfCr}, {"d", E::None}},
       {3, 1}},
      {"a line beyond the buffer appends one", "ab", {9, 4}, "z", {{"ab", E::Lf}, {"z", E::None}}, {1, 1}},
      {"an index off a character boundary", "\u00E9t\u00E9", {0, 1}, "-", {{"-\u00E9t\u00E9", E::None}}, {0, 1}},
      {"ill-formed UTF-8", "ab", {0, 1}, "\xff", {{"a\xEF\xBF\xBD" "b", E::None}}, {0, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Editor ed = editor_of(c.text);
    const std::string before = text_of(ed.buffer());
    ed.start_change();
    // The returned cursor is the position just past the inserted text, with the requested affinity
    // kept.
    EXPECT_EQ(ed.insert_at(c.at, c.inserted), c.returned);
    EXPECT_EQ(lines_of(ed.buffer()), c.lines);
    // One insert item, undone by its reverse.
    const Change change = *ed.finish_change();
    // A single insert_at records exactly one insert item, and that item's end equals the returned
    // cursor.
    ASSERT_EQ(change.items.size(), 1U);
    EXPECT_TRUE(change.items[0].insert);
    EXPECT_EQ(change.items[0].end, c.returned);
    // Only cases placed on an existing line are checked for undo; the line-9 append case is left
    // out.
    if (c.at.line < 9) expect_undone(ed, change, before);
  }
}

// An empty insert leaves the cursor where it was and records no item. finish_change still yields a
// change, but its item list is empty.
TEST(EditorInsert, EmptyTextRecordsNothing) {
  Editor ed = editor_of("ab");
  ed.start_change();
  EXPECT_EQ(ed.insert_at(Cursor(0, 1), ""), Cursor(0, 1));
  EXPECT_TRUE(ed.finish_change()->items.empty());
}

TEST(EditorInsert, AttributesFollowTheText) {
  Attrs bold;
  bold.weight = Weight::BOLD;
  Editor ed = editor_of("abcd");
  // The span {1, 3} makes bytes 1 and 2 ("bc") bold.
  ed.with_buffer_mut([&](Buffer& b) { b.lines_mut()[0].attrs_list.add_span({1, 3}, bold); });
  // Typed inside the bold span the text is bold too; typed after it, not.
  ed.insert_at(Cursor(0, 2), "XY");
  ed.insert_at(Cursor(0, 6), "z");
  const auto& list = ed.buffer().lines()[0].attrs_list;
  EXPECT_EQ(ed.buffer().lines()[0].text, "abXYcdz");
  EXPECT_EQ(list.get_span(1).weight, Weight::BOLD);
  EXPECT_EQ(list.get_span(3).weight, Weight::BOLD);
  EXPECT_EQ(list.get_span(4).weight, Weight::BOLD);
  EXPECT_EQ(list.get_span(5).weight, Weight::NORMAL);
  EXPECT_EQ(list.get_span(6).weight, Weight::NORMAL);

  // A given list is divided among the inserted lines by byte.
  AttrsList given(Attrs{});
  given.add_span({0, 2}, bold);
  given.add_span({3, 4}, bold);
  Editor other = editor_of("");
  other.insert_at(Cursor(0, 0), "ab\ncd", &given);
  EXPECT_EQ(other.buffer().lines()[0].attrs_list.get_span(1).weight, Weight::BOLD);
  EXPECT_EQ(other.buffer().lines()[1].attrs_list.get_span(0).weight, Weight::BOLD);
  EXPECT_EQ(other.buffer().lines()[1].attrs_list.get_span(1).weight, Weight::NORMAL);
}

// Each case deletes one range and checks the lines left behind. The recorded text keeps its
// original endings (for example "b\r\nc"), so re-inserting it restores the exact bytes.
TEST(EditorDelete, RangesEndingsAndRecordedText) {
  struct Case {
    const char* name;
    std::string text;
    Cursor start;
    Cursor end;
    Lines lines;
    std::string deleted;
  };
  // When lines join, the result takes the end line's ending, so "a\r\nb\nc" keeps the Lf. A far
  // end such as (7, 9) clamps to (1, 2), the end of "cd", so only "d" goes.
  const std::vector<Case> cases = {
      {"across a CrLf", "ab\r\ncd", {0, 1}, {1, 1}, {{"ad", E::None}}, "b\r\nc"},
      {"within a line", "abcd\n", {0, 1}, {0, 3}, {{"ad", E::Lf}, {"", E::None}}, "bc"},
      {"whole middle lines", "a\nbb\r\ncc\rd", {0, 1}, {3, 0}, {{"ad", E::None}}, "\nbb\r\ncc\r"},
      {"the joined line keeps the end line's ending", "a\r\nb\nc", {0, 1}, {1, 1}, {{"a", E::Lf}, {"c", E::None}},
       "\r\nb"},
      {"ends given backwards are put in order", "abc", {0, 3}, {0, 1}, {{"a", E::None}}, "bc"},
      {"ends beyond the buffer are moved onto it", "ab\ncd", {1, 1}, {7, 9}, {{"ab", E::Lf}, {"c", E::None}}, "d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Editor ed = editor_of(c.text);
    const std::string before = text_of(ed.buffer());
    ed.start_change();
    ed.delete_range(c.start, c.end);
    EXPECT_EQ(lines_of(ed.buffer()), c.lines);
    const Change change = *ed.finish_change();
    ASSERT_EQ(change.items.size(), 1U);
    EXPECT_EQ(change.items[0].text, c.deleted);
    EXPECT_FALSE(change.items[0].insert);
    // Re-inserting the recorded text, line endings included, undoes it.
    expect_undone(ed, change, before);
  }
}

// Bounds always come back ordered, whichever of cursor and anchor comes first. A copy turns CrLf
// into "\n". A word selection spreads both ends to word edges, and a line selection runs from the
// start of the first line to the end of the last.
TEST(EditorSelection, BoundsAndCopy) {
  struct Case {
    const char* name;
    std::string text;
    Cursor cursor;
    Selection selection;
    Cursor start;
    Cursor end;
    std::string copied;
  };
  // With both ends at byte 4 of "say hello there", the word bounds cover bytes 0 to 9, "say
  // hello". In the last case the anchor (9, 9) clamps to (1, 2).
  const std::vector<Case> cases = {
      {"normal, anchor after the cursor", "ab\r\ncd", {0, 1}, Selection::normal({1, 1, A::After}), {0, 1},
       {1, 1, A::After}, "b\nc"},
      {"normal, anchor before the cursor", "hello", {0, 4}, Selection::normal({0, 1}), {0, 1}, {0, 4}, "ell"},
      {"word inside a word", "say hello there", {0, 5}, Selection::word({0, 7}), {0, 4}, {0, 9}, "hello"},
      {"word at a word's first byte", "say hello there", {0, 4}, Selection::word({0, 4}), {0, 0}, {0, 9},
       "say hello"},
      {"line", "one\ntwo\nthree", {2, 1}, Selection::line({1, 2, A::After}), {1, 0}, {2, 5}, "two\nthree"},
      {"anchor beyond the buffer", "ab\ncd", {0, 0}, Selection::normal({9, 9}), {0, 0}, {1, 2}, "ab\ncd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Editor ed = editor_of(c.text);
    ed.set_cursor(c.cursor);
    ed.set_selection(c.selection);
    const auto bounds = editor_selection_bounds(ed);
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->first, c.start);
    EXPECT_EQ(bounds->second, c.end);
    EXPECT_EQ(ed.copy_selection(), c.copied);
  }
  // With no selection set, the bounds, the copy and the delete all report nothing.
  Editor ed = editor_of("abc");
  EXPECT_FALSE(editor_selection_bounds(ed));
  EXPECT_FALSE(ed.copy_selection());
  EXPECT_FALSE(ed.delete_selection());
}

// Setting an equal selection leaves the redraw flag clear. A change of affinity alone counts as a
// different selection and sets it.
TEST(EditorSelection, SetSelectionAndCursorOnlyWriteChanges) {
  Editor ed = editor_of("hello\nworld");
  ed.set_selection(Selection::normal({0, 2}));
  ed.with_buffer_mut([](Buffer& b) { b.set_redraw(false); });
  ed.set_selection(Selection::normal({0, 2}));
  EXPECT_FALSE(ed.buffer().redraw());
  ed.set_selection(Selection::normal({0, 2, A::After}));
  EXPECT_TRUE(ed.buffer().redraw());

  // A placed cursor is moved onto the text; only a change counts as a move.
  ed.with_buffer_mut([](Buffer& b) { b.set_redraw(false); });
  ed.set_cursor(Cursor(0, 0));
  EXPECT_FALSE(ed.cursor_moved());
  EXPECT_FALSE(ed.buffer().redraw());
  ed.set_cursor(Cursor(5, 40, A::After));
  EXPECT_EQ(ed.cursor(), Cursor(1, 5, A::After));
  EXPECT_TRUE(ed.cursor_moved());
  EXPECT_TRUE(ed.buffer().redraw());

  // Deleting the selection moves the cursor to its start.
  ed.set_cursor(Cursor(1, 2));
  ed.set_selection(Selection::normal({0, 3}));
  EXPECT_TRUE(ed.delete_selection());
  EXPECT_EQ(ed.cursor(), Cursor(0, 3));
  EXPECT_TRUE(ed.selection().is_none());
  EXPECT_EQ(text_of(ed.buffer()), "helrld");
}

// Trace: inserting "A\nB" gives "A" / "Bone" / "two". Deleting (1, 1)..(2, 1) removes "one\nt",
// leaving "A" / "Bwo". The "\r\n" at (1, 0) then adds an empty CrLf line.
TEST(EditorChange, ReplayForwardsAndBackwards) {
  Editor ed = editor_of("one\ntwo");
  ed.start_change();
  ed.insert_string("A\nB");  // at (0, 0)
  ed.delete_range(Cursor(1, 1), Cursor(2, 1));
  ed.insert_at(Cursor(1, 0), "\r\n");
  const Change change = *ed.finish_change();
  ASSERT_EQ(change.items.size(), 3U);
  const std::string after = text_of(ed.buffer());
  EXPECT_EQ(after, "A\n\r\nBwo");

  // The undo runs the items last-first, each flipped: the "\r\n" insert becomes a delete.
  Change undo = change;
  reverse_change(undo);
  EXPECT_EQ(undo.items.front().text, "\r\n");
  EXPECT_FALSE(undo.items.front().insert);
  ed.apply_change(undo);
  EXPECT_EQ(text_of(ed.buffer()), "one\ntwo");
  // Replaying forwards rebuilds the same text and leaves the cursor at the end of the last item.
  ed.apply_change(change);
  EXPECT_EQ(text_of(ed.buffer()), after);
  EXPECT_EQ(ed.cursor(), Cursor(2, 0));  // the last item's end
}

// While a recording holds items, apply_change logs and does nothing. The pending change comes back
// intact with its one item.
TEST(EditorChange, RefusedWhileAChangeIsPending) {
  Editor ed = editor_of("ab");
  Change change{{ChangeItem{Cursor(0, 0), Cursor(0, 1), "x", true}}};
  ed.start_change();
  ed.insert_at(Cursor(0, 2), "c");
  test::LogCapture log;
  ed.apply_change(change);
  EXPECT_EQ(text_of(ed.buffer()), "abc");
  EXPECT_EQ(log.messages("quillery::edit::editor"),
            std::vector<std::string>{"pending change caused apply_change to be ignored!"});
  EXPECT_EQ(ed.change()->items.size(), 1U);  // put back

  // An empty pending change is dropped, and recording stops.
  ed.finish_change();
  // An empty pending change does not block: it is dropped, recording stops, and the stale change
  // applies.
  ed.start_change();
  ed.apply_change(change);
  EXPECT_EQ(text_of(ed.buffer()), "xabc");
  EXPECT_FALSE(ed.change());
}

// Trace on "été\nsecond": the first delete clamps both ends to (1, 6) and removes nothing. "!" at
// byte 1, inside é, moves to byte 0, giving "!été". The third item is ordered to (0, 3)..(1, 6)
// and cuts from "t" to the end, leaving "!é". The "?" clamps to (0, 3), giving "!é?", with the
// cursor after it at byte 4.
TEST(EditorChange, ItemsOutsideTheTextAreMovedOntoIt) {
  // A change recorded against a longer text, replayed after the text was
  // replaced: nothing may end the program.
  Editor ed = editor_of("\u00E9t\u00E9\nsecond");
  const Change stale{{
      ChangeItem{Cursor(7, 3), Cursor(9, 2), "zz", false},
      ChangeItem{Cursor(0, 1), Cursor(0, 3), "!", true},
      ChangeItem{Cursor(1, 99), Cursor(0, 3), "", false},
      ChangeItem{Cursor(42, 42), Cursor(42, 43), "?", true},
  }};
  ed.apply_change(stale);
  EXPECT_EQ(lines_of(ed.buffer()), (Lines{{"!\u00E9?", E::None}}));
  EXPECT_EQ(ed.cursor(), Cursor(0, 4));
}

TEST(BufferRefs, SharedBuffersAreCopiedOnWrite) {
  auto shared = std::make_shared<Buffer>(buffer_of("abc"));
  std::weak_ptr<Buffer> weak = shared;
  std::shared_ptr<Buffer> other = shared;

  Editor ed(BufferRef::shared(shared));
  shared.reset();
  ed.insert_at(Cursor(0, 3), "d");
  // Another strong handle exists: the editor writes a clone.
  EXPECT_EQ(other->lines()[0].text, "abc");
  EXPECT_EQ(ed.buffer().lines()[0].text, "abcd");
  EXPECT_NE(ed.buffer_ref().shared_handle(), other);
  EXPECT_FALSE(weak.expired());  // the old allocation lives on in the other handle

  // The only strong handle: the buffer still moves to a fresh allocation,
  // so weak handles taken before the write stop resolving.
  std::weak_ptr<Buffer> before = ed.buffer_ref().shared_handle();
  ed.with_buffer_mut([](Buffer& b) { b.set_redraw(true); });
  EXPECT_TRUE(before.expired());
  EXPECT_EQ(ed.buffer().lines()[0].text, "abcd");

  // Borrowed and owned buffers are written in place.
  Buffer outside = buffer_of("xy");
  Editor borrowing(BufferRef::borrowed(outside));
  borrowing.insert_at(Cursor(0, 0), "w");
  EXPECT_EQ(outside.lines()[0].text, "wxy");
  EXPECT_TRUE(borrowing.buffer_ref().is_borrowed());
  EXPECT_TRUE(Editor(buffer_of("")).buffer_ref().is_owned());
}

}  // namespace
}  // namespace quillery
