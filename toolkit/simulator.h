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

#include "toolkit/keyboard.h"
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

  // Draws the frame; the canvas is the view's size times the scale factor.
  const software::Canvas& render();
  std::expected<void, std::string> save_png(const std::filesystem::path& path);

  const Theme& theme() const;
  mouse::Cursor cursor() const { return cursor_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  mouse::Cursor cursor_ = mouse::Cursor::unavailable();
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
