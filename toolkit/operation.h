#pragma once
// Operations that a task asks of the widgets: focus one by its id, scroll one
// to an offset. They run on the GUI thread over the current widget tree.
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

using Operation = std::variant<Focus, Unfocus, ScrollTo, SnapTo>;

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
};

// Visits the widgets that take part in operations. Containers walk their
// children themselves.
class Operator {
 public:
  virtual ~Operator() = default;
  virtual void focusable(const Id* id, const Rectangle& bounds, Focusable& state) {}
  virtual void scrollable(const Id* id, const Rectangle& bounds, const Rectangle& content, Scrollable& state) {}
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
