#pragma once
// A test simulator: builds a view at a size without a display, finds its
// widgets by id or by the text they show, reads their enabled state and
// style, clicks, types and presses keys, returns the messages produced, and
// renders the frame with the software renderer (to PNG if asked).
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/clipboard.h"
#include "toolkit/keyboard.h"
#include "toolkit/task.h"
#include "toolkit/text_editor.h"
#include "toolkit/software/canvas.h"
#include "toolkit/theme.h"
#include "toolkit/widget.h"

namespace toolkit {

// A widget found in a simulated view.
struct Found {
  const Widget* widget = nullptr;
  const Tree* tree = nullptr;
  Layout layout;
  Rectangle bounds() const { return layout.bounds(); }
  std::optional<std::string_view> text() const { return widget->shown_text(); }
};

// Fonts and text defaults for simulated views, as the runner's settings give them.
struct SimulatorSettings {
  std::vector<std::span<const std::uint8_t>> fonts;
  std::optional<Font> default_font;
  float default_text_size = 16;
  float scale_factor = 1;
};

// A text that needs more room than it was given, or reaches outside the
// window (scrolled content counts only for the room it needs).
struct Overflow {
  std::string text;
  Rectangle bounds;
  Size needed;
};

class SimulatorCore {
 public:
  SimulatorCore(std::unique_ptr<Widget> root, Size size, Theme theme, const SimulatorSettings& settings);
  ~SimulatorCore();

  // Replaces the view, keeping the widget state of what still matches.
  void rebuild(std::unique_ptr<Widget> root);

  std::optional<Found> find(const widget::Id& id) const;
  // The first widget (depth first) that shows exactly `text`.
  std::optional<Found> find_text(std::string_view text) const;
  std::optional<bool> enabled(const Found& found) const { return found.widget->enabled(); }
  std::any style(const Found& found) const;

  std::vector<AnyMessage> move_to(Point p);
  std::vector<AnyMessage> click_at(Point p);
  std::vector<AnyMessage> click(const Found& found) { return click_at(found.bounds().center()); }
  // Each character as a key press that types it, and its release.
  std::vector<AnyMessage> type(std::string_view text);
  std::vector<AnyMessage> press(keyboard::Key key, keyboard::Modifiers modifiers = {});
  std::vector<AnyMessage> send(std::span<const Event> events);

  // Modifier keys held from now on, for presses and clicks.
  std::vector<AnyMessage> hold(keyboard::Modifiers modifiers);
  std::vector<AnyMessage> scroll_at(Point p, mouse::ScrollDelta delta);
  // Presses the left button at `from`, moves to `to` in a few steps, releases.
  std::vector<AnyMessage> drag(Point from, Point to);
  std::vector<AnyMessage> press_button(Point p, mouse::Button button);
  std::vector<AnyMessage> preedit(std::string text);
  std::vector<AnyMessage> commit(std::string text);
  // A frame's redraw event at `at` (now by default): blinking carets and
  // auto-scrolling move on, the focused input tells where its caret is.
  std::vector<AnyMessage> frame(std::optional<Instant> at = std::nullopt);

  // Carries out the widget operations and ready messages of a task (jobs
  // for the runtime are left out) and gives the messages.
  std::vector<AnyMessage> run(TaskCore task);

  // Whether a widget captured each event of the last `send`.
  const std::vector<Status>& statuses() const { return statuses_; }
  MemoryClipboard& clipboard() { return clipboard_; }
  // The input method area the focused input last asked for.
  const std::optional<input_method::Request>& input_method() const { return input_method_; }

  // The text of an input or editor, its selection and focus.
  std::optional<EditorReading> input(const widget::Id& id) const;
  // A scroll area's vertical offset.
  std::optional<float> scroll_offset(const widget::Id& id) const;
  // The options of the open menu, with where they are.
  std::vector<OverlayEntry> menu();
  std::vector<Overflow> overflowing_texts() const;

  // Draws the frame; the canvas is the view's size times the scale factor.
  const software::Canvas& render();
  std::expected<void, std::string> save_png(const std::filesystem::path& path);

