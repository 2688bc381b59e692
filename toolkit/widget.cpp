/*
 * Implements the state tree's building and matching, the shell's gathering of what widgets ask
 * for, the default widget behaviours and the message-mapping wrapper. The default draw, event,
 * interaction, operate, hit and overlay methods walk the children alongside the layout's children,
 * index by index. MapWidget passes everything to its content and shares its tree node; only the
 * messages that its content and the content's overlays publish go through the map function, by way
 * of an inner shell merged into the outer one.
 */
#include "toolkit/widget.h"

#include <algorithm>

namespace toolkit {

// ---- Tree ----

Tree Tree::make(const Widget& widget) {
  // Builds a fresh subtree recursively, with each widget's tag, first state and id.
  Tree t;
  t.tag = widget.tag();
  t.state = widget.initial_state();
  if (const auto* id = widget.id()) t.id = *id;
  t.children.reserve(widget.child_count());
  for (std::size_t i = 0; i < widget.child_count(); ++i) t.children.push_back(make(widget.child(i)));
  return t;
}

void Tree::diff(const Widget& widget) {
  const auto* id_now = widget.id();
  // Ids agree when both are absent or both present and equal; an id appearing or vanishing starts
  // the node afresh.
  const bool same_id = (!id && !id_now) || (id && id_now && *id == *id_now);
  if (tag == widget.tag() && same_id) {
    // State is kept and the widget decides how to match its children, diff_children by default.
    widget.diff(*this);
  } else {
    *this = make(widget);
  }
}

void Tree::diff_children(const Widget& widget) {
  const std::size_t n = widget.child_count();
  // The old children are moved out; taken marks those reused, so no old node goes to two new
  // children.
  std::vector<Tree> old = std::move(children);
  std::vector<bool> taken(old.size(), false);
  children.clear();
  children.reserve(n);

  // Ids that some new child claims: an old node with such an id goes only to
  // that child, never to another by position.
  std::vector<const widget::Id*> claimed;
  for (std::size_t i = 0; i < n; ++i) {
    if (const auto* id = widget.child(i).id()) claimed.push_back(id);
  }
  auto claimed_by_someone = [&](const std::optional<widget::Id>& id) {
    return id && std::any_of(claimed.begin(), claimed.end(), [&](const widget::Id* c) { return *c == *id; });
  };

  for (std::size_t i = 0; i < n; ++i) {
    const Widget& child = widget.child(i);
    std::optional<std::size_t> match;
    // First the first untaken old node with the same id.
    if (const auto* id = child.id()) {
      for (std::size_t j = 0; j < old.size(); ++j) {
        if (!taken[j] && old[j].id && *old[j].id == *id) {
          match = j;
          break;
        }
      }
    }
    // Else the old node at the same index, unless another new child claims its id. Example: old [a
    // with id x, b], new [c, d with id x]: c gets a fresh node instead of a, and d takes a by id;
    // b is dropped.
    if (!match && i < old.size() && !taken[i] && !claimed_by_someone(old[i].id)) match = i;
    if (match) {
      taken[*match] = true;
      Tree t = std::move(old[*match]);
      // A matched node is diffed again and may still start afresh if its tag differs.
      t.diff(child);
      children.push_back(std::move(t));
    } else {
      children.push_back(make(child));
    }
  }
}

// ---- Shell ----

void Shell::request_redraw() { request_redraw_at(Clock::now()); }

void Shell::request_redraw_at(Instant at) {
  // Only an earlier instant replaces the one held, so the soonest request wins.
  if (!redraw_at_ || at < *redraw_at_) redraw_at_ = at;
}

void Shell::merge(Shell&& inner, const std::function<AnyMessage(AnyMessage)>* map) {
  // Messages go through map when one is given; the inner shell's messages are then cleared.
  for (auto& m : inner.messages_) messages_.push_back(map ? (*map)(std::move(m)) : std::move(m));
  inner.messages_.clear();
  if (inner.input_method_) input_method_ = inner.input_method_;
  if (inner.redraw_at_) request_redraw_at(*inner.redraw_at_);
  // The inner shell's input method replaces this one's, and a layout request from either one
  // stands.
  layout_invalid_ = layout_invalid_ || inner.layout_invalid_;
}

// ---- Widget defaults ----

const Widget& Widget::child(std::size_t) const { std::abort(); }

void Widget::draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults,
                  Layout layout, mouse::Cursor cursor, const Rectangle& viewport) const {
  // Walks only as far as both the widget and the layout have children; children outside the
  // viewport are skipped.
  for (std::size_t i = 0; i < child_count() && i < layout.child_count(); ++i) {
    const Layout l = layout.child(i);
    if (!l.bounds().intersects(viewport)) continue;
    child(i).draw(tree.children[i], renderer, theme, defaults, l, cursor, viewport);
  }
}

Status Widget::on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                        const Rectangle& viewport) {
  Status status = Status::Ignored;
  for (std::size_t i = 0; i < child_count() && i < layout.child_count(); ++i) {
    // Every child gets the event, whatever an earlier child returned; the statuses are combined
    // with merge.
    status = merge(status, child(i).on_event(tree.children[i], event, layout.child(i), cursor, shell, viewport));
  }
  return status;
}

