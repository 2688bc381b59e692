#pragma once
// A pick list: the selected option (or a placeholder) with an arrow; a click
// opens its menu above everything else, modal layers included, below the
// list or above it where there is more room, as wide as the list and
// scrolling when too tall. Choosing an option sends it; Escape or a click
// outside closes the menu and does nothing else. Without a select message
// the list is disabled.
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "lumenplate/text/paragraph.h"
#include "toolkit/core/background.h"
#include "toolkit/core/quad.h"
#include "toolkit/theme.h"
#include "toolkit/widget.h"

namespace toolkit {

namespace pick_list {

enum class Status : std::uint8_t { Active, Hovered, Opened, OpenedHovered, Disabled };

struct Style {
  Background background = Color::transparent;
  Color text_color = Color::black;
  Color placeholder_color = Color::black;
  Color handle_color = Color::black;  // the arrow
  Border border;
};

using StyleFn = std::function<Style(const Theme&, Status)>;

// The default: the weak background level with a strong border, primary when hovered or open.
Style default_style(const Theme& theme, Status status);

// What sits at the right end: the icon font's arrow, or nothing.
enum class Handle : std::uint8_t { Arrow, None };

inline constexpr Padding default_padding{5, 10};

}  // namespace pick_list

namespace menu {

struct Style {
  Background background = Color::transparent;
  Border border;
  Color text_color = Color::black;
  Color selected_text_color = Color::black;  // the option under the pointer
  Background selected_background = Color::transparent;
  Shadow shadow;
};

using StyleFn = std::function<Style(const Theme&)>;

Style default_style(const Theme& theme);

}  // namespace menu

class PickListWidget final : public Widget {
 public:
  struct State {
    bool open = false;
    std::optional<std::size_t> hovered;  // the option under the pointer or chosen by the arrow keys
    float menu_offset = 0;               // the menu's scroll
    std::vector<lumenplate::PlainParagraph> options;
    lumenplate::PlainParagraph placeholder;
    lumenplate::PlainParagraph handle;
    mutable std::optional<pick_list::Status> drawn;
  };

  std::vector<std::string> labels;
  std::optional<std::size_t> selected;
  std::string placeholder;
  std::function<AnyMessage(std::size_t)> on_select;  // empty: disabled
  std::optional<widget::Id> widget_id;
  std::optional<float> text_size;
  std::optional<Font> font;
  Padding padding = pick_list::default_padding;
  Length width;
  float max_width = std::numeric_limits<float>::infinity();
  float menu_max_height = std::numeric_limits<float>::infinity();
  pick_list::Handle handle = pick_list::Handle::Arrow;
  pick_list::StyleFn style = pick_list::default_style;
  menu::StyleFn menu_style = menu::default_style;

  Sizing size() const override { return {width, Length::shrink()}; }
  Tag tag() const override { return typeid(State); }
  AnyState initial_state() const override { return AnyState::of(State{}); }
  const widget::Id* id() const override { return widget_id ? &*widget_id : nullptr; }
  Node layout(Tree& tree, const Limits& limits) const override;
  void draw(const Tree& tree, Renderer& renderer, const Theme& theme, const Defaults& defaults, Layout layout,
            mouse::Cursor cursor, const Rectangle& viewport) const override;
  toolkit::Status on_event(Tree& tree, const Event& event, Layout layout, mouse::Cursor cursor, Shell& shell,
                           const Rectangle& viewport) override;
  mouse::Interaction mouse_interaction(const Tree& tree, Layout layout, mouse::Cursor cursor,
                                       const Rectangle& viewport, const Theme& theme) const override;
  bool hits(const Tree& tree, Layout layout, Point point, const Theme& theme) const override;
  void overlays(Tree& tree, Layout layout, const Rectangle& window, Overlays& out) override;
  std::optional<std::string_view> shown_text() const override {
    if (selected && *selected < labels.size()) return labels[*selected];
    return std::nullopt;
  }
  std::optional<bool> enabled() const override { return static_cast<bool>(on_select); }
  std::any current_style(const Tree& tree, Layout layout, mouse::Cursor cursor, const Theme& theme) const override {
    return style(theme, status(tree.state.get<State>(), layout.bounds(), cursor));
  }

