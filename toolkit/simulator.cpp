/*
 * Drives a user interface without a display, for tests. The constructor loads fonts and builds the
 * UI with a memory clipboard. Each input helper builds a short sequence of events and passes it
 * through `send`, which updates the UI and keeps the statuses and the last input method request.
 * The queries walk the root widget, its state tree and its layout in step. `render` draws the
 * current frame through the layer renderer into a software canvas, whose size is the logical size
 * times the scale.
 */
#include "toolkit/simulator.h"

#include <cmath>

#include "lumenplate/text.h"
#include "platform/numeric.h"
#include "toolkit/layer_renderer.h"
#include "toolkit/scrollable.h"
#include "toolkit/software/software_renderer.h"
#include "toolkit/text.h"
#include "toolkit/user_interface.h"

namespace toolkit {

namespace {

// Where a child is on screen: a scroll area's content moves by its offset.
Layout child_layout(const Widget& w, const Tree& tree, Layout layout, std::size_t i) {
  // For a scroll area, every child index `i` gets the same content layout, taken from the area's
  // state.
  if (dynamic_cast<const ScrollableWidget*>(&w)) {
    return ScrollableWidget::content_layout(tree.state.get<ScrollableWidget::State>(), layout);
  }
  return layout.child(i);
}

// Depth-first and pre-order: a widget is tested before its children. The child count is the
// smallest of the widget's, the layout's and the tree's, so a mismatch between them stops at the
// shortest and never indexes past any of them.
template <class Pred>
std::optional<Found> search(const Widget& w, const Tree& tree, Layout layout, const Pred& pred) {
  if (pred(w)) return Found{&w, &tree, layout};
  const std::size_t n = std::min({w.child_count(), layout.child_count(), tree.children.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (auto f = search(w.child(i), tree.children[i], child_layout(w, tree, layout, i), pred)) return f;
  }
  return std::nullopt;
}

// The byte count of a UTF-8 sequence, read from its lead byte. For example, 0xC3 shifted right by
// 5 is 0x6, so it gives 2. A continuation byte or an invalid byte gives 1, so a caller that steps
// by this value always moves forward.
std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

}  // namespace

// `ui` is optional so that `rebuild` can destroy it and build a new one in the same place. `theme`
// is a copy kept here because the UI receives its own theme by move.
struct SimulatorCore::Impl {
  Size size;
  float scale = 1;
  std::optional<UserInterface> ui;
  Theme theme;
  LayerRenderer layers;
  software::SoftwareRenderer renderer;
  software::Canvas canvas;
};

// The fonts go into the shared font system only when some are given, and text defaults are set
// only when a default font is given. A scale factor that is not positive becomes 1.
SimulatorCore::SimulatorCore(std::unique_ptr<Widget> root, Size size, Theme theme, const SimulatorSettings& settings)
    : impl_(std::make_unique<Impl>()) {
  if (!settings.fonts.empty()) {
    auto fonts = lumenplate::shared_font_system().write("Write font system");
    for (auto bytes : settings.fonts) lumenplate::load_font(*fonts, lumenplate::StaticFontBytes{bytes});
  }
  if (settings.default_font) set_text_defaults({*settings.default_font, settings.default_text_size});
  impl_->size = size;
  impl_->scale = settings.scale_factor > 0 ? settings.scale_factor : 1;
  impl_->theme = theme;
  // The UI starts with an empty state tree.
  impl_->ui.emplace(std::move(root), size, Tree(), std::move(theme));
  // The UI keeps a pointer to this object's clipboard, so it must be set again on each UI that
  // `rebuild` creates.
  impl_->ui->set_clipboard(&clipboard_);
}

SimulatorCore::~SimulatorCore() = default;

void SimulatorCore::rebuild(std::unique_ptr<Widget> root) {
  // `into_cache` consumes the old UI and gives back its state tree. The new UI is built from this
  // tree so that widgets that still match keep their state.
  Tree cache = std::move(*impl_->ui).into_cache();
  // The moved-from UI is destroyed before the new one is built in its place.
  impl_->ui.reset();
  impl_->ui.emplace(std::move(root), impl_->size, std::move(cache), impl_->theme);
  impl_->ui->set_clipboard(&clipboard_);
}

const Theme& SimulatorCore::theme() const { return impl_->theme; }

std::optional<Found> SimulatorCore::find(const widget::Id& id) const {
  const auto& ui = *impl_->ui;
  // Only widgets that have an id, and whose id is equal to `id`, match.
  return search(ui.root(), ui.tree(), ui.layout(), [&](const Widget& w) { return w.id() && *w.id() == id; });
}

std::optional<Found> SimulatorCore::find_text(std::string_view text) const {
  const auto& ui = *impl_->ui;
  return search(ui.root(), ui.tree(), ui.layout(), [&](const Widget& w) {
    const auto shown = w.shown_text();
    return shown && *shown == text;
  });
}

// The current cursor is passed in, so hover styles follow the last `move_to`.
std::any SimulatorCore::style(const Found& found) const {
  return found.widget->current_style(*found.tree, found.layout, cursor_, impl_->theme);
}

std::vector<AnyMessage> SimulatorCore::send(std::span<const Event> events) {
  auto outcome = impl_->ui->update(events, cursor_);
  // The input method request is replaced only when the update gives one, so the last request stays
  // until a new one arrives.
  if (outcome.input_method) input_method_ = outcome.input_method;
  // The statuses are replaced on each send, so they describe only this batch of events.
  statuses_ = std::move(outcome.statuses);
  return std::move(outcome.messages);
}

// The held modifiers are stored and later merged into each `press`. The change is also sent as an
// event so that widgets see it now.
std::vector<AnyMessage> SimulatorCore::hold(keyboard::Modifiers modifiers) {
  modifiers_ = modifiers;
  const Event changed = keyboard::Event(keyboard::ModifiersChanged{modifiers});
  return send(std::span(&changed, 1));
}

// The cursor moves to `p` first so that the wheel event lands there. The messages of both sends
// are returned in order.
std::vector<AnyMessage> SimulatorCore::scroll_at(Point p, mouse::ScrollDelta delta) {
  auto out = move_to(p);
  const Event wheel = mouse::Event(mouse::WheelScrolled{delta});
  for (auto& m : send(std::span(&wheel, 1))) out.push_back(std::move(m));
  return out;
}

std::vector<AnyMessage> SimulatorCore::press_button(Point p, mouse::Button button) {
  auto out = move_to(p);
  const Event events[] = {mouse::Event(mouse::ButtonPressed{button}), mouse::Event(mouse::ButtonReleased{button})};
  for (auto& m : send(events)) out.push_back(std::move(m));
  return out;
}

std::vector<AnyMessage> SimulatorCore::drag(Point from, Point to) {
  auto out = move_to(from);
  const Event down = mouse::Event(mouse::ButtonPressed{mouse::Button::Left});
  for (auto& m : send(std::span(&down, 1))) out.push_back(std::move(m));
  // Starting at (0,0) and going to (100,40), the moves land at (25,10), (50,20), (75,30) and
  // (100,40). The last step is exactly `to`, so the release happens there.
  constexpr int kSteps = 4;
  for (int i = 1; i <= kSteps; ++i) {
    const float t = static_cast<float>(i) / kSteps;
    for (auto& m : move_to({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t})) out.push_back(std::move(m));
  }
  const Event up = mouse::Event(mouse::ButtonReleased{mouse::Button::Left});
  for (auto& m : send(std::span(&up, 1))) out.push_back(std::move(m));
  return out;
}

// The preedit is sent with no selection range.
std::vector<AnyMessage> SimulatorCore::preedit(std::string text) {
  const Event e = input_method::Event(input_method::Preedit{std::move(text), std::nullopt});
  return send(std::span(&e, 1));
}

std::vector<AnyMessage> SimulatorCore::commit(std::string text) {
  const Event e = input_method::Event(input_method::Commit{std::move(text)});
  return send(std::span(&e, 1));
}

std::vector<AnyMessage> SimulatorCore::frame(std::optional<Instant> at) {
  const Event e = window::Event(window::RedrawRequested{at.value_or(Clock::now())});
  return send(std::span(&e, 1));
}

// The actions run in order. Emitted messages are appended as they come, and an operation is
// applied to the UI at once.
std::vector<AnyMessage> SimulatorCore::run(TaskCore task) {
  std::vector<AnyMessage> out;
  for (auto& action : task.actions) {
    if (auto* emit = std::get_if<TaskCore::Emit>(&action)) {
      out.push_back(std::move(emit->message));
    } else if (auto* op = std::get_if<widget::Operation>(&action)) {
      impl_->ui->operate(*op);
      // A custom operation with a continuation calls it once the operation has been applied, and
      // the task it returns runs recursively. Its messages follow the messages already collected.
      if (auto* custom = std::get_if<widget::Custom>(op); custom && custom->then) {
        for (auto& m : run(std::move((*custom->then)()->core))) out.push_back(std::move(m));
      }
    }
  }
  return out;
}

std::optional<EditorReading> SimulatorCore::input(const widget::Id& id) const {
  const auto found = find(id);
  if (!found) return std::nullopt;
  // Only a text editor widget has editor state to read. Any other widget gives nothing, as an
  // unknown id does.
  if (!dynamic_cast<const TextEditorWidget*>(found->widget)) return std::nullopt;
  return read_editor(found->tree->state.get<TextEditorWidget::State>());
}

std::optional<float> SimulatorCore::scroll_offset(const widget::Id& id) const {
  const auto found = find(id);
  if (!found || !dynamic_cast<const ScrollableWidget*>(found->widget)) return std::nullopt;
  // Only the vertical offset is read from the scroll state.
  return found->tree->state.get<ScrollableWidget::State>().y;
}

// The entries of all overlays, in overlay order and then entry order.
std::vector<OverlayEntry> SimulatorCore::menu() {
  std::vector<OverlayEntry> out;
  for (const auto& o : impl_->ui->overlays()) {
    for (auto& e : o->entries()) out.push_back(std::move(e));
  }
  return out;
}

namespace {

// Text widgets are leaves here. Their bounds are checked, and their children are never visited.
void collect_overflows(const Widget& w, const Tree& tree, Layout layout, const Rectangle& window, bool scrolled,
                       std::vector<Overflow>& out) {
  if (const auto* text = dynamic_cast<const TextWidget*>(&w)) {
    const Rectangle b = layout.bounds();
    const Size needed = lumenplate::min_bounds(tree.state.get<TextWidget::State>().paragraph.paragraph);
    // The half-pixel slack absorbs rounding. With a bounds width of 100, a needed width of 100.4
    // passes, and 100.6 is reported.
    constexpr float kSlack = 0.5f;
    const bool too_small = needed.width > b.width + kSlack || needed.height > b.height + kSlack;
    // A text inside a scroll area is never reported as being outside the window. It is reported
    // only when it needs more room than it has.
    const bool outside = !scrolled && (b.x < window.x - kSlack || b.y < window.y - kSlack ||
                                       b.x + b.width > window.x + window.width + kSlack ||
                                       b.y + b.height > window.y + window.height + kSlack);
    // A text widget that shows no text is reported with an empty string.
    if (too_small || outside) out.push_back({std::string(text->shown_text().value_or("")), b, needed});
    return;
  }
  // Once a scroll area is entered, every widget below it counts as scrolled.
  const bool inside = scrolled || dynamic_cast<const ScrollableWidget*>(&w) != nullptr;
  const std::size_t n = std::min({w.child_count(), layout.child_count(), tree.children.size()});
  for (std::size_t i = 0; i < n; ++i) {
    // The plain child layout is used here, not the scrolled content layout.
    collect_overflows(w.child(i), tree.children[i], layout.child(i), window, inside, out);
  }
}

}  // namespace

std::vector<Overflow> SimulatorCore::overflowing_texts() const {
  std::vector<Overflow> out;
  const auto& ui = *impl_->ui;
  // The window is the logical view size, placed at the origin.
  collect_overflows(ui.root(), ui.tree(), ui.layout(), Rectangle::with_size(impl_->size), false, out);
  return out;
}

std::vector<AnyMessage> SimulatorCore::move_to(Point p) {
  // The cursor is updated before the event is sent, so the update and any later `style` call see
  // the new position.
  cursor_ = mouse::Cursor::at(p);
  const Event moved = mouse::Event(mouse::CursorMoved{p});
  return send(std::span(&moved, 1));
}

std::vector<AnyMessage> SimulatorCore::click_at(Point p) {
  auto out = move_to(p);
  // The press and the release go out in one send.
  const Event events[] = {mouse::Event(mouse::ButtonPressed{mouse::Button::Left}),
                          mouse::Event(mouse::ButtonReleased{mouse::Button::Left})};
  for (auto& m : send(events)) out.push_back(std::move(m));
  return out;
}

// Held modifiers are not applied here. Each release carries empty modifiers.
std::vector<AnyMessage> SimulatorCore::type(std::string_view text) {
  std::vector<AnyMessage> out;
  for (std::size_t i = 0; i < text.size();) {
    // The `min` stops a cut-off sequence at the end of the text from reading past it. A lone
    // trailing 0xE2 asks for 3 bytes but gets 1.
    const std::size_t n = std::min(utf8_length(static_cast<unsigned char>(text[i])), text.size() - i);
    const std::string c(text.substr(i, n));
    i += n;
    keyboard::KeyPressed press;
    // The press carries the character as its text, so a focused input inserts it.
    press.key = keyboard::Key::character(c);
    press.text = c;
    const Event events[] = {keyboard::Event(std::move(press)),
                            keyboard::Event(keyboard::KeyReleased{keyboard::Key::character(c), {}, {}})};
    for (auto& m : send(events)) out.push_back(std::move(m));
  }
  return out;
}

std::vector<AnyMessage> SimulatorCore::press(keyboard::Key key, keyboard::Modifiers modifiers) {
  keyboard::KeyPressed press;
  press.key = key;
  // The held modifiers are merged into the ones passed in.
  modifiers.bits |= modifiers_.bits;
  press.modifiers = modifiers;
  // A character key gives text only when no control, alt or logo modifier is down. Pressing "c"
  // with control gives no text, so it acts only as a shortcut.
  if (const auto* c = key.as_character(); c && !modifiers.control() && !modifiers.alt() && !modifiers.logo()) {
    press.text = *c;
  }
  // Space always types a space, even with control or alt held.
  if (key.is(keyboard::Named::Space)) press.text = " ";
  const Event events[] = {keyboard::Event(std::move(press)),
                          keyboard::Event(keyboard::KeyReleased{std::move(key), modifiers, {}})};
  return send(events);
}

const software::Canvas& SimulatorCore::render() {
  Impl& impl = *impl_;
  // The physical size is the logical size times the scale, rounded. For example, 1024×768 at a
  // scale of 1.5 gives 1536×1152.
  const Size physical{std::round(impl.size.width * impl.scale), std::round(impl.size.height * impl.scale)};
  const int w = platform::saturating_cast<int>(physical.width);
  const int h = platform::saturating_cast<int>(physical.height);
  // The canvas is resized only when its size changes, because resizing clears it.
  if (impl.canvas.width() != w || impl.canvas.height() != h) impl.canvas.resize(w, h);
  impl.layers.begin_frame(physical, impl.scale);
  impl.ui->draw(impl.layers, Defaults{impl.theme.palette().text}, cursor_);
  impl.layers.end_frame();
  impl.renderer.invalidate();
  // The canvas is painted from this frame's layers, over the theme's background colour.
  impl.renderer.present(impl.layers.layers(), impl.canvas, impl.theme.palette().background, impl.scale);
  return impl.canvas;
}

std::expected<void, std::string> SimulatorCore::save_png(const std::filesystem::path& path) {
  // Each save draws a new frame first, so the file shows the current state.
  return software::write_png(path, render());
}

}  // namespace toolkit
