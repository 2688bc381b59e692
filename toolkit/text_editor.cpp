/*
 * Implements the editable text widget on top of the drawing layer's editor. Layout syncs the
 * editor with the widget's font, size and area, and takes in a new application value. Draw paints
 * the background, the text, the caret and any input-method composition. On_event turns mouse, key,
 * input-method and window events into editor actions and edits. Every edit goes through edit,
 * which changes the real editor first, rebuilds the bullet copy in masked mode and publishes the
 * whole text. Act copies motions made in the bullet copy back onto the real text. State keeps the
 * focus time for the caret blink, a click count for double and triple clicks, and a single line's
 * horizontal scroll, which follow_caret keeps the caret inside after each layout and motion.
 */
#include "toolkit/text_editor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quillery/bidi_para.h"
#include "quillery/breaks.h"
#include "quillery/edit/editor.h"
#include "toolkit/container.h"
#include "toolkit/text.h"

namespace toolkit {

namespace text_input {

// Builds a status's style from the theme's extended palette. Active keeps the base look. Both
// focused statuses share the primary border. Disabled changes only the background and the text
// colour and keeps the base border.
Style default_style(const Theme& theme, Status status) {
  const auto& p = theme.extended();
  Style s;
  s.background = Background(p.background.weakest.color);
  s.border = Border{p.background.strong.color, 1, Radius(2)};
  s.placeholder = p.secondary.base.color;
  s.value = theme.palette().text;
  s.selection = p.primary.weak.color;
  switch (status) {
    case Status::Active: break;
    case Status::Hovered: s.border.color = p.background.stronger.color; break;
    case Status::Focused:
    case Status::FocusedHovered: s.border.color = p.primary.strong.color; break;
    case Status::Disabled:
      s.background = Background(p.background.weak.color);
      s.value = p.secondary.base.color;
      break;
  }
  return s;
}

}  // namespace text_input

namespace {

// The caret blink half-period; the RedrawRequested handler schedules redraws on multiples of it,
// counted from focused_at.
constexpr auto kBlink = std::chrono::milliseconds(500);
// A press counts as a repeat click only if it comes within this time of the previous press and
// within 4 pixels of it.
constexpr auto kMultiClick = std::chrono::milliseconds(400);

Limits text_limits(const Limits& limits, const Padding& padding) { return limits.shrink(padding.total()); }

// The x of the cursor in the shown editor's first (only) line.
float caret_x(const lumenplate::Editor& editor) {
  // Measures the shown editor, so in masked mode this is the caret's position among the bullets.
  const auto& ed = editor.internal().editor;
  const quillery::Cursor c = ed.cursor();
  // At the start of a line there is nothing to measure, and the highlight query would return no
  // rectangles.
  if (c.index == 0) return 0;
  const auto rects = lumenplate::highlight_rectangles(ed.buffer(), c.line, 0, c.line, c.index);
  float x = 0;
  // The caret sits at the rightmost edge of the highlight from the line start to the cursor;
  // taking the maximum handles runs that come back out of order.
  for (const auto& r : rects) x = std::max(x, r.x + r.width);
  return x;
}

// Counts the grapheme clusters that end at or before byte index. For example, in "héllo" (é takes
// two bytes) the boundaries are 0, 1, 3, 4, 5 and 6; for index 3 only 1 and 3 count, which gives
// 2.
std::size_t graphemes_before(std::string_view line, std::size_t index) {
  quillery::BreakIter it(quillery::BreakKind::Grapheme);
  it.reset(line);
  std::size_t n = 0;
  for (std::size_t b = it.next(); b != quillery::BreakIter::npos && b <= index; b = it.next()) {
    // The boundary at 0 ends no cluster, so it is not counted.
    if (b > 0) ++n;
  }
  return n;
}

// The text without control characters; line breaks become spaces on one line.
std::string clean_text(std::string_view text, bool single_line) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Only in single-line mode is the CR of a CRLF pair skipped, so the pair becomes one space
    // there. In multi-line mode each of the two becomes its own newline.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' && single_line) continue;
    if (c == '\n' || c == '\r') {
      out += single_line ? ' ' : '\n';
    } else if (c == '\t') {
      out += single_line ? ' ' : '\t';
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
      out += c;
    }
  }
  return out;
}


}  // namespace

