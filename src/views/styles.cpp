/*
 * Builds every widget style from the fixed colours in theme.h and the theme's palette. Private
 * helpers at the top make the shared pieces: a border, a three-stop gradient, a flat button, a
 * quiet button, a box and a bordered badge. Each public style picks colours for each widget status
 * and assembles them from those helpers. The closure-returning styles (nav_tab, badge,
 * strong_badge, button_text_tint) capture one value by value and only run when the toolkit asks
 * for a look.
 */
#include "src/views/styles.h"

#include <numbers>

#include "src/views/theme.h"

namespace tarnwick::style {

namespace tk = toolkit;
using tk::Color;
using namespace colors;

namespace {

// The one amount passed to raise_rgb for every hovered look. It is also used for the hovered gold
// text, the hovered input border, the hovered checkbox tick and the progress bar's top stop, so
// changing it moves all of them together.
constexpr float HOVER_RAISE = 0.12f;
// The factor passed to scale_rgb for each of the three gradient stops of a pressed gradient
// button.
constexpr float PRESS_FACTOR = 0.8f;

// Radius defaults to 0. The checkbox and the scroller pass 2, and the auto-scroll marker passes a
// radius far larger than any widget.
tk::Border border(Color color, float width, float radius = 0) { return tk::Border{color, width, tk::Radius(radius)}; }

tk::Gradient vertical(Color top, Color middle, Color bottom) {
  // The angle of pi radians is shared with the progress bar's gradient.
  tk::Gradient g(std::numbers::pi_v<float>);
  g.add_stop(0, top);
  // The middle stop sits at 0.45, a little before the halfway point.
  g.add_stop(0.45f, middle);
  g.add_stop(1, bottom);
  return g;
}

// A nullopt background draws no ground at all, which the quiet buttons use at rest.
tk::button::Style flat_button(std::optional<tk::Background> background, Color text) {
  tk::button::Style s;
  s.background = std::move(background);
  s.text_color = text;
  s.snap = true;
  return s;
}

// The text and ghost buttons: a colour that a faint ground of itself lights up.
tk::button::Style quiet_button(tk::button::Status status, Color color, Color hovered_text) {
  // Hovered lays a 0.12-alpha ground of the colour under the hover text, and Pressed uses a
  // stronger 0.2 ground but goes back to the base text colour.
  switch (status) {
    case tk::button::Status::Active:
      return flat_button(std::nullopt, color);
    case tk::button::Status::Hovered:
      return flat_button(color.with_alpha(0.12f), hovered_text);
    case tk::button::Status::Pressed:
      return flat_button(color.with_alpha(0.2f), color);
    case tk::button::Status::Disabled:
      break;
  }
  // Reached by Disabled, which breaks out of the switch, and by any status value the switch does
  // not list.
  return flat_button(std::nullopt, DIM_GREY);
}

// Border and shadow default to the toolkit's value-initialised ones, so a call with only a
// background draws no frame and no shadow.
tk::container::Style box(std::optional<tk::Background> background, tk::Border b = {}, tk::Shadow shadow = {}) {
  tk::container::Style s;
  s.background = std::move(background);
  s.border = b;
  s.shadow = shadow;
  s.snap = true;
  return s;
}

// The closure captures the choice and the border alpha, and it looks up the colour from the theme
// each time it is called. The ground is always 0.12 alpha and the border is always 1 wide.
tk::container::StyleFn badge_with_border(std::uint8_t choice, float border_alpha) {
  return [choice, border_alpha](const tk::Theme& theme) {
    const Color c = badge_color(theme, choice);
    tk::container::Style s = box(c.with_alpha(0.12f), border(c.with_alpha(border_alpha), 1));
    s.text_color = c;
    return s;
  };
}

}  // namespace

// Every case sets all three fields. Disabled ignores the three given colours, so blue, grey and
// red buttons all look the same when disabled.
tk::button::Style gradient_button_style(tk::button::Status status, Color top, Color middle, Color bottom) {
  tk::button::Style s;
  s.snap = true;
  switch (status) {
    case tk::button::Status::Active:
      s.background = vertical(top, middle, bottom);
      s.text_color = GOLD;
      s.border = border(RIM, 1);
      break;
    case tk::button::Status::Hovered:
      // Raising the three stops, the gold and the rim by one amount keeps the gradient's shading
      // in proportion.
      s.background = vertical(top.raise_rgb(HOVER_RAISE), middle.raise_rgb(HOVER_RAISE), bottom.raise_rgb(HOVER_RAISE));
      s.text_color = GOLD.raise_rgb(HOVER_RAISE);
      s.border = border(RIM.raise_rgb(HOVER_RAISE), 1);
      break;
    case tk::button::Status::Pressed:
      s.background =
          vertical(top.scale_rgb(PRESS_FACTOR), middle.scale_rgb(PRESS_FACTOR), bottom.scale_rgb(PRESS_FACTOR));
      s.text_color = GOLD;
      // The pressed border drops from RIM to IRON while the text stays plain gold.
      s.border = border(IRON, 1);
      break;
    case tk::button::Status::Disabled:
      s.background = Color::rgb8(32, 32, 32);
      s.text_color = DIM_GREY;
      s.border = border(IRON, 1);
      break;
  }
  return s;
}

tk::button::Style blue_button(const tk::Theme&, tk::button::Status status) {
  // The middle stop (18, 85, 141) is lighter than both ends. The same blue comes back in the text
  // selection and the progress bar.
  return gradient_button_style(status, Color::rgb8(21, 64, 109), Color::rgb8(18, 85, 141), Color::rgb8(24, 64, 112));
}

tk::button::Style grey_button(const tk::Theme&, tk::button::Status status) {
  // Both ends are the same colour, so only the band around the 0.45 stop is lighter.
  return gradient_button_style(status, Color::rgb8(28, 28, 32), Color::rgb8(50, 50, 54), Color::rgb8(28, 28, 32));
}

tk::button::Style red_button(const tk::Theme&, tk::button::Status status) {
  return gradient_button_style(status, Color::rgb8(80, 0, 0), Color::rgb8(104, 8, 8), Color::rgb8(64, 0, 0));
}

tk::button::Style text_button(const tk::Theme&, tk::button::Status status) {
  // The hovered text is gold raised by HOVER_RAISE, drawn over a faint gold ground.
  return quiet_button(status, GOLD, GOLD.raise_rgb(HOVER_RAISE));
}

tk::button::Style ghost_button(const tk::Theme&, tk::button::Status status) {
  // The hovered text goes to pure white on a faint ground of the light text colour.
  return quiet_button(status, LIGHT_TEXT, Color::rgb8(255, 255, 255));
}

tk::button::Style outline_button(const tk::Theme& theme, tk::button::Status status) {
  // The theme's primary colour is PRIMARY, which GOLD also names.
  const Color primary = theme.extended().primary.base.color;
  const bool lit = status == tk::button::Status::Hovered || status == tk::button::Status::Pressed;
  // Hovered and pressed share a 0.30 ground, while active and disabled share 0.12. The 0.6 border
  // stays the same in every status.
  tk::button::Style s = flat_button(primary.with_alpha(lit ? 0.30f : 0.12f), primary);
  s.border = border(primary.with_alpha(0.6f), 1);
  return s;
}

tk::button::StyleFn nav_tab(bool selected) {
  return [selected](const tk::Theme&, tk::button::Status status) {
    if (selected) {
      tk::button::Style s = flat_button(GOLD.with_alpha(0.14f), GOLD);
      s.border = border(GOLD.with_alpha(0.5f), 1);
      return s;
    }
    const bool lit = status == tk::button::Status::Hovered || status == tk::button::Status::Pressed;
    tk::button::Style s = lit ? flat_button(LIGHT_TEXT.with_alpha(0.08f), LIGHT_TEXT)
                              : flat_button(std::nullopt, LIGHT_TEXT.with_alpha(0.8f));
    // An unselected tab keeps a one-pixel transparent border, so its border width matches the
    // selected tab's.
    s.border = border(Color::transparent, 1);
    return s;
  };
}

tk::container::Style panel(const tk::Theme&) { return box(PANEL, border(RIM, 2)); }

tk::container::Style floating_panel(const tk::Theme&) {
  // The 0.97 alpha lets a little of what lies below show through. The shadow is offset 4 downward
  // with a blur of 18.
  return box(PANEL.with_alpha(0.97f), border(RIM, 2), tk::Shadow{Color::black.with_alpha(0.7f), {0, 4}, 18});
}

tk::container::Style well(const tk::Theme&) { return box(WELL, border(SOOT, 1)); }

tk::container::Style tooltip_bubble(const tk::Theme&) {
  return box(Color::rgba8(10, 10, 30, 0.96f), border(Color::rgb8(140, 140, 140), 1));
}

tk::container::Style backdrop(const tk::Theme&) { return box(Color::black.with_alpha(0.7f)); }

// Uses the palette's background, which tarnwick_palette fills with BACKGROUND.
tk::container::Style night(const tk::Theme& theme) { return box(theme.palette().background); }

tk::container::Style plain_panel(const tk::Theme&) { return box(PANEL); }

Color badge_color(const tk::Theme& theme, std::uint8_t choice) {
  const auto& ext = theme.extended();
  // BADGE_GOLD has no case of its own. It and any byte above 5 fall to the default, the theme's
  // primary colour.
  switch (choice) {
    case BADGE_SUCCESS:
      return ext.success.base.color;
    case BADGE_WARNING:
      return ext.warning.base.color;
    case BADGE_DANGER:
      return ext.danger.base.color;
    case BADGE_BLUE:
      return Color::rgb8(0, 112, 221);
    case BADGE_GREY:
      return Color::rgb8(157, 157, 157);
    default:
      return ext.primary.base.color;
  }
}

tk::container::StyleFn badge(std::uint8_t choice) { return badge_with_border(choice, 0.5f); }
tk::container::StyleFn strong_badge(std::uint8_t choice) { return badge_with_border(choice, 0.6f); }

tk::text::Style gold_text(const tk::Theme&) { return {GOLD}; }
tk::text::Style muted_text(const tk::Theme& theme) { return {theme.extended().secondary.base.color}; }
tk::text::Style warning_text(const tk::Theme& theme) { return {theme.palette().warning}; }
tk::text::Style danger_text(const tk::Theme& theme) { return {theme.palette().danger}; }

// The ground, placeholder, value and selection colours are set before the switch. The switch then
// changes only the border, plus the value colour when disabled.
tk::text_input::Style text_input(const tk::Theme&, tk::text_input::Status status) {
  using S = tk::text_input::Status;
  const Color active = Color::rgb8(92, 106, 112);
  tk::text_input::Style s;
  s.background = FIELD;
  s.placeholder = DIM_GREY;
  s.value = LIGHT_TEXT;
  s.selection = Color::rgba8(18, 85, 141, 0.5f);
  switch (status) {
    case S::Active:
      s.border = border(active, 1);
      break;
    case S::Hovered:
      s.border = border(active.raise_rgb(HOVER_RAISE), 1);
      break;
    case S::Focused:
    // Focus wins over hover: focused-and-hovered looks the same as focused.
    case S::FocusedHovered:
      s.border = border(Color::rgb8(168, 184, 192), 1);
      break;
    case S::Disabled:
      s.border = border(IRON, 1);
      s.value = DIM_GREY;
      break;
  }
  return s;
}

// The unnamed third parameter is the checked flag. It is not read, so checked and unchecked boxes
// share one style.
tk::checkbox::Style checkbox(const tk::Theme&, tk::checkbox::Status status, bool) {
  const Color icon = Color::rgb8(248, 240, 32);
  tk::checkbox::Style s;
  s.background = PANEL;
  switch (status) {
    case tk::checkbox::Status::Active:
      s.icon_color = icon;
      s.border = border(RIM, 1, 2);
      break;
    case tk::checkbox::Status::Hovered:
      s.icon_color = icon.raise_rgb(HOVER_RAISE);
      s.border = border(Color::rgb8(42, 74, 144), 1, 2);
      break;
    case tk::checkbox::Status::Disabled:
      s.icon_color = DIM_GREY;
      s.border = border(IRON, 1, 2);
      s.text_color = DIM_GREY;
      break;
  }
  return s;
}

tk::pick_list::Style pick_list(const tk::Theme&, tk::pick_list::Status status) {
  using S = tk::pick_list::Status;
  tk::pick_list::Style s;
  s.background = PANEL;
  s.text_color = LIGHT_TEXT;
  s.placeholder_color = DIM_GREY;
  s.handle_color = HANDLE;
  switch (status) {
    case S::Active:
      s.border = border(IRON, 1);
      break;
    case S::Hovered:
    // An open list keeps the hovered rim look for as long as it stays open.
    case S::Opened:
    case S::OpenedHovered:
      s.border = border(RIM, 1);
      break;
    case S::Disabled:
      s.border = border(SOOT, 1);
      s.text_color = DIM_GREY;
      s.handle_color = DIM_GREY;
      break;
  }
  return s;
}

tk::pick_list::Style borderless_pick_list(const tk::Theme&, tk::pick_list::Status status) {
  using S = tk::pick_list::Status;
  tk::pick_list::Style s;
  s.background = Color::transparent;
  s.placeholder_color = DIM_GREY;
  s.handle_color = HANDLE;
  // Disabled gives dim grey and resting gives 0.8-alpha text. Every other status (hovered, opened)
  // gives full light text, and no border is ever set.
  s.text_color = status == S::Disabled ? DIM_GREY
                 : status == S::Active ? LIGHT_TEXT.with_alpha(0.8f)
                                       : LIGHT_TEXT;
  return s;
}

tk::menu::Style menu(const tk::Theme&) {
  tk::menu::Style s;
  s.background = PANEL;
  s.border = border(RIM, 1);
  s.text_color = LIGHT_TEXT;
  s.selected_text_color = GOLD;
  // The selected row's ground is 0.6 alpha, and its text switches to gold.
  s.selected_background = Color::rgba8(42, 74, 144, 0.6f);
  return s;
}

tk::scrollable::Style scrollable(const tk::Theme&, tk::scrollable::Status status) {
  const Color rest = Color::rgb8(80, 72, 64);
  const Color dragged = Color::rgb8(152, 148, 144);
  const auto rail = [](Color scroller) {
    // Both rails share one WELL ground and soot border, and only the scroller's colour differs.
    return tk::scrollable::Rail{WELL, border(SOOT, 1), tk::scrollable::Scroller{scroller, border(SOOT, 1, 2)}};
  };
  using K = tk::scrollable::Status::Kind;
  Color vertical = rest;
  Color horizontal = rest;
  // Dragging lights both rails at once. Hovering lights only the scrollbar under the pointer; for
  // example, with only the vertical one hovered, the horizontal rail keeps its resting colour.
  if (status.kind == K::Dragged) {
    vertical = horizontal = dragged;
  } else if (status.kind == K::Hovered) {
    if (status.vertical_scrollbar_hovered) vertical = RIM;
    if (status.horizontal_scrollbar_hovered) horizontal = RIM;
  }
  tk::scrollable::Style s;
  s.container = box(std::nullopt);
  s.vertical_rail = rail(vertical);
  s.horizontal_rail = rail(horizontal);
  s.auto_scroll = tk::scrollable::AutoScroll{Color::rgba8(11, 11, 20, 0.9f), border(RIM, 1, 1.0e4f),
                                             tk::Shadow{Color::black.with_alpha(0.7f), {0, 0}, 2}, GOLD};
  return s;
}

tk::progress_bar::Style progress_bar(const tk::Theme&) {
  tk::Gradient bar(std::numbers::pi_v<float>);
  // The top stop is the blue button's middle blue raised by HOVER_RAISE. The bottom stop is the
  // blue button's bottom colour.
  bar.add_stop(0, Color::rgb8(18, 85, 141).raise_rgb(HOVER_RAISE));
  bar.add_stop(1, Color::rgb8(24, 64, 112));
  return tk::progress_bar::Style{WELL, bar, border(IRON, 1)};
}

tk::rule::Style rule(const tk::Theme&) { return tk::rule::Style{IRON, {}, tk::rule::Full{}, true}; }

tk::rule::Style weak_rule(const tk::Theme& theme) {
  // Differs from rule only in its colour, which is the theme's weak background.
  return tk::rule::Style{theme.extended().background.weak.color, {}, tk::rule::Full{}, true};
}

tk::svg::StyleFn button_text_tint(tk::button::StyleFn style, tk::button::Status status) {
  // The style function is moved into the closure, and the status is fixed at creation. The svg
  // status the toolkit passes is ignored, so the icon always takes the text colour of that one
  // button status.
  return [style = std::move(style), status](const tk::Theme& theme, tk::svg::Status) {
    return tk::svg::Style{style(theme, status).text_color};
  };
}

}  // namespace tarnwick::style
