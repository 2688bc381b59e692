#pragma once
// One view of the application, laid out: takes events, draws, and carries out
// widget operations. Each update builds a new one from the new view and the
// widget-state tree of the last.
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "toolkit/theme.h"
#include "toolkit/widget.h"

namespace toolkit {

class UserInterface {
 public:
  UserInterface(std::unique_ptr<Widget> root, Size bounds, Tree cache, Theme theme);

  struct Outcome {
    std::vector<AnyMessage> messages;
    std::vector<Status> statuses;  // one per event
    std::optional<Instant> redraw_at;
    // The focused input's caret area, as the last event left it.
    std::optional<input_method::Request> input_method;
  };

  // Hands the events to the widgets in order, laying out again when a widget
  // asks. Open overlays (a pick list's menu) take each event first.
  Outcome update(std::span<const Event> events, mouse::Cursor cursor);
  // Draws the view, then its open overlays above everything.
  void draw(Renderer& renderer, const Defaults& defaults, mouse::Cursor cursor);
  // Carries out an operation. A custom operator only walks the tree here;
  // the caller runs what follows it.
  void operate(const widget::Operation& operation);
  mouse::Interaction mouse_interaction(mouse::Cursor cursor) const;
  void resize(Size bounds);

  // Where copy and paste go; none by default.
  void set_clipboard(Clipboard* clipboard) { clipboard_ = clipboard; }
  // The overlays open now (bottom first); they live until the next change.
  Overlays overlays();

  Size bounds() const { return bounds_; }
  Layout layout() const { return Layout(node_); }
  const Widget& root() const { return *root_; }
  const Tree& tree() const { return tree_; }
  const Theme& theme() const { return theme_; }
  Tree into_cache() && { return std::move(tree_); }

 private:
  void relayout();

  std::unique_ptr<Widget> root_;
  Size bounds_;
  Tree tree_;
  Theme theme_;
  Node node_;
  Clipboard* clipboard_ = nullptr;
};

}  // namespace toolkit