void TextEditorWidget::State::focus() {
  // A repeated focus keeps the original focus time, so the blink phase does not restart.
  if (!focused_at) focused_at = Clock::now();
  now = *focused_at;
}

void TextEditorWidget::State::unfocus() {
  focused_at.reset();
  dragging = false;
  preedit.clear();
  // Placing the cursor with no selection collapses the selection where the cursor stands. The
  // masked copy is handled as well, because act selects in it first.
  if (!editor.internal().editor.selection().is_none() || (masked && !masked->internal().editor.selection().is_none())) {
    // A selection does not outlive the focus.
    const auto c = editor.internal().editor.cursor();
    lumenplate::place_cursor(editor, EditorCursor{{c.line, c.index}, std::nullopt});
    if (masked) {
      const auto m = masked->internal().editor.cursor();
      lumenplate::place_cursor(*masked, EditorCursor{{m.line, m.index}, std::nullopt});
    }
  }
}

EditorReading read_editor(const TextEditorWidget::State& state) {
  EditorReading r;
  // Reads the real editor, never the bullet copy, so tests see the actual text even in masked
  // mode.
  r.value = lumenplate::editor_text(state.editor);
  r.selection = state.editor.internal().editor.copy_selection();
  r.focused = state.is_focused();
  return r;
}

TextEditorWidget::TextEditorWidget(std::string v, bool single) : value(std::move(v)), single_line(single) {}

AnyState TextEditorWidget::initial_state() const {
  State s;
  // The stored value is the raw value, not the cleaned one. The first layout then finds st.value
  // equal to value and does not replace the text again.
  s.editor = lumenplate::new_editor_with_text(single_line ? clean_text(value, true) : value);
  s.value = value;
  return AnyState::of(std::move(s));
}

void TextEditorWidget::diff(Tree& tree) const {
  // A new view answers every edit sent so far.
  tree.state.get<State>().edit_sent = false;
}

float TextEditorWidget::line_height_px() const {
  return line_height.to_absolute(text_size.value_or(text_defaults().size));
}

Node TextEditorWidget::layout(Tree& tree, const Limits& outer) const {
  auto& st = tree.state.get<State>();
  const Limits limits = outer.width(width).height(height);

  // The application's value replaces the text once our own edit is answered.
  if (!st.edit_sent && st.value != value) {
    const std::string text = single_line ? clean_text(value, true) : value;
    lumenplate::replace_text(st.editor, text);
    if (st.masked) lumenplate::replace_text(*st.masked, lumenplate::bullet_text(text, !single_line));
    st.value = value;
  }

  const float size = text_size.value_or(text_defaults().size);
  const Font f = font.value_or(text_defaults().font);
  const float lh = line_height_px();
  const Limits inner = text_limits(limits, padding);
  const float inf = std::numeric_limits<float>::infinity();
  // A single line gets unlimited width, so it never wraps and scrolls instead. A multi-line editor
  // gets the inner width, and unlimited height unless the height is fixed.
  const Size area = single_line ? Size{inf, lh}
                                : Size{inner.max().width, height.kind == Length::Kind::Fixed ? inner.max().height : inf};
  const std::uint8_t wrap = single_line ? wrap_mode::none : wrapping;

  // The bullet copy is created when secure turns on and dropped when it turns off, so shown()
  // always matches the current setting.
  if (secure && !st.masked) {
    st.masked = lumenplate::new_editor_with_text(lumenplate::bullet_text(lumenplate::editor_text(st.editor), !single_line));
  } else if (!secure) {
    st.masked.reset();
  }
  lumenplate::sync_with_widget(st.editor, area, f, size, line_height, wrap, alignment);
  if (st.masked) lumenplate::sync_with_widget(*st.masked, area, f, size, line_height, wrap, alignment);

  toolkit::Text t;
  t.content = placeholder;
  // The placeholder is laid out on one line only; its width bounds the text only when the limits
  // are finite.
  t.bounds = Size{std::isfinite(inner.max().width) ? inner.max().width : inf, lh};
  t.size = size;
  t.line_height = line_height;
  t.font = f;
  t.horizontal_alignment = alignment;
  t.vertical_alignment = valign::top;
  t.shaping = shaping_mode::advanced;
  t.wrapping = wrap_mode::none;
  lumenplate::refresh_holder(st.placeholder, t);

  Size intrinsic;
  if (single_line) {
    // A single line's natural width is the placeholder's width, not the text's, so the field does
    // not grow as the user types.
    intrinsic = Size{lumenplate::min_bounds(st.placeholder.paragraph).width, lh} + padding.total();
  } else {
    const Size content = lumenplate::content_size(st.shown());
    intrinsic = Size{content.width, std::max(content.height, lh)} + padding.total();
  }
  const Size resolved = limits.resolve(width, height, intrinsic);
  // Saves the text room for follow_caret and the scroll clamp; it is zero when the padding is
  // wider than the field.
  st.text_width = std::max(0.0f, resolved.width - padding.horizontal());
  // Runs after text_width is set, because the scroll bounds depend on it.
  follow_caret(st);
  return Node(resolved);
}

