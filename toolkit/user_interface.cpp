#include "toolkit/user_interface.h"

namespace toolkit {

UserInterface::UserInterface(std::unique_ptr<Widget> root, Size bounds, Tree cache, Theme theme)
    : root_(std::move(root)), bounds_(bounds), tree_(std::move(cache)), theme_(std::move(theme)) {
  tree_.diff(*root_);
  relayout();
}

void UserInterface::relayout() { node_ = root_->layout(tree_, Limits({0, 0}, bounds_)); }

void UserInterface::resize(Size bounds) {
  bounds_ = bounds;
  relayout();
}

UserInterface::Outcome UserInterface::update(std::span<const Event> events, mouse::Cursor cursor) {
  Outcome out;
  const Rectangle viewport = Rectangle::with_size(bounds_);
  for (const auto& event : events) {
    Shell shell(theme_);
    out.statuses.push_back(root_->on_event(tree_, event, Layout(node_), cursor, shell, viewport));
    for (auto& m : shell.messages()) out.messages.push_back(std::move(m));
    if (auto at = shell.redraw_at(); at && (!out.redraw_at || *at < *out.redraw_at)) out.redraw_at = at;
    if (shell.layout_invalid()) relayout();
  }
  return out;
}

void UserInterface::draw(Renderer& renderer, const Defaults& defaults, mouse::Cursor cursor) {
  root_->draw(tree_, renderer, theme_, defaults, Layout(node_), cursor, Rectangle::with_size(bounds_));
}

void UserInterface::operate(const widget::Operation& operation) {
  widget::OperationRunner runner(operation);
  root_->operate(tree_, Layout(node_), runner);
}

mouse::Interaction UserInterface::mouse_interaction(mouse::Cursor cursor) const {
  return root_->mouse_interaction(tree_, Layout(node_), cursor, Rectangle::with_size(bounds_), theme_);
}

}  // namespace toolkit
