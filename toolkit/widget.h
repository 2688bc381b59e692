#pragma once
// The widget interface, the widget-state tree and the typed element handle.
//
// Widgets are plain objects behind one non-template interface: layout,
// drawing, events and operations never see the application's message type.
// A widget that emits messages holds them type-erased; `Element<M>` is the
// typed handle that keeps a view's messages apart from another's, and
// `Element<A>::map` turns a page's messages into the application's.
#include <any>
#include <concepts>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "toolkit/any_message.h"
#include "toolkit/clipboard.h"
#include "toolkit/event.h"
#include "toolkit/layout.h"
#include "toolkit/mailbox.h"
#include "toolkit/mouse.h"
#include "toolkit/operation.h"
#include "toolkit/renderer.h"

namespace toolkit {

class Theme;
class Widget;

// The state a widget keeps between frames (hover, press, focus, scroll,
// animation clocks), of the type its tag names.
class AnyState {
 public:
  AnyState() = default;
  template <class T>
  static AnyState of(T value) {
    AnyState s;
    s.holder_ = std::make_unique<Holder<T>>(std::move(value));
    return s;
  }

  bool empty() const { return holder_ == nullptr; }
  template <class T>
  bool holds() const {
    return holder_ && holder_->type() == typeid(T);
  }
  // Taking the state as another type than it holds is a programming error.
  template <class T>
  T& get() {
    if (!holds<T>()) std::abort();
    return static_cast<Holder<T>&>(*holder_).value;
  }
  template <class T>
  const T& get() const {
    if (!holds<T>()) std::abort();
    return static_cast<const Holder<T>&>(*holder_).value;
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual const std::type_info& type() const = 0;
  };
  template <class T>
  struct Holder final : Base {
    explicit Holder(T v) : value(std::move(v)) {}
    const std::type_info& type() const override { return typeid(T); }
    T value;
  };
  std::unique_ptr<Base> holder_;
};

using Tag = std::type_index;
inline Tag stateless() { return typeid(void); }

// One node of the widget-state tree, kept from one view to the next. A new
// view's widget finds its old node by its id, else by its position among its
// siblings; a node whose tag differs from the widget's starts afresh.
struct Tree {
  Tag tag = stateless();
  AnyState state;
  std::optional<widget::Id> id;
  std::vector<Tree> children;

  static Tree make(const Widget& widget);
  // Brings this node in line with `widget`, keeping what still matches.
  void diff(const Widget& widget);
  // Matches the widget's children with this node's children, by id first,
  // then by position.
  void diff_children(const Widget& widget);
};

struct Sizing {
  Length width;
  Length height;
};

// What a widget asks of the runner while it handles an event.
class Shell {
 public:
  explicit Shell(const Theme& theme) : theme_(&theme) {}
  // With the clipboard that copy and paste reach (none: they do nothing).
  Shell(const Theme& theme, Clipboard* clipboard) : theme_(&theme), clipboard_(clipboard) {}
  // The theme the view is drawn with.
  const Theme& theme() const { return *theme_; }

  void publish(AnyMessage message) { messages_.push_back(std::move(message)); }
  // Draw again at the next frame, or at a later instant.
  void request_redraw();
  void request_redraw_at(Instant at);
  void invalidate_layout() { layout_invalid_ = true; }
  Clipboard* clipboard() const { return clipboard_; }
  // The focused input's caret area, for the system's input method.
  void request_input_method(input_method::Request request) { input_method_ = request; }
  const std::optional<input_method::Request>& input_method() const { return input_method_; }

  std::vector<AnyMessage>& messages() { return messages_; }
  std::optional<Instant> redraw_at() const { return redraw_at_; }
  bool layout_invalid() const { return layout_invalid_; }
  // Takes over what an inner shell collected, mapping its messages.
  void merge(Shell&& inner, const std::function<AnyMessage(AnyMessage)>* map);

 private:
  const Theme* theme_;
  std::vector<AnyMessage> messages_;
  std::optional<Instant> redraw_at_;
  bool layout_invalid_ = false;
  Clipboard* clipboard_ = nullptr;
  std::optional<input_method::Request> input_method_;
};

// Something an overlay offers (a menu's option): its text and where it is.
struct OverlayEntry {
  std::string text;
  Rectangle bounds;
};

// A layer that a widget opens above the whole view (a pick list's menu). It
// takes events before the view, and the view gets no pointer where it
// shows something. A widget hands out its overlays while it is open; they
// refer to the widget and its state and live for one event or one frame.
class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual void draw(Renderer& renderer, const Theme& theme, const Defaults& defaults, mouse::Cursor cursor) const = 0;
  virtual Status on_event(const Event& event, mouse::Cursor cursor, Shell& shell) = 0;
  virtual mouse::Interaction mouse_interaction(mouse::Cursor cursor) const { return mouse::Interaction::None; }
  // Whether the overlay shows something at `point`.
  virtual bool hits(Point point) const = 0;
  // What tests read: what it offers (a menu's options), in order.
  virtual std::vector<OverlayEntry> entries() const { return {}; }
};
using Overlays = std::vector<std::unique_ptr<Overlay>>;

class Widget {
 public:
  virtual ~Widget() = default;