void TextEditorWidget::follow_caret(State& st) const {
  if (!single_line) return;
  const float x = caret_x(st.shown());
  // Keeps one pixel back for the caret, with at least 1 so the rule still holds on very narrow
  // fields. For example, with text_width 100 (room 99), a caret at x 150 and scroll 0, the scroll
  // becomes 51.
  const float room = std::max(1.0f, st.text_width - 1);
  if (x - st.scroll_x > room) st.scroll_x = x - room;
  if (x < st.scroll_x) st.scroll_x = x;
  const float widest = lumenplate::content_size(st.shown()).width;
  // Clamps the scroll so that no blank space appears past the text's end. With the text 200 wide
  // and text_width 100, the scroll can go no higher than 101, so 51 stays.
  st.scroll_x = std::clamp(st.scroll_x, 0.0f, std::max(0.0f, widest + 1 - st.text_width));
}

text_input::Status TextEditorWidget::status(const State& st, const Rectangle& bounds, mouse::Cursor cursor) const {
  // A read-only widget shows as Disabled even while it has the focus.
  if (!on_input) return text_input::Status::Disabled;
  const bool over = cursor.is_over(bounds);
  if (st.is_focused()) return over ? text_input::Status::FocusedHovered : text_input::Status::Focused;
  return over ? text_input::Status::Hovered : text_input::Status::Active;
}

Point TextEditorWidget::text_origin(const State& st, const Rectangle& bounds) const {
  float top = bounds.y + padding.top;
  if (single_line) top = bounds.y + std::max(padding.top, (bounds.height - line_height_px()) / 2);
  return {bounds.x + padding.left - st.scroll_x, top};
}