  const Theme& theme() const;
  mouse::Cursor cursor() const { return cursor_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  mouse::Cursor cursor_ = mouse::Cursor::unavailable();
  keyboard::Modifiers modifiers_;
  MemoryClipboard clipboard_;
  std::optional<input_method::Request> input_method_;
  std::vector<Status> statuses_;
};

template <class M>
class Simulator {
 public:
  explicit Simulator(Element<M> view, Size size = {1024, 768}, Theme theme = Theme(),
                     const SimulatorSettings& settings = {})
      : core_(std::move(view).into_widget(), size, std::move(theme), settings) {}

  void rebuild(Element<M> view) { core_.rebuild(std::move(view).into_widget()); }

  std::optional<Found> find(std::string_view id) const { return core_.find(widget::Id(std::string(id))); }
  std::optional<Found> find(const widget::Id& id) const { return core_.find(id); }
  std::optional<Found> find_text(std::string_view text) const { return core_.find_text(text); }
  std::optional<bool> enabled(const Found& found) const { return core_.enabled(found); }
  // The style record the widget draws with now, or nothing when it has no
  // style of type `S`.
  template <class S>
  std::optional<S> style(const Found& found) const {
    std::any s = core_.style(found);
    if (const S* v = std::any_cast<S>(&s)) return *v;
    return std::nullopt;
  }

  std::vector<M> move_to(Point p) { return typed(core_.move_to(p)); }
  std::vector<M> click_at(Point p) { return typed(core_.click_at(p)); }
  std::vector<M> click(const Found& found) { return typed(core_.click(found)); }
  // Clicks the widget with this id, else the one that shows this text;
  // nothing when there is neither.
  std::vector<M> click(std::string_view id_or_text) {
    auto found = find(id_or_text);
    if (!found) found = find_text(id_or_text);
    if (!found) return {};
    return click(*found);
  }
  std::vector<M> type(std::string_view text) { return typed(core_.type(text)); }
  std::vector<M> press(keyboard::Key key, keyboard::Modifiers modifiers = {}) {
    return typed(core_.press(std::move(key), modifiers));
  }

  std::vector<M> hold(keyboard::Modifiers modifiers) { return typed(core_.hold(modifiers)); }
  std::vector<M> scroll_at(Point p, mouse::ScrollDelta delta) { return typed(core_.scroll_at(p, delta)); }
  std::vector<M> drag(Point from, Point to) { return typed(core_.drag(from, to)); }
  std::vector<M> press_button(Point p, mouse::Button button) { return typed(core_.press_button(p, button)); }
  std::vector<M> preedit(std::string text) { return typed(core_.preedit(std::move(text))); }
  std::vector<M> commit(std::string text) { return typed(core_.commit(std::move(text))); }
  std::vector<M> frame(std::optional<Instant> at = std::nullopt) { return typed(core_.frame(at)); }
  std::vector<M> run(Task<M> task) { return typed(core_.run(std::move(task).into_core())); }
  std::vector<M> send(std::span<const Event> events) { return typed(core_.send(events)); }

  MemoryClipboard& clipboard() { return core_.clipboard(); }
  const std::vector<Status>& statuses() const { return core_.statuses(); }
  const std::optional<input_method::Request>& input_method() const { return core_.input_method(); }
  std::optional<EditorReading> input(std::string_view id) const { return core_.input(widget::Id(std::string(id))); }
  std::optional<float> scroll_offset(std::string_view id) const {
    return core_.scroll_offset(widget::Id(std::string(id)));
  }
  std::vector<OverlayEntry> menu() { return core_.menu(); }
  std::vector<Overflow> overflowing_texts() const { return core_.overflowing_texts(); }
  SimulatorCore& core() { return core_; }

  const software::Canvas& render() { return core_.render(); }
  std::expected<void, std::string> save_png(const std::filesystem::path& path) { return core_.save_png(path); }

 private:
  static std::vector<M> typed(std::vector<AnyMessage> messages) {
    std::vector<M> out;
    out.reserve(messages.size());
    for (auto& m : messages) out.push_back(std::move(m).template take<M>());
    return out;
  }
  SimulatorCore core_;
};

}  // namespace toolkit
