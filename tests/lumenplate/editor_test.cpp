/*
 * Tests the lumenplate Editor, which wraps a quillery editor and an undo history. It covers typed
 * edits, motions, selections and clicks, undo and redo, replace_text, offsets into masked text,
 * bullet masking, the input-method area, cursor shape caching, how sync_with_widget logs and
 * configures the buffer, content size and scrolling, drawing with a blinking caret, and the rules
 * for handles, checked by death tests. Most tests start from editor_with, which syncs the editor
 * at 400 × 200 with Fira Sans 20 px and a 25 px line. That is why a caret or an input-method area
 * is 25 high and a second line starts at y 25. Internal state is read through e.internal().
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "lumenplate/text/editor.h"
#include "tests/lumenplate/text_support.h"

namespace lumenplate {
namespace {

using test::fira;
using toolkit::EditorEdit;
using toolkit::EditorEditKind;
using toolkit::EditorMotion;
namespace ea = toolkit::editor_action;

// An editor laid out in Fira Sans 20 px, 400 × 200.
Editor editor_with(std::string_view text) {
  // Sync runs before any action, so layout-dependent steps such as clicks and cursor shapes
  // already have laid-out lines.
  Editor e = new_editor_with_text(text);
  // The absolute line height of 25 is what the tests on caret height and line offsets expect.
  sync_with_widget(e, {400, 200}, fira(), 20, toolkit::LineHeight::absolute(25), toolkit::wrap_mode::word, 0);
  return e;
}

// Each character is its own insert edit, so typing "abc" leaves three history entries. The cast is
// meant for ASCII input.
void type(Editor& e, std::string_view ascii) {
  for (char c : ascii) handle_action(e, ea::Edit{EditorEdit::insert(static_cast<char32_t>(c))});
}
// Applies an edit that carries only its kind, such as Undo, Enter or Backspace.
void act(Editor& e, EditorEditKind kind) { handle_action(e, ea::Edit{EditorEdit::of(kind)}); }

// Reads the cursor from the wrapped quillery editor.
quillery::Cursor cursor_of(const Editor& e) { return e.internal().editor.cursor(); }

class EditorTest : public ::testing::Test {
 protected:
  // Calling fira() here runs it before each test body, ahead of any editor laid out with it.
  void SetUp() override { fira(); }
};

TEST_F(EditorTest, UndoAndRedoWalkTheHistory) {
  Editor e = editor_with("");
  type(e, "abc");
  EXPECT_EQ(editor_text(e), "abc");
  // One history entry per typed character.
  EXPECT_EQ(e.internal().history.size(), 3u);

  for (std::string_view expected : {"ab", "a", ""}) {
    act(e, EditorEditKind::Undo);
    EXPECT_EQ(editor_text(e), expected);
  }
  // An undo with nothing left changes nothing, and the position stays at 0.
  act(e, EditorEditKind::Undo);  // nothing left to undo
  EXPECT_EQ(editor_text(e), "");
  EXPECT_EQ(e.internal().history_position, 0u);

  for (std::string_view expected : {"a", "ab", "abc"}) {
    act(e, EditorEditKind::Redo);
    EXPECT_EQ(editor_text(e), expected);
  }
  // A redo at the end changes nothing and does not grow the history.
  act(e, EditorEditKind::Redo);  // nothing left to redo
  EXPECT_EQ(editor_text(e), "abc");
  EXPECT_EQ(e.internal().history.size(), 3u);

  // A new edit after an undo cuts the redo side off.
  act(e, EditorEditKind::Undo);
  // After two undos the text is "a" and the position is 1.
  act(e, EditorEditKind::Undo);
  type(e, "x");
  EXPECT_EQ(editor_text(e), "ax");
  // Typing "x" drops the undone "b" and "c" entries, leaving the entries for "a" and "x".
  EXPECT_EQ(e.internal().history.size(), 2u);
  act(e, EditorEditKind::Redo);
  EXPECT_EQ(editor_text(e), "ax");

  // An edit that changes nothing records nothing.
  handle_action(e, ea::Move{EditorMotion::DocumentStart});
  act(e, EditorEditKind::Backspace);
  // A backspace at the document start changes no text, so no entry is added.
  EXPECT_EQ(e.internal().history.size(), 2u);
}

TEST_F(EditorTest, EditsByKind) {
  struct Case {
    EditorEdit edit;
    std::string_view before;
    std::size_t cursor;  // byte in line 0
    std::string_view after;
  };
  const Case cases[] = {
      {EditorEdit::paste("XY"), "abc", 1, "aXYbc"},
      {EditorEdit::of(EditorEditKind::Enter), "abc", 1, "a\nbc"},
      {EditorEdit::of(EditorEditKind::Delete), "abc", 1, "ac"},
      {EditorEdit::of(EditorEditKind::DeletePreviousWord), "one two three", 7, "one  three"},
      {EditorEdit::of(EditorEditKind::DeleteNextWord), "one two three", 4, "one  three"},
      {EditorEdit::of(EditorEditKind::DeleteToLineStart), "one two", 4, "two"},
      {EditorEdit::of(EditorEditKind::DeleteToLineEnd), "one two", 3, "one"},
  };
  for (const auto& c : cases) {
    Editor e = editor_with(c.before);
    // With no anchor there is no selection, so each edit works at the cursor alone.
    place_cursor(e, {{0, c.cursor}, std::nullopt});
    handle_action(e, ea::Edit{c.edit});
    EXPECT_EQ(editor_text(e), c.after) << c.before;
    // Each kind of edit records exactly one history entry, and a single undo restores the original
    // text.
    EXPECT_EQ(e.internal().history.size(), 1u) << c.before;
    act(e, EditorEditKind::Undo);
    EXPECT_EQ(editor_text(e), c.before);
  }
}

TEST_F(EditorTest, MovesSelectionsAndClicks) {
  Editor e = editor_with("hello world");
  // The cursor is at 8 and the anchor at 2, a selection of bytes 2 to 8.
  place_cursor(e, {{0, 8}, toolkit::EditorPosition{0, 2}});
  // With a selection, Left collapses it to its start and does not step one more character.
  handle_action(e, ea::Move{EditorMotion::Left});  // to the selection's start, no motion
  EXPECT_EQ(cursor_of(e).index, 2u);
  EXPECT_TRUE(e.internal().editor.selection().is_none());

  place_cursor(e, {{0, 8}, toolkit::EditorPosition{0, 2}});
  // Right collapses the same selection to its end.
  handle_action(e, ea::Move{EditorMotion::Right});
  EXPECT_EQ(cursor_of(e).index, 8u);

  place_cursor(e, {{0, 5}, toolkit::EditorPosition{0, 2}});
  // End both drops the selection and moves to the line end, byte 11.
  handle_action(e, ea::Move{EditorMotion::End});  // clears the selection and moves
  EXPECT_EQ(cursor_of(e).index, 11u);
  EXPECT_TRUE(e.internal().editor.selection().is_none());

  // Extending back onto the anchor leaves no selection.
  handle_action(e, ea::Select{EditorMotion::Left});
  EXPECT_FALSE(e.internal().editor.selection().is_none());
  // Moving back onto the anchor empties the selection rather than leaving one of zero width.
  handle_action(e, ea::Select{EditorMotion::Right});
  EXPECT_TRUE(e.internal().editor.selection().is_none());

  handle_action(e, ea::SelectAll{});
  // The bounds run from byte 0 to byte 11, the whole line.
  const auto all = quillery::editor_selection_bounds(e.internal().editor);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->first.index, 0u);
  EXPECT_EQ(all->second.index, 11u);

  // Select all on an empty text does nothing.
  Editor empty = editor_with("");
  handle_action(empty, ea::SelectAll{});
  EXPECT_TRUE(empty.internal().editor.selection().is_none());

  // A click far right of the text puts the cursor at its end; dragging back
  // onto the same place selects nothing.
  handle_action(e, ea::Click{{390, 10}, 0});
  EXPECT_EQ(cursor_of(e).index, 11u);
  // The drag ends past the text too, which maps to the same byte 11, so nothing is selected.
  handle_action(e, ea::Drag{{395, 10}});
  EXPECT_TRUE(e.internal().editor.selection().is_none());
  handle_action(e, ea::Click{{1, 10}, 1});  // double click: the first word
  // The double click at x 1 selects "hello", which ends at byte 5.
  EXPECT_EQ(quillery::editor_selection_bounds(e.internal().editor)->second.index, 5u);
}

TEST_F(EditorTest, ReplaceTextKeepsCursorAnchorAndHistoryOnTheText) {
  // The typed "x" gives one history entry before the replace.
  Editor e = editor_with("one\ntwo\nthree");
  type(e, "x");
  place_cursor(e, {{2, 5}, toolkit::EditorPosition{2, 1}});
  replace_text(e, "a\nbc");
  EXPECT_EQ(editor_text(e), "a\nbc");
  // Both positions move onto the last line. The cursor is clamped to the end of "bc", byte 2, with
  // Before affinity. The anchor keeps byte 1.
  EXPECT_EQ(cursor_of(e), quillery::Cursor(1, 2, quillery::Affinity::Before));
  EXPECT_EQ(e.internal().editor.selection().anchor.line, 1u);
  EXPECT_EQ(e.internal().editor.selection().anchor.index, 1u);
  // replace_text neither adds an entry nor clears the existing one.
  EXPECT_EQ(e.internal().history.size(), 1u);
  // The selection still works on the new text.
  EXPECT_TRUE(cursor_shape(e).has_value());
  handle_action(e, ea::Select{EditorMotion::Left});
  EXPECT_EQ(cursor_of(e).index, 1u);
  EXPECT_TRUE(e.internal().editor.selection().is_none());  // back onto the anchor

  // A cursor inside a multi-byte character moves back to its start.
  Editor wide = editor_with("xxxxxx");
  // Byte 3 of the new text falls inside the second two-byte character.
  place_cursor(wide, {{0, 3}, std::nullopt});
  replace_text(wide, "\xC3\xA9\xC3\xA9");
  // The cursor moves back to that character's first byte, 2.
  EXPECT_EQ(cursor_of(wide).index, 2u);
}

TEST_F(EditorTest, TextAndMaskedOffsets) {
  // editor_text gives back CRLF endings and a final newline as they were given.
  EXPECT_EQ(editor_text(editor_with("a\r\nb\r\nc")), "a\r\nb\r\nc");
  EXPECT_EQ(editor_text(editor_with("a\nb\n")), "a\nb\n");

  // Three two-byte characters, then "x" on the second line.
  const Editor e = editor_with("\xC3\xA9\xC3\xA9\xC3\xA9\nx");
  struct Case {
    std::size_t line, offset;
    std::pair<std::size_t, std::size_t> expected;
  };
  for (const auto& c : {Case{0, 7, {0, 4}}, Case{0, 2, {0, 0}}, Case{0, 3, {0, 2}}, Case{0, 30, {0, 6}},
                        Case{5, 3, {0, 0}}, Case{1, 3, {1, 1}}}) {
    EXPECT_EQ(masked_offset_to_index(e, c.line, c.offset), c.expected) << c.line << ":" << c.offset;
  }
  // font_size reports the 20 px that editor_with set.
  EXPECT_EQ(font_size(e), 20.0f);
}

TEST_F(EditorTest, BulletTextAndInputMethodArea) {
  const std::string b = "\u2022";
  struct Case {
    const char* text;
    bool keep_lines;
    std::string expected;
  };
  // "e" with a combining accent counts as one character, and "\r\n" is one bullet. Without
  // keep_lines a line break is masked like any other character; with it the break stays as "\n".
  for (const auto& c : {Case{"", false, ""}, Case{"ab", false, b + b}, Case{"e\u0301x", false, b + b},
                        Case{"a\nb", false, b + b + b}, Case{"a\nb", true, b + "\n" + b}, Case{"\n", true, "\n"},
                        Case{"\r\n", false, b}}) {
    EXPECT_EQ(bullet_text(c.text, c.keep_lines), c.expected) << c.text;
  }

  Editor e = editor_with("abc");
  // An inactive input method gets no area.
  EXPECT_FALSE(input_method_area(e, false, {10, 20})) << "an inactive method asks for nothing";
  handle_action(e, ea::Move{EditorMotion::End});
  const auto end = input_method_area(e, true, {10, 20});
  ASSERT_TRUE(end);
  // The origin is (10, 20) and the cursor is after "abc", so the area's x lies past the origin by
  // more than 20.
  EXPECT_GT(end->x, 10 + 20);
  EXPECT_EQ(end->y, 20);
  EXPECT_EQ(end->width, 1);
  // The area is a 1-wide caret at the origin's y, one line high.
  EXPECT_EQ(end->height, 25) << "a line high";
  // A selection gives its first rectangle's corner.
  handle_action(e, ea::Select{EditorMotion::Home});
  const auto selected = input_method_area(e, true, {10, 20});
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->x, 10);
}

TEST_F(EditorTest, CursorShapeIsCachedUntilAChange) {
  Editor e = editor_with("ab");
  handle_action(e, ea::Move{EditorMotion::DocumentEnd});
  const auto caret = cursor_shape(e);
  ASSERT_TRUE(caret && caret->caret());
  float width = 0;
  // The loop keeps the line_w of the last layout run. For the one-line "ab" that is the width at
  // the caret.
  for (const auto& run : e.internal().editor.buffer().layout_runs()) width = run.line_w;
  EXPECT_FLOAT_EQ(caret->caret()->x, width);
  EXPECT_FLOAT_EQ(caret->caret()->y, 0);

  handle_action(e, ea::SelectAll{});
  const auto first = cursor_shape(e);
  const auto second = cursor_shape(e);
  ASSERT_TRUE(first && first->selection());
  // The two calls give the same list pointer: the shape is cached and shared while nothing
  // changes.
  EXPECT_EQ(first->selection(), second->selection());  // the same shared list
  EXPECT_EQ(first->selection()->size(), 1u);

  // Second line: the caret sits one line height down.
  handle_action(e, ea::Edit{EditorEdit::of(EditorEditKind::Enter)});
  const auto below = cursor_shape(e);
  ASSERT_TRUE(below && below->caret());
  EXPECT_FLOAT_EQ(below->caret()->x, 0);
  EXPECT_FLOAT_EQ(below->caret()->y, 25);
}

TEST_F(EditorTest, SyncWithWidget) {
  Editor e = new_editor_with_text("some text\nsecond line");
  // The capture collects log messages per target, so the test can check what each sync logs.
  quillery::test::LogCapture log;
  // The relative line height of 1.25 at 20 px gives the 25 px line in the metrics.
  sync_with_widget(e, {300, 100}, fira(), 20, toolkit::LineHeight::relative(1.25f), toolkit::wrap_mode::word, 0);
  const auto first = log.messages("lumenplate::text::editor");
  EXPECT_EQ(e.internal().editor.buffer().wrap(), quillery::Wrap::Word);
  EXPECT_EQ(e.internal().editor.buffer().metrics(), (quillery::Metrics{20, 25}));
  EXPECT_NE(std::find(first.begin(), first.end(), "Updating font of `Editor`..."), first.end());
  EXPECT_NE(std::find(first.begin(), first.end(), "Notifying parser of line change: 0"), first.end());

  // Unchanged settings: nothing logged, nothing owed.
  sync_with_widget(e, {300, 100}, fira(), 20, toolkit::LineHeight::relative(1.25f), toolkit::wrap_mode::word, 0);
  // The same settings again log nothing and leave no dirty lines.
  EXPECT_TRUE(log.messages("lumenplate::text::editor").empty());
  EXPECT_EQ(e.internal().editor.buffer().dirty(), 0);

  // Unset wrapping; a new size keeps the scroll.
  handle_action(e, ea::Scroll{1});
  // The scroll is taken before the resize, to check that a later sync keeps it.
  const auto scrolled = e.internal().editor.buffer().scroll();
  sync_with_widget(e, {300, 30}, fira(), 20, toolkit::LineHeight::relative(1.25f), toolkit::wrap_mode::none, 0);
  EXPECT_EQ(e.internal().editor.buffer().wrap(), quillery::Wrap::None);
  // A new size and wrap mode do not reset the scroll.
  EXPECT_EQ(e.internal().editor.buffer().scroll().line, scrolled.line);
  // Drops anything logged so far, so the next check sees only the next sync.
  log.take();

  // A font added to the shared font system: every line shaped again, line 0
  // reported.
  {
    // The braces release the write lock before the next sync.
    auto lock = shared_font_system().write("Write to font system");
    load_font(*lock, quillery::test::read_bytes(quillery::test::kCinzelBold));
  }
  sync_with_widget(e, {300, 30}, fira(), 20, toolkit::LineHeight::relative(1.25f), toolkit::wrap_mode::none, 0);
  const auto bumped = log.messages("lumenplate::text::editor");
  ASSERT_FALSE(bumped.empty());
  EXPECT_EQ(bumped.front(), "Updating `FontSystem` of `Editor`...");
  EXPECT_EQ(bumped.back(), "Notifying parser of line change: 0");

  // A size or line height of 0 does not end the program.
  sync_with_widget(e, {300, 30}, fira(), 0, toolkit::LineHeight::absolute(0), toolkit::wrap_mode::none, 0);
  // A size or line height of 0 is stored as FLT_MIN in both metrics.
  EXPECT_EQ(e.internal().editor.buffer().metrics(), (quillery::Metrics{FLT_MIN, FLT_MIN}));
  log.take();
  sync_with_widget(e, {300, 30}, fira(), 0, toolkit::LineHeight::absolute(0), toolkit::wrap_mode::none, 0);
  // Repeating the zero settings counts as unchanged and logs nothing.
  EXPECT_TRUE(log.messages("lumenplate::text::editor").empty());
}

TEST_F(EditorTest, FirstBoundsResetTheScrollAndContentSizeMeasures) {
  Editor e = new_editor_with_text("1\n2\n3\n4\n5\n6");
  sync_with_widget(e, {300, 50}, fira(), 20, toolkit::LineHeight::absolute(25), 0, 0);
  EXPECT_EQ(e.internal().editor.buffer().scroll().line, 0u);
  EXPECT_FLOAT_EQ(content_size(e).height, 50);  // two visible lines
  handle_action(e, ea::Scroll{2});
  EXPECT_EQ(e.internal().editor.buffer().scroll().line, 2u);
  sync_with_widget(e, {300, 75}, fira(), 20, toolkit::LineHeight::absolute(25), 0, 0);
  EXPECT_EQ(e.internal().editor.buffer().scroll().line, 2u);
  EXPECT_FLOAT_EQ(content_size(e).height, 75);
  EXPECT_GT(content_size(e).width, 0);
}

TEST_F(EditorTest, DrawingTextPlaceholderSelectionAndTheBlinkingCaret) {
  // The placeholder is a plain paragraph, drawn only while the editor is empty.
  PlainParagraph placeholder;
  refresh_holder(placeholder, test::text("Type here", {400, 200}));
  const EditorStyle style{toolkit::Color::black, toolkit::Color{0.5f, 0.5f, 0.5f, 1}, toolkit::Color{0, 0, 1, 0.3f},
                          toolkit::Color{1, 0, 0, 1}};
  const toolkit::Rectangle bounds{10, 10, 420, 220};
  const toolkit::Padding padding(10);
  const toolkit::Rectangle viewport{0, 0, 800, 600};
  const auto t0 = std::chrono::steady_clock::time_point{};
  // Each draw fills new software layers and returns their stack. focus is empty for an unfocused
  // editor.
  auto draw = [&](const Editor& e, std::optional<EditorFocus> focus) {
    RendererLayers layers{SoftwareLayers{}};
    draw_editor(layers, e, placeholder.paragraph, bounds, padding, viewport, style, focus);
    return std::move(std::get<SoftwareLayers>(layers).stack);
  };

  Editor e = editor_with("");
  // An empty editor draws only the placeholder paragraph.
  auto empty = draw(e, std::nullopt);
  ASSERT_EQ(empty.layer(0).text.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ParagraphItem>(empty.layer(0).text[0]));

  type(e, "a");
  auto typed = draw(e, std::nullopt);
  ASSERT_EQ(typed.layer(0).text.size(), 1u);
  const auto& item = std::get<EditorItem>(typed.layer(0).text[0]);
  // The item sits at the bounds' corner moved in by the padding of 10, and it is clipped to the
  // 400 × 200 inside the padding.
  EXPECT_EQ(item.position, (toolkit::Point{20, 20}));
  EXPECT_EQ(item.clip_bounds, (toolkit::Rectangle{20, 20, 400, 200}));
  // The item holds a weak reference to the editor's internal state and no copy of it.
  EXPECT_EQ(item.editor.lock().get(), &e.internal());
  // Without focus no caret quad is drawn.
  EXPECT_TRUE(typed.layer(0).quads.empty());

  // The caret blinks: shown, hidden, shown.
  for (const auto& [ms, shown] : {std::pair{250, true}, {750, false}, {1250, true}}) {
    // The caret is drawn at 250 and 1250 ms after the focus start, and not at 750 ms.
    const auto layers = draw(e, EditorFocus{t0, t0 + std::chrono::milliseconds(ms), true});
    ASSERT_EQ(layers.layer(0).quads.size(), shown ? 1u : 0u) << ms;
    if (shown) {
      const auto& q = layers.layer(0).quads[0];
      EXPECT_EQ(q.first.bounds.width, 1);
      EXPECT_EQ(q.first.bounds.height, 25);
      // The caret is a 1 × 25 quad in the style's cursor color.
      EXPECT_EQ(std::get<toolkit::Color>(q.second), style.cursor);
    }
  }
  // A focus whose last field is false draws no caret.
  EXPECT_TRUE(draw(e, EditorFocus{t0, t0, false}).layer(0).quads.empty());

  // A selection is drawn in whole units whatever the blink.
  handle_action(e, ea::SelectAll{});
  // 750 ms falls in the hidden phase of the blink, yet the selection is still drawn.
  const auto selected = draw(e, EditorFocus{t0, t0 + std::chrono::milliseconds(750), true});
  ASSERT_EQ(selected.layer(0).quads.size(), 1u);
  const auto& r = selected.layer(0).quads[0].first.bounds;
  // The selection quad's position and width are whole numbers.
  EXPECT_EQ(r.x, std::round(r.x));
  EXPECT_EQ(r.width, std::round(r.width));
  EXPECT_EQ(std::get<toolkit::Color>(selected.layer(0).quads[0].second), style.selection);

  // Any change moves the state: the filed weak reference stops resolving.
  type(e, "b");
  // The reference filed in the earlier item no longer resolves after the edit.
  EXPECT_EQ(item.editor.lock(), nullptr);
}

TEST_F(EditorTest, HandleRules) {
  // The threadsafe style runs each death test in a freshly started copy of the test binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Editor e = editor_with("x");
  // The debug text shows the font and the bounds that editor_with set.
  EXPECT_EQ(fmt::format("{}", e.internal()),
            "Internal { font: Font { family: Fira Sans, weight: 3, stretch: 4, style: 0 }, bounds: Size { width: 400, "
            "height: 200 } }");
  const Editor copy = e;
  // While a copy shares the state, an edit aborts with this message instead of changing state the
  // copy also sees.
  EXPECT_DEATH(type(e, "y"), "Editor cannot have multiple strong references: Internal \\{ font");
  Editor empty;
  // A default-built Editor has no state, and reading its text aborts.
  EXPECT_DEATH(editor_text(empty), "Editor should always be initialized");
}

}  // namespace
}  // namespace lumenplate