void TextEditorWidget::draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults&, Layout layout,
                            mouse::Cursor cursor, const Rectangle& viewport) const {
  const auto& st = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  const text_input::Status status_now = status(st, bounds, cursor);
  // Stores the status that was drawn, so that on_event can ask for a redraw when hover or focus
  // changes the status.
  st.drawn = status_now;
  const text_input::Style s = style(theme, status_now);

  container::Style look;
  look.background = s.background;
  look.border = s.border;
  look.snap = true;
  draw_background(renderer, look, bounds);

  const Point origin = text_origin(st, bounds);
  const Rectangle text_area{bounds.x + padding.left, bounds.y + padding.top, std::max(0.0f, bounds.width - padding.horizontal()),
                            std::max(0.0f, bounds.height - padding.vertical())};
  // The editor is drawn inside bounds whose padding puts the text at its origin.
  const Padding at{origin.y - bounds.y, padding.right, std::max(0.0f, bounds.height - (origin.y - bounds.y) - line_height_px()),
                   padding.left};
  // The bounds move left by the scroll and grow by the same amount, so the right edge stays where
  // it was while the text slides left.
  Rectangle shifted = bounds;
  shifted.x -= st.scroll_x;
  shifted.width += st.scroll_x;
  const Padding& used = single_line ? at : padding;
  std::optional<EditorCaret> caret;
  // The caret exists only while focused. The draw time is never earlier than the focus time, so
  // the blink phase cannot go negative. Window focus is passed along so the caret can stop
  // blinking while the window is inactive.
  if (st.focused_at) caret = EditorCaret{*st.focused_at, std::max(st.now, *st.focused_at), st.window_focused};
  const EditorLook colours{s.value, s.placeholder, s.selection, s.value};

  const auto visible = text_area.intersection(viewport);
  // Nothing is drawn when the text area is outside the viewport.
  if (!visible) return;
  // A clip is needed only once the text has scrolled, since scrolled text would otherwise be drawn
  // over the left padding.
  const bool clip = st.scroll_x > 0;
  if (clip) renderer.push_clip(*visible);
  renderer.fill_editor(st.shown(), st.placeholder.paragraph, single_line ? shifted : bounds, used, viewport, colours, caret);

  if (st.focused_at && !st.preedit.empty()) {
    // What the input method composes, underlined at the caret.
    OwnedText t;
    t.content = st.preedit;
    t.size = text_size.value_or(text_defaults().size);
    t.line_height = line_height;
    t.font = font.value_or(text_defaults().font);
    t.bounds = Size{std::numeric_limits<float>::infinity(), line_height_px()};
    t.shaping = shaping_mode::advanced;
    t.wrapping = wrap_mode::none;
    // The composition is drawn at the editor's input-method area when there is one, and at the
    // text origin otherwise.
    const auto area = lumenplate::input_method_area(st.shown(), true, origin);
    const Point p = area ? area->position() : origin;
    toolkit::Text measure;
    measure.content = t.content;
    measure.size = t.size;
    measure.line_height = t.line_height;
    measure.font = t.font;
    measure.bounds = t.bounds;
    measure.shaping = t.shaping;
    measure.wrapping = t.wrapping;
    // A plain copy of the composition is measured to get its width, since t itself is moved into
    // fill_text below.
    const float w = lumenplate::min_bounds(lumenplate::build_plain_paragraph(measure)).width;
    // A quad of the measured width hides the text under the composition. When the background's
    // first alternative is active it is read as a Color; otherwise the quad is transparent.
    renderer.fill_quad(Quad{Rectangle{p.x, p.y, w, line_height_px()}, {}, {}, true}, s.background.index() == 0
                                                                                          ? std::get<Color>(s.background)
                                                                                          : Color::transparent);
    renderer.fill_text(std::move(t), p, s.value, *visible);
    // A one-pixel underline along the bottom of the line marks the composition as not yet
    // committed.
    renderer.fill_quad(Quad{Rectangle{p.x, p.y + line_height_px() - 1, w, 1}, {}, {}, true}, s.value);
  }
  if (clip) renderer.pop_clip();
}

void TextEditorWidget::act(State& st, const EditorAction& action) const {
  if (!st.masked) {
    lumenplate::handle_action(st.editor, action);
    return;
  }
  // In masked mode the action runs on the bullets, so clicks and drags hit what is shown on
  // screen.
  lumenplate::handle_action(*st.masked, action);
  // Moves and selections in the bullets are mirrored onto the text.
  const auto& m = st.masked->internal().editor;
  const auto [line, index] = lumenplate::masked_offset_to_index(st.editor, m.cursor().line, m.cursor().index);
  EditorCursor place{{line, index}, std::nullopt};
  if (const auto bounds = quillery::editor_selection_bounds(m)) {
    // The anchor is whichever end of the selection is not the cursor. Moving both ends back onto
    // the real text keeps a selection's direction.
    const quillery::Cursor anchor = bounds->first == m.cursor() ? bounds->second : bounds->first;
    const auto [al, ai] = lumenplate::masked_offset_to_index(st.editor, anchor.line, anchor.index);
    place.selection = EditorPosition{al, ai};
  }
  lumenplate::place_cursor(st.editor, place);
}