  virtual Sizing size() const = 0;

  // The type of the state the widget keeps in the tree, and its first value.
  virtual Tag tag() const { return stateless(); }
  virtual AnyState initial_state() const { return {}; }
  virtual const widget::Id* id() const { return nullptr; }

  virtual std::size_t child_count() const { return 0; }
  virtual const Widget& child(std::size_t i) const;
  Widget& child(std::size_t i) { return const_cast<Widget&>(static_cast<const Widget*>(this)->child(i)); }
  virtual void diff(Tree& tree) const { tree.diff_children(*this); }

  virtual Node layout(Tree& tree, const Limits& limits) const = 0;

  // The default draws, handles and operates on the children, whose nodes are
  // the layout's children in the same order.
  virtual void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults,
                    Layout layout, mouse::Cursor cursor, const Rectangle& viewport) const;
  virtual Status on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                          const Rectangle& viewport);
  virtual mouse::Interaction mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                               const Rectangle& viewport, const Theme& theme) const;
  virtual void operate(Tree& tree, Layout layout, widget::Operator& op) const;
  // Whether the widget shows something at `point` that covers what lies
  // beneath it in a stack.
  virtual bool hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const;
  // Adds the overlays the widget and its children have open, bottom first,
  // placed inside `window`. The default asks the children.
  virtual void overlays(Tree& tree, Layout layout, const Rectangle& window, Overlays& out);

  // What tests read of a widget: the text it shows, whether it takes input,
  // and the style record it draws with now (a `button::Style`,
  // `container::Style`, `text::Style`, ...).
  virtual std::optional<std::string_view> shown_text() const { return std::nullopt; }
  virtual std::optional<bool> enabled() const { return std::nullopt; }
  virtual std::any current_style(const Tree& tree, Layout layout, mouse::Cursor cursor, const Theme& theme) const {
    return {};
  }
};

template <class M>
class Element;

namespace detail {
template <class B, class = void>
struct MessageOf {
  using type = void;
};
template <class B>
struct MessageOf<B, std::void_t<typename B::Message>> {
  using type = typename B::Message;
};

template <class A, class B>
struct Combine {
  static_assert(std::is_void_v<A> || std::is_void_v<B> || std::is_same_v<A, B>,
                "the children of one widget must send the same message type");
  using type = std::conditional_t<std::is_void_v<A>, B, A>;
};
template <class... Ms>
struct Common {
  using type = void;
};
template <class M, class... Ms>
struct Common<M, Ms...> {
  using type = typename Combine<M, typename Common<Ms...>::type>::type;
};
}  // namespace detail

// The message type a builder or element sends; void when it sends none.
template <class B>
using message_of_t = typename detail::MessageOf<std::decay_t<B>>::type;
// The one message type that several builders send (void when none sends any).
template <class... Bs>
using common_message_t = typename detail::Common<message_of_t<Bs>...>::type;

// A builder that becomes an element of messages `M`: it sends `M`, or nothing.
template <class B, class M>
concept IntoElement = requires(B b) {
  { std::move(b).into_widget() } -> std::convertible_to<std::unique_ptr<Widget>>;
} && (std::is_void_v<message_of_t<B>> || std::same_as<message_of_t<B>, M>);

std::unique_ptr<Widget> make_map_widget(std::unique_ptr<Widget> content,
                                        std::shared_ptr<const std::function<AnyMessage(AnyMessage)>> map);

// Builders take their content through a constructor with this tag, so that a
// builder given another of its own type wraps it rather than being moved from it.
struct Wrap {};
inline constexpr Wrap wrap{};

// An owning handle to a widget tree that sends messages `M`. An element of
// `void` sends none and fits in an element of any message type.
template <class M>
class Element {
 public:
  using Message = M;

  explicit Element(std::unique_ptr<Widget> widget) : widget_(std::move(widget)) {}
  template <class B>
    requires(!std::same_as<B, Element> && IntoElement<B, M>)
  Element(B builder) : widget_(std::move(builder).into_widget()) {}

  template <class F>
  auto map(F f) && -> Element<std::invoke_result_t<F&, M>> {
    using B = std::invoke_result_t<F&, M>;
    auto fn = std::make_shared<const std::function<AnyMessage(AnyMessage)>>(
        [f = std::move(f)](AnyMessage m) { return AnyMessage(B(f(std::move(m).template take<M>()))); });
    return Element<B>(make_map_widget(std::move(widget_), std::move(fn)));
  }

  std::unique_ptr<Widget> into_widget() && { return std::move(widget_); }
  Widget& widget() { return *widget_; }
  const Widget& widget() const { return *widget_; }

 private:
  std::unique_ptr<Widget> widget_;
};

// Lays out children that are stacked on one axis: see flex.cpp.
enum class Axis : std::uint8_t { Horizontal, Vertical };

struct FlexSettings {
  Axis axis = Axis::Vertical;
  Length width;
  Length height;
  Padding padding;
  float spacing = 0;
  Alignment align = Alignment::Start;  // across the axis
};

Node flex_layout(const FlexSettings& settings, const Limits& limits,
                 std::span<const std::unique_ptr<Widget>> children, std::span<Tree> trees);

}  // namespace toolkit