mouse::Interaction Widget::mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                             const Rectangle& viewport, const Theme& theme) const {
  for (std::size_t i = 0; i < child_count() && i < layout.child_count(); ++i) {
    auto it = child(i).mouse_interaction(tree.children[i], layout.child(i), cursor, viewport, theme);
    // The first child, in order, with an interaction other than None decides.
    if (it != mouse::Interaction::None) return it;
  }
  return mouse::Interaction::None;
}

void Widget::operate(Tree& tree, Layout layout, widget::Operator& op) const {
  for (std::size_t i = 0; i < child_count() && i < layout.child_count(); ++i) {
    child(i).operate(tree.children[i], layout.child(i), op);
  }
}

bool Widget::hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const {
  for (std::size_t i = 0; i < child_count() && i < layout.child_count(); ++i) {
    if (child(i).hits(tree.children[i], layout.child(i), point, theme)) return true;
  }
  return false;
}

void Widget::overlays(Tree& tree, Layout layout, const Rectangle& window, Overlays& out) {
  for (std::size_t i = 0; i < child_count() && i < layout.child_count(); ++i) {
    child(i).overlays(tree.children[i], layout.child(i), window, out);
  }
}

// ---- Map ----

namespace {

// An overlay whose messages are mapped like those of the widget that opened it.
class MapOverlay final : public Overlay {
 public:
  // Keeps a plain pointer to the map that MapWidget owns, so the overlay must not outlive that
  // widget.
  MapOverlay(std::unique_ptr<Overlay> content, const std::function<AnyMessage(AnyMessage)>* map)
      : content_(std::move(content)), map_(map) {}
  void draw(Renderer& renderer, const Theme& theme, const Defaults& defaults, mouse::Cursor cursor) const override {
    content_->draw(renderer, theme, defaults, cursor);
  }
  Status on_event(const Event& event, mouse::Cursor cursor, Shell& shell) override {
    // An inner shell with the same theme and clipboard collects the content's output, so its
    // messages can be mapped on merge.
    Shell inner(shell.theme(), shell.clipboard());
    const Status status = content_->on_event(event, cursor, inner);
    shell.merge(std::move(inner), map_);
    return status;
  }
  mouse::Interaction mouse_interaction(mouse::Cursor cursor) const override {
    return content_->mouse_interaction(cursor);
  }
  bool hits(Point point) const override { return content_->hits(point); }
  std::vector<OverlayEntry> entries() const override { return content_->entries(); }

 private:
  std::unique_ptr<Overlay> content_;
  const std::function<AnyMessage(AnyMessage)>* map_;
};

// Turns the messages of its content into another type. It is transparent to
// the state tree: the content's node is its node.
class MapWidget final : public Widget {
 public:
  MapWidget(std::unique_ptr<Widget> content, std::shared_ptr<const std::function<AnyMessage(AnyMessage)>> map)
      : content_(std::move(content)), map_(std::move(map)) {}

  Sizing size() const override { return content_->size(); }
  // Tag, state, id, children and diff all go to the content, so the tree cannot tell the wrapper
  // apart from its content.
  Tag tag() const override { return content_->tag(); }
  AnyState initial_state() const override { return content_->initial_state(); }
  const widget::Id* id() const override { return content_->id(); }
  std::size_t child_count() const override { return content_->child_count(); }
  const Widget& child(std::size_t i) const override { return content_->child(i); }
  void diff(Tree& tree) const override { content_->diff(tree); }
  Node layout(Tree& tree, const Limits& limits) const override { return content_->layout(tree, limits); }
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override {
    content_->draw(tree, renderer, theme, defaults, layout, cursor, viewport);
  }
  Status on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                  const Rectangle& viewport) override {
    Shell inner(shell.theme(), shell.clipboard());
    const Status status = content_->on_event(tree, event, layout, cursor, inner, viewport);
    shell.merge(std::move(inner), map_.get());
    return status;
  }
  mouse::Interaction mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                       const Rectangle& viewport, const Theme& theme) const override {
    return content_->mouse_interaction(tree, layout, cursor, viewport, theme);
  }
  void operate(Tree& tree, Layout layout, widget::Operator& op) const override { content_->operate(tree, layout, op); }
  bool hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const override {
    return content_->hits(tree, layout, point, theme);
  }
  void overlays(Tree& tree, Layout layout, const Rectangle& window, Overlays& out) override {
    const std::size_t first = out.size();
    content_->overlays(tree, layout, window, out);
    // Only the overlays added by the content, from index first on, are wrapped, so earlier entries
    // keep their own mapping.
    for (std::size_t i = first; i < out.size(); ++i) out[i] = std::make_unique<MapOverlay>(std::move(out[i]), map_.get());
  }
  std::optional<std::string_view> shown_text() const override { return content_->shown_text(); }
  std::optional<bool> enabled() const override { return content_->enabled(); }
  std::any current_style(const Tree& tree, Layout layout, mouse::Cursor cursor, const Theme& theme) const override {
    return content_->current_style(tree, layout, cursor, theme);
  }

 private:
  std::unique_ptr<Widget> content_;
  std::shared_ptr<const std::function<AnyMessage(AnyMessage)>> map_;
};

}  // namespace

std::unique_ptr<Widget> make_map_widget(std::unique_ptr<Widget> content,
                                        std::shared_ptr<const std::function<AnyMessage(AnyMessage)>> map) {
  // The map is shared, so the function lives as long as any holder of it.
  return std::make_unique<MapWidget>(std::move(content), std::move(map));
}

}  // namespace toolkit