void TextEditorWidget::edit(State& st, EditorEdit e, Shell& shell) const {
  if (!on_input) return;
  // Edits always go to the real editor; the bullets are then rebuilt from its text.
  lumenplate::handle_action(st.editor, editor_action::Edit{std::move(e)});
  const std::string text = lumenplate::editor_text(st.editor);
  if (st.masked) {
    lumenplate::replace_text(*st.masked, lumenplate::bullet_text(text, !single_line));
    const auto c = st.editor.internal().editor.cursor();
    const auto& lines = st.editor.internal().editor.buffer().lines();
    // The masked caret goes to byte n*3, counting three bytes for each bullet before it. The guard
    // is there in case the cursor line is past the buffer.
    const std::size_t n = c.line < lines.size() ? graphemes_before(lines[c.line].text, c.index) : 0;
    lumenplate::place_cursor(*st.masked, EditorCursor{{c.line, n * 3}, std::nullopt});
  }
  // Resetting the focus time makes the caret show again after each edit.
  st.focused_at = st.now = Clock::now();
  st.preedit.clear();
  // Undo with nothing to undo, or a cut with no selection, leaves the text as it was, so no
  // message is sent. Edit_sent is set only when a message is sent, which holds back any stale
  // value until the next diff.
  if (text != st.value) {
    st.value = text;
    st.edit_sent = true;
    shell.publish(on_input(text));
  }
  shell.invalidate_layout();
  shell.request_redraw();
}

void TextEditorWidget::insert_text(State& st, std::string_view raw, Shell& shell) const {
  const std::string text = clean_text(raw, single_line);
  if (text.empty()) return;
  const auto first = quillery::decode_utf8(text, 0);
  // Text that is one whole code point goes in as a typed character; anything longer goes in as a
  // paste.
  if (first.len == text.size()) {
    edit(st, EditorEdit::insert(first.c), shell);
  } else {
    edit(st, EditorEdit::paste(text), shell);
  }
}

