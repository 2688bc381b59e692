/*
 * Holds one laid-out view: its root widget, the state tree, the theme and the root's layout node.
 * The constructor brings the given tree in line with the new root before laying out. update gives
 * each event to the open overlays, topmost first, and then to the root, hiding the pointer from
 * the root where an overlay shows something. It gathers messages, statuses and redraw requests
 * into one Outcome. draw paints the root and defers the overlays above it.
 */
#include "toolkit/user_interface.h"

namespace toolkit {

UserInterface::UserInterface(std::unique_ptr<Widget> root, Size bounds, Tree cache, Theme theme)
    : root_(std::move(root)), bounds_(bounds), tree_(std::move(cache)), theme_(std::move(theme)) {
  // The diff comes first, because layout reads each widget's state from the node that matches it.
  tree_.diff(*root_);
  relayout();
}

void UserInterface::relayout() { node_ = root_->layout(tree_, Limits({0, 0}, bounds_)); }

void UserInterface::resize(Size bounds) {
  bounds_ = bounds;
  relayout();
}

Overlays UserInterface::overlays() {
  Overlays out;
  root_->overlays(tree_, Layout(node_), Rectangle::with_size(bounds_), out);
  return out;
}

UserInterface::Outcome UserInterface::update(std::span<const Event> events, mouse::Cursor cursor) {
  Outcome out;
  const Rectangle viewport = Rectangle::with_size(bounds_);
  for (const auto& event : events) {
    // A fresh shell per event, so a layout request is answered before the next event is handled.
    Shell shell(theme_, clipboard_);
    Status status = Status::Ignored;
    mouse::Cursor below = cursor;
    {
      // Overlays are gathered again for each event, since the one before may have opened or closed
      // one; the block destroys them before the root is handed the event.
      Overlays open = overlays();
      // Walks from the last (topmost) overlay down and stops at the first that captures.
      for (std::size_t k = open.size(); k-- > 0 && status != Status::Captured;) {
        status = open[k]->on_event(event, cursor, shell);
      }
      for (const auto& o : open) {
        if (cursor.position && o->hits(*cursor.position)) below = mouse::Cursor::unavailable();
      }
    }
    // A capture by an overlay keeps the event from the view.
    if (status != Status::Captured) {
      status = root_->on_event(tree_, event, Layout(node_), below, shell, viewport);
    }
    out.statuses.push_back(status);
    for (auto& m : shell.messages()) out.messages.push_back(std::move(m));
    // Of all redraw instants the earliest is kept; a later event's input-method request replaces
    // an earlier one.
    if (auto at = shell.redraw_at(); at && (!out.redraw_at || *at < *out.redraw_at)) out.redraw_at = at;
    if (shell.input_method()) out.input_method = shell.input_method();
    if (shell.layout_invalid()) relayout();
  }
  return out;
}

void UserInterface::draw(Renderer& renderer, const Defaults& defaults, mouse::Cursor cursor) {
  // Shared so that the deferred call owns the overlays until it runs; the theme is copied into it
  // by reference count.
  auto open = std::make_shared<Overlays>(overlays());
  mouse::Cursor below = cursor;
  for (const auto& o : *open) {
    if (cursor.position && o->hits(*cursor.position)) below = mouse::Cursor::unavailable();
  }
  root_->draw(tree_, renderer, theme_, defaults, Layout(node_), below, Rectangle::with_size(bounds_));
  if (open->empty()) return;
  // Above everything the view drew, tooltips included.
  renderer.defer([open, theme = theme_, defaults, cursor](Renderer& r, const Rectangle&) {
    for (const auto& o : *open) o->draw(r, theme, defaults, cursor);
  });
}

void UserInterface::operate(const widget::Operation& operation) {
  // A custom operation only walks the tree with its own operator, and does nothing when that is
  // null.
  if (const auto* custom = std::get_if<widget::Custom>(&operation)) {
    if (custom->op) root_->operate(tree_, Layout(node_), *custom->op);
    return;
  }
  widget::OperationRunner runner(operation);
  root_->operate(tree_, Layout(node_), runner);
}

mouse::Interaction UserInterface::mouse_interaction(mouse::Cursor cursor) const {
  // overlays() is not const, hence the cast.
  auto self = const_cast<UserInterface*>(this);
  Overlays open = self->overlays();
  // The topmost overlay under the pointer decides; otherwise the root is asked with the full
  // cursor.
  for (std::size_t k = open.size(); k-- > 0;) {
    if (cursor.position && open[k]->hits(*cursor.position)) return open[k]->mouse_interaction(cursor);
  }
  return root_->mouse_interaction(tree_, Layout(node_), cursor, Rectangle::with_size(bounds_), theme_);
}

}  // namespace toolkit
