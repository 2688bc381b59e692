// The theme's colours and the style functions at their edge values.
#include <gtest/gtest.h>

#include <numbers>

#include "src/views/styles.h"
#include "src/views/theme.h"

namespace {

namespace tk = toolkit;
using namespace tarnwick;
using tk::Color;

// Every test reads the theme through this accessor, so each expected colour below is from the
// Tarnwick palette.
const tk::Theme& theme() { return tarnwick_theme(); }

// Reads stop `i` of a button style whose background is a gradient. `std::get` throws
// `std::bad_variant_access` when the background is a plain colour, so call it only on gradient
// styles and with an index within the stops.
std::optional<tk::ColorStop> stop(const tk::button::Style& s, std::size_t i) {
  return std::get<tk::Gradient>(*s.background).stops[i];
}

// Checks only the named palette entries and the dark flag; the derived background shades are
// compared by order of luminance, not by value.
TEST(Theme, PaletteBasesAreTheSixColours) {
  const auto& ext = theme().extended();
  EXPECT_EQ(theme().name(), "Tarnwick");
  EXPECT_EQ(theme().palette().background, Color::rgb8(11, 11, 20));
  EXPECT_EQ(theme().palette().text, Color::rgb8(245, 245, 245));
  EXPECT_EQ(ext.primary.base.color, Color::rgb8(255, 199, 0));
  EXPECT_EQ(ext.success.base.color, Color::rgb8(30, 255, 0));
  EXPECT_EQ(ext.warning.base.color, Color::rgb8(255, 128, 0));
  EXPECT_EQ(ext.danger.base.color, Color::rgb8(255, 25, 25));
  EXPECT_TRUE(ext.is_dark);
  // The derived shades step away from the background toward the text.
  EXPECT_GT(ext.background.strong.color.luminance(), ext.background.weak.color.luminance());
  // On this dark theme the order therefore runs background, then weak, then strong.
  EXPECT_GT(ext.background.weak.color.luminance(), theme().palette().background.luminance());
}

TEST(GradientButton, HoverRaisesCappedAndPressScalesKeepingAlpha) {
  // Red near 1 shows the cap, and an alpha of 0.4 shows that alpha is kept: hover adds 0.12 to
  // each colour channel, so 0.95 → 1.07 capped to 1.0, 0.5 → 0.62, 0.1 → 0.22, and alpha stays
  // 0.4.
  const Color bright{0.95f, 0.5f, 0.1f, 0.4f};
  const auto hovered = style::gradient_button_style(tk::button::Status::Hovered, bright, bright, bright);
  EXPECT_EQ(stop(hovered, 0)->color, (Color{1.0f, 0.62f, 0.22f, 0.4f}));
  // The text colour is raised too: the primary's green 199/255 plus 0.12.
  EXPECT_FLOAT_EQ(hovered.text_color.g, 199 / 255.0f + 0.12f);
  EXPECT_EQ(hovered.border.color, Color::rgb8(104, 100, 96).raise_rgb(0.12f));

  const auto pressed = style::gradient_button_style(tk::button::Status::Pressed, bright, bright, bright);
  // Pressing scales the colour channels by 0.8 instead of raising them: 0.95 → 0.76, 0.5 → 0.4,
  // 0.1 → 0.08, with alpha still 0.4.
  EXPECT_EQ(stop(pressed, 2)->color, (Color{0.95f * 0.8f, 0.5f * 0.8f, 0.1f * 0.8f, 0.4f}));
  // The pressed border is a fixed darker colour, not the rest border scaled.
  EXPECT_EQ(pressed.border.color, Color::rgb8(53, 50, 48));

  const auto active = style::blue_button(theme(), tk::button::Status::Active);
  // The blue button's middle stop sits at 0.45, and the gradient's angle is pi.
  EXPECT_FLOAT_EQ(stop(active, 1)->offset, 0.45f);
  EXPECT_EQ(stop(active, 1)->color, Color::rgb8(18, 85, 141));
  EXPECT_FLOAT_EQ(std::get<tk::Gradient>(*active.background).angle, std::numbers::pi_v<float>);
  EXPECT_TRUE(active.snap);
}

TEST(Buttons, WithoutMessageEveryStyleShowsItsDisabledLook) {
  struct Case {
    const char* name;
    tk::button::StyleFn fn;
    std::optional<tk::Background> background;
    Color text;
  };
  // Blue, grey and red share the same disabled fill and grey text; text and ghost buttons have no
  // fill at all, hence `std::nullopt`.
  const Case cases[] = {
      {"blue", style::blue_button, Color::rgb8(32, 32, 32), Color::rgb8(128, 128, 128)},
      {"grey", style::grey_button, Color::rgb8(32, 32, 32), Color::rgb8(128, 128, 128)},
      {"red", style::red_button, Color::rgb8(32, 32, 32), Color::rgb8(128, 128, 128)},
      {"text", style::text_button, std::nullopt, Color::rgb8(128, 128, 128)},
      {"ghost", style::ghost_button, std::nullopt, Color::rgb8(128, 128, 128)},
  };
  for (const auto& c : cases) {
    const auto s = c.fn(theme(), tk::button::Status::Disabled);
    // `c.name` labels each failure with its case, since the loop shares one assertion site.
    EXPECT_EQ(s.background, c.background) << c.name;
    EXPECT_EQ(s.text_color, c.text) << c.name;
  }
  // The outline button looks the same disabled as active.
  EXPECT_EQ(style::outline_button(theme(), tk::button::Status::Disabled).background,
            style::outline_button(theme(), tk::button::Status::Active).background);
}

TEST(Buttons, NavTabSelectedWinsOverEveryStatus) {
  const auto selected = style::nav_tab(true);
  // The Active look of a selected tab is the reference that every other status must match.
  const auto idle = selected(theme(), tk::button::Status::Active);
  for (auto status : {tk::button::Status::Hovered, tk::button::Status::Pressed, tk::button::Status::Disabled}) {
    const auto s = selected(theme(), status);
    EXPECT_EQ(s.background, idle.background);
    EXPECT_EQ(s.text_color, idle.text_color);
    EXPECT_EQ(s.border, idle.border);
  }
  EXPECT_EQ(idle.text_color, Color::rgb8(255, 199, 0));
  const auto other = style::nav_tab(false);
  // An unselected tab has no background at all.
  EXPECT_FALSE(other(theme(), tk::button::Status::Active).background);
  EXPECT_EQ(other(theme(), tk::button::Status::Hovered).text_color, Color::rgb8(245, 245, 245));
}

TEST(Containers, BadgeColoursByChoiceByte) {
  const std::pair<std::uint8_t, Color> cases[] = {
      {0, Color::rgb8(255, 199, 0)}, {1, Color::rgb8(30, 255, 0)},   {2, Color::rgb8(255, 128, 0)},
      {3, Color::rgb8(255, 25, 25)}, {4, Color::rgb8(0, 112, 221)}, {5, Color::rgb8(157, 157, 157)},
      {9, Color::rgb8(255, 199, 0)},
  };
  for (const auto& [byte, colour] : cases) {
    const auto s = style::badge(byte)(theme());
    EXPECT_EQ(s.text_color, colour) << int(byte);
    // Each badge derives every part from one colour: background at alpha 0.12 and border at 0.5,
    // while the strong badge's border uses 0.6.
    EXPECT_EQ(s.background, tk::Background(colour.with_alpha(0.12f))) << int(byte);
    EXPECT_EQ(s.border.color, colour.with_alpha(0.5f)) << int(byte);
    EXPECT_EQ(style::strong_badge(byte)(theme()).border.color, colour.with_alpha(0.6f)) << int(byte);
  }
  // A panel leaves the text colour unset, so its children keep their own.
  EXPECT_FALSE(style::panel(theme()).text_color);
  EXPECT_EQ(style::floating_panel(theme()).shadow.blur_radius, 18);
}

TEST(Inputs, OnlyTheHoveredScrollerTurnsRim) {
  const Color rim = Color::rgb8(104, 100, 96);
  const Color rest = Color::rgb8(80, 72, 64);
  // With `hovered(true, false)` only the vertical rail's scroller turns rim-coloured; the
  // horizontal one keeps the rest colour.
  const auto vertical = style::scrollable(theme(), tk::scrollable::Status::hovered(true, false));
  EXPECT_EQ(vertical.vertical_rail.scroller.background, tk::Background(rim));
  EXPECT_EQ(vertical.horizontal_rail.scroller.background, tk::Background(rest));
  const auto dragged = style::scrollable(theme(), tk::scrollable::Status::dragged());
  EXPECT_EQ(dragged.vertical_rail.scroller.background, dragged.horizontal_rail.scroller.background);
  // Dragging lights both scrollers with the same lighter colour.
  EXPECT_EQ(dragged.vertical_rail.scroller.background, tk::Background(Color::rgb8(152, 148, 144)));
  EXPECT_EQ(style::scrollable(theme(), tk::scrollable::Status::active()).vertical_rail.scroller.background,
            tk::Background(rest));
}

TEST(Inputs, StatusesOfFieldsChecksAndLists) {
  const Color hovered = style::text_input(theme(), tk::text_input::Status::Hovered).border.color;
  // Compared within 1e-4 because these components fall between 8-bit steps (0.4808 × 255 ≈ 122.6).
  EXPECT_NEAR(hovered.r, 0.4808f, 1e-4);
  EXPECT_NEAR(hovered.g, 0.5357f, 1e-4);
  EXPECT_NEAR(hovered.b, 0.5592f, 1e-4);
  EXPECT_EQ(style::text_input(theme(), tk::text_input::Status::FocusedHovered).border.color,
            Color::rgb8(168, 184, 192));
  EXPECT_EQ(style::text_input(theme(), tk::text_input::Status::Disabled).value, Color::rgb8(128, 128, 128));
  EXPECT_EQ(style::checkbox(theme(), tk::checkbox::Status::Disabled, true).text_color, Color::rgb8(128, 128, 128));
  // An active checkbox leaves its text colour unset; only the disabled one greys it.
  EXPECT_FALSE(style::checkbox(theme(), tk::checkbox::Status::Active, true).text_color);
  const auto disabled = style::pick_list(theme(), tk::pick_list::Status::Disabled);
  EXPECT_EQ(disabled.handle_color, Color::rgb8(128, 128, 128));
  EXPECT_EQ(disabled.border.color, Color::rgb8(26, 25, 24));
  EXPECT_EQ(style::pick_list(theme(), tk::pick_list::Status::OpenedHovered).border.color, Color::rgb8(104, 100, 96));
  // An exact float comparison, so the alpha must be set to exactly 0.8.
  EXPECT_EQ(style::borderless_pick_list(theme(), tk::pick_list::Status::Active).text_color.a, 0.8f);
  // The bar's gradient (angle pi) runs from the blue button's middle colour, raised by 0.12, at
  // offset 0 to a darker blue at offset 1.
  EXPECT_EQ(style::progress_bar(theme()).bar,
            tk::Background(tk::Gradient(std::numbers::pi_v<float>)
                               .add_stop(0, Color::rgb8(18, 85, 141).raise_rgb(0.12f))
                               .add_stop(1, Color::rgb8(24, 64, 112))));
  EXPECT_EQ(style::weak_rule(theme()).color, theme().extended().background.weak.color);
}

}  // namespace