toolkit::Status TextEditorWidget::on_key(State& st, const keyboard::KeyPressed& k, Shell& shell) const {
  using keyboard::Named;
  const keyboard::Modifiers m = k.modifiers;
  const bool shift = m.shift();
  auto move = [&](EditorMotion motion) {
    if (shift) {
      act(st, editor_action::Select{motion});
    } else {
      act(st, editor_action::Move{motion});
    }
    // Every motion restarts the blink and moves the scroll to follow the caret.
    st.focused_at = st.now = Clock::now();
    follow_caret(st);
    shell.request_redraw();
    return toolkit::Status::Captured;
  };
  // Used after edits, which already ask for a redraw and a new layout; this only moves the scroll
  // to follow the caret.
  auto changed = [&] {
    follow_caret(st);
    return toolkit::Status::Captured;
  };

  // Control without Alt selects the shortcuts. Control with Alt falls through to the plain keys
  // below, but their text is not inserted while control is held.
  if (m.control() && !m.alt()) {
    if (const auto* c = k.key.as_character(); c && c->size() == 1) {
      // The letter is lowercased, so Ctrl+Shift+Z still matches 'z' and becomes a redo through the
      // shift check.
      const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>((*c)[0])));
      switch (letter) {
        case 'a':
          act(st, editor_action::SelectAll{});
          shell.request_redraw();
          return toolkit::Status::Captured;
        case 'c':
        case 'x': {
          // A masked field takes copy and cut without doing anything, so no text leaves it.
          if (st.masked) return toolkit::Status::Captured;
          auto selected = st.editor.internal().editor.copy_selection();
          if (selected && shell.clipboard()) shell.clipboard()->write(*selected);
          // Cut deletes only when something was selected, so Ctrl+X with no selection does not
          // delete the next character.
          if (letter == 'x' && selected) edit(st, EditorEdit::of(EditorEditKind::Delete), shell);
          return changed();
        }
        case 'v':
          if (shell.clipboard()) {
            if (auto text = shell.clipboard()->read()) {
              const std::string cleaned = clean_text(*text, single_line);
              if (!cleaned.empty()) edit(st, EditorEdit::paste(cleaned), shell);
            }
          }
          return changed();
        case 'z':
          edit(st, EditorEdit::of(shift ? EditorEditKind::Redo : EditorEditKind::Undo), shell);
          return changed();
        case 'y':
          edit(st, EditorEdit::of(EditorEditKind::Redo), shell);
          return changed();
        default: return toolkit::Status::Ignored;
      }
    }
    if (const auto named = k.key.as_named()) {
      switch (*named) {
        case Named::Backspace: edit(st, EditorEdit::of(EditorEditKind::DeletePreviousWord), shell); return changed();
        case Named::Delete: edit(st, EditorEdit::of(EditorEditKind::DeleteNextWord), shell); return changed();
        case Named::ArrowLeft: return move(EditorMotion::WordLeft);
        case Named::ArrowRight: return move(EditorMotion::WordRight);
        case Named::Home: return move(EditorMotion::DocumentStart);
        case Named::End: return move(EditorMotion::DocumentEnd);
        default: return toolkit::Status::Ignored;
      }
    }
    return toolkit::Status::Ignored;
  }

  if (const auto named = k.key.as_named()) {
    switch (*named) {
      case Named::Backspace: edit(st, EditorEdit::of(EditorEditKind::Backspace), shell); return changed();
      case Named::Delete: edit(st, EditorEdit::of(EditorEditKind::Delete), shell); return changed();
      case Named::ArrowLeft: return move(EditorMotion::Left);
      case Named::ArrowRight: return move(EditorMotion::Right);
      case Named::Home: return move(EditorMotion::Home);
      case Named::End: return move(EditorMotion::End);
      case Named::ArrowUp:
        // Vertical and page motions have no meaning on a single line, so they are ignored and go
        // to other widgets.
        if (single_line) return toolkit::Status::Ignored;
        return move(EditorMotion::Up);
      case Named::ArrowDown:
        if (single_line) return toolkit::Status::Ignored;
        return move(EditorMotion::Down);
      case Named::PageUp:
        if (single_line) return toolkit::Status::Ignored;
        return move(EditorMotion::PageUp);
      case Named::PageDown:
        if (single_line) return toolkit::Status::Ignored;
        return move(EditorMotion::PageDown);
      case Named::Enter:
        if (single_line) {
          if (on_submit) shell.publish(on_submit());
          // Without a submit message the key is left unhandled, so an enclosing widget can use
          // Enter.
          return on_submit ? toolkit::Status::Captured : toolkit::Status::Ignored;
        }
        edit(st, EditorEdit::of(EditorEditKind::Enter), shell);
        return changed();
      default: break;
    }
  }
  // Text made only of control characters, or typed with control or logo held, is not inserted.
  if (k.text && !m.control() && !m.logo() && !clean_text(*k.text, single_line).empty()) {
    // A read-only field ignores typing, so the event goes on to other widgets.
    if (!on_input) return toolkit::Status::Ignored;
    insert_text(st, *k.text, shell);
    return changed();
  }
  return toolkit::Status::Ignored;
}