  pick_list::Status status(const State& state, const Rectangle& bounds, mouse::Cursor cursor) const;
  float text_px() const;
  float option_height() const;
  // The menu's border width, which the options sit inside.
  float menu_style_border() const;
  // Where the menu opens for a list at `bounds` in `window`.
  Rectangle menu_bounds(const Rectangle& bounds, const Rectangle& window) const;
};

template <class M, class T>
class PickList {
 public:
  using Message = M;

  PickList(std::vector<T> options, std::optional<T> selected) : w_(std::make_unique<PickListWidget>()) {
    options_ = std::make_shared<std::vector<T>>(std::move(options));
    selected_ = std::move(selected);
    relabel([](const T& t) { return default_label(t); });
  }

  // The option's text; the default is the option itself when it is a text.
  template <class L>
  PickList label(L f) && {
    relabel(std::move(f));
    return std::move(*this);
  }

  // What choosing an option sends, given the option.
  template <class F>
    requires(std::is_void_v<M> || std::same_as<std::invoke_result_t<F&, T>, M>)
  auto on_select(F f) && -> PickList<std::invoke_result_t<F&, T>, T> {
    using N = std::invoke_result_t<F&, T>;
    w_->on_select = [f = std::move(f), options = options_](std::size_t i) mutable {
      return AnyMessage(N(f((*options)[i])));
    };
    return PickList<N, T>(std::move(w_), std::move(options_), std::move(selected_));
  }

  // The same, or disabled when there is no function.
  template <class F>
    requires(std::is_void_v<M> || std::same_as<std::invoke_result_t<F&, T>, M>)
  auto on_select_maybe(std::optional<F> f) && -> PickList<std::invoke_result_t<F&, T>, T> {
    using N = std::invoke_result_t<F&, T>;
    if (f) return std::move(*this).on_select(std::move(*f));
    w_->on_select = nullptr;
    return PickList<N, T>(std::move(w_), std::move(options_), std::move(selected_));
  }

  PickList placeholder(std::string text) && { return w_->placeholder = std::move(text), std::move(*this); }
  PickList id(widget::Id id) && { return w_->widget_id = std::move(id), std::move(*this); }
  PickList text_size(float px) && { return w_->text_size = px, std::move(*this); }
  PickList font(Font f) && { return w_->font = f, std::move(*this); }
  PickList padding(Padding p) && { return w_->padding = p, std::move(*this); }
  // Fill, fixed, or as wide as the widest option (the default).
  PickList width(Length l) && { return w_->width = l, std::move(*this); }
  // Never wider than this.
  PickList max_width(float w) && { return w_->max_width = w, std::move(*this); }
  PickList menu_height(float h) && { return w_->menu_max_height = h, std::move(*this); }
  PickList handle(pick_list::Handle h) && { return w_->handle = h, std::move(*this); }
  PickList style(pick_list::StyleFn s) && { return w_->style = std::move(s), std::move(*this); }
  PickList menu_style(menu::StyleFn s) && { return w_->menu_style = std::move(s), std::move(*this); }

  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  template <class, class>
  friend class PickList;
  PickList(std::unique_ptr<PickListWidget> w, std::shared_ptr<std::vector<T>> options, std::optional<T> selected)
      : w_(std::move(w)), options_(std::move(options)), selected_(std::move(selected)) {}

  static std::string default_label(const T& t) {
    if constexpr (std::is_convertible_v<const T&, std::string>) {
      return std::string(t);
    } else {
      return std::string();
    }
  }
  template <class L>
  void relabel(L f) {
    w_->labels.clear();
    w_->selected.reset();
    for (std::size_t i = 0; i < options_->size(); ++i) {
      w_->labels.push_back(std::string(f((*options_)[i])));
      if (selected_ && !w_->selected && (*options_)[i] == *selected_) w_->selected = i;
    }
  }

  std::unique_ptr<PickListWidget> w_;
  std::shared_ptr<std::vector<T>> options_;
  std::optional<T> selected_;
};

namespace widget {

// A pick list over `options` with `selected` shown; `.on_select(f)` makes it
// send `f(option)`, `.label(f)` names the options.
template <class T>
PickList<void, T> pick_list(std::vector<T> options, std::optional<T> selected) {
  return PickList<void, T>(std::move(options), std::move(selected));
}

}  // namespace widget

}  // namespace toolkit
