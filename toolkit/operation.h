#pragma once
// Operations that a task asks of the widgets: focus one by its id, scroll one
// to an offset, or walk the tree with an operator of the application's own
// (measuring bounds and offsets). They run on the GUI thread over the
// current widget tree.
#include <functional>
#include <memory>
#include <variant>

#include "toolkit/core/geometry.h"
#include "toolkit/widget_id.h"

namespace toolkit::widget {

// Offsets of a scroll area: absolute in pixels, relative from 0 (start) to 1 (end).
struct AbsoluteOffset {
  float x = 0;
  float y = 0;
  friend bool operator==(const AbsoluteOffset&, const AbsoluteOffset&) = default;
};
struct RelativeOffset {
  float x = 0;
  float y = 0;
  friend bool operator==(const RelativeOffset&, const RelativeOffset&) = default;
};

struct Focus {
  Id id;
};
struct Unfocus {};
struct ScrollTo {
  Id id;
  AbsoluteOffset offset;
};
struct SnapTo {
  Id id;
  RelativeOffset offset;
};

class Operator;
struct TaskCoreHolder;

// An operator of the application's own, and what follows once it has
// walked the tree: a task (a message, further operations) built from what
// it found.
struct Custom {
  std::shared_ptr<Operator> op;
  std::shared_ptr<std::function<std::shared_ptr<TaskCoreHolder>()>> then;
};

using Operation = std::variant<Focus, Unfocus, ScrollTo, SnapTo, Custom>;

// What a focusable widget's state offers to operations.
class Focusable {
 public:
  virtual ~Focusable() = default;
  virtual bool is_focused() const = 0;
  virtual void focus() = 0;
  virtual void unfocus() = 0;
};

// What a scroll area's state offers to operations.
class Scrollable {
 public:
  virtual ~Scrollable() = default;
  virtual void scroll_to(AbsoluteOffset offset) = 0;
  virtual void snap_to(RelativeOffset offset) = 0;
  // The current offset in pixels.
  virtual AbsoluteOffset offset() const { return {}; }
};

// Visits the widgets that take part in operations. Containers walk their
// children themselves.
class Operator {
 public:
  virtual ~Operator() = default;
  virtual void focusable(const Id* id, const Rectangle& bounds, Focusable& state) {}
  // A scroll area: `bounds` is its viewport, `content` its content laid out
  // at the viewport's origin (unscrolled).
  virtual void scrollable(const Id* id, const Rectangle& bounds, const Rectangle& content, Scrollable& state) {}
  // A container (or a scroll area, as the box it is). Inside a scroll area,
  // bounds are those of the content unscrolled: a container's place in the
  // content is its top minus the scroll area's top.
  virtual void container(const Id* id, const Rectangle& bounds) {}
};

// The operator that carries out one operation.
class OperationRunner final : public Operator {
 public:
  explicit OperationRunner(const Operation& op) : op_(op) {}
  void focusable(const Id* id, const Rectangle& bounds, Focusable& state) override;
  void scrollable(const Id* id, const Rectangle& bounds, const Rectangle& content, Scrollable& state) override;

 private:
  const Operation& op_;
};

}  // namespace toolkit::widget