toolkit::Status TextEditorWidget::on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor,
                                           Shell& shell, const Rectangle&) {
  auto& st = tree.state.get<State>();
  const Rectangle bounds = layout.bounds();
  toolkit::Status result = toolkit::Status::Ignored;
  auto local = [&](Point p) {
    const Point o = text_origin(st, bounds);
    // Converts to text coordinates. The origin includes the scroll, so a click on scrolled text
    // hits the right character.
    return Point{p.x - o.x, p.y - o.y};
  };

  if (const auto* me = std::get_if<mouse::Event>(&event)) {
    if (const auto* press = std::get_if<mouse::ButtonPressed>(me)) {
      if (press->button == mouse::Button::Left && cursor.is_over(bounds)) {
        const Instant now = Clock::now();
        const Point at = *cursor.position;
        // A press is a repeat only while focused, within kMultiClick of the last press and within
        // 4 pixels of it. The count then cycles single, double, triple and back to single.
        const bool again = st.focused_at && now - st.last_click < kMultiClick &&
                           std::abs(at.x - st.last_click_at.x) < 4 && std::abs(at.y - st.last_click_at.y) < 4;
        st.click_kind = again ? static_cast<std::uint8_t>((st.click_kind + 1) % 3) : 0;
        st.last_click = now;
        st.last_click_at = at;
        st.focus();
        st.focused_at = st.now = now;
        act(st, editor_action::Click{local(at), st.click_kind});
        st.dragging = true;
        follow_caret(st);
        shell.request_redraw();
        result = toolkit::Status::Captured;
      } else if (press->button == mouse::Button::Left && st.is_focused()) {
        st.unfocus();
        shell.request_redraw();
      }
    } else if (const auto* moved = std::get_if<mouse::CursorMoved>(me)) {
      // Only a drag after a single click extends the selection. Drags after double and triple
      // clicks are ignored.
      if (st.dragging && st.click_kind == 0) {
        act(st, editor_action::Drag{local(moved->position)});
        follow_caret(st);
        shell.request_redraw();
        result = toolkit::Status::Captured;
      }
    } else if (std::holds_alternative<mouse::ButtonReleased>(*me)) {
      st.dragging = false;
    } else if (const auto* wheel = std::get_if<mouse::WheelScrolled>(me)) {
      if (!single_line && cursor.is_over(bounds)) {
        const float lines = wheel->delta.unit == mouse::ScrollDelta::Unit::Lines
                                ? -wheel->delta.y
                                : -wheel->delta.y / std::max(1.0f, line_height_px());
        const auto n = static_cast<std::int32_t>(std::lround(lines));
        if (n != 0) {
          act(st, editor_action::Scroll{n});
          shell.request_redraw();
          result = toolkit::Status::Captured;
        }
      }
    }
  } else if (const auto* ke = std::get_if<keyboard::Event>(&event)) {
    if (const auto* press = std::get_if<keyboard::KeyPressed>(ke); press && st.is_focused()) {
      result = on_key(st, *press, shell);
    }
  } else if (const auto* ime = std::get_if<input_method::Event>(&event)) {
    if (st.is_focused()) {
      if (const auto* pre = std::get_if<input_method::Preedit>(ime)) {
        // A read-only field shows no composition.
        st.preedit = on_input ? pre->text : std::string();
      } else if (const auto* commit = std::get_if<input_method::Commit>(ime)) {
        st.preedit.clear();
        if (on_input) insert_text(st, commit->text, shell);
        follow_caret(st);
      }
      shell.request_redraw();
      result = toolkit::Status::Captured;
    }
  } else if (const auto* we = std::get_if<window::Event>(&event)) {
    if (const auto* frame = std::get_if<window::RedrawRequested>(we)) {
      if (st.focused_at) {
        st.now = frame->at;
        if (st.window_focused) {
          // The caret's next blink.
          const auto phase = (frame->at - *st.focused_at) / kBlink + 1;
          shell.request_redraw_at(*st.focused_at + phase * kBlink);
        }
        if (auto area = lumenplate::input_method_area(st.shown(), true, text_origin(st, bounds))) {
          shell.request_input_method(input_method::Request{*area});
        }
      }
    } else if (std::holds_alternative<window::Unfocused>(*we)) {
      // The caret stops blinking: the RedrawRequested handler schedules nothing while the window
      // is unfocused.
      st.window_focused = false;
      if (st.focused_at) shell.request_redraw();
    } else if (std::holds_alternative<window::Focused>(*we)) {
      st.window_focused = true;
      if (st.focused_at) {
        // Getting window focus back restarts the blink with the caret showing.
        st.focused_at = st.now = Clock::now();
        shell.request_redraw();
      }
    }
  }

  // A redraw is asked for whenever the status drawn last differs from the status now, for example
  // when the mouse has moved in or out.
  if (st.drawn && *st.drawn != status(st, bounds, cursor)) shell.request_redraw();
  return result;
}

mouse::Interaction TextEditorWidget::mouse_interaction(const Tree&, Layout layout, mouse::Cursor cursor,
                                                       const Rectangle&, const Theme&) const {
  return cursor.is_over(layout.bounds()) ? mouse::Interaction::Text : mouse::Interaction::None;
}

void TextEditorWidget::operate(Tree& tree, Layout layout, widget::Operator& op) const {
  // Registers the focus state with the operator, so focus operations can reach focus and unfocus.
  op.focusable(id(), layout.bounds(), tree.state.get<State>());
}

bool TextEditorWidget::hits(const Tree&, Layout layout, Point point, const Theme&) const {
  return layout.bounds().contains(point);
}

}  // namespace toolkit
