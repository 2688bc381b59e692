// The extended palette derived from six colours, colour helpers and gradients.
#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/core/background.h"
#include "toolkit/theme.h"

using namespace toolkit;

namespace {

// Checks the extended palette that palette::generate and Theme::custom derive from six base
// colours, using night as a dark palette and paper as a light one, then checks colour arithmetic
// and how a Gradient orders and limits its stops.
const Palette night{Color::rgb8(11, 11, 20),  Color::rgb8(245, 245, 245), Color::rgb8(255, 199, 0),
                    Color::rgb8(30, 255, 0),  Color::rgb8(255, 128, 0),   Color::rgb8(255, 25, 25)};
const Palette paper{Color::rgb8(250, 248, 240), Color::rgb8(30, 30, 30), Color::rgb8(20, 90, 200),
                    Color::rgb8(20, 140, 60),   Color::rgb8(200, 120, 0), Color::rgb8(190, 30, 30)};

}  // namespace

TEST(Theme, TheBaseShadesAreThePaletteColoursThemselves) {
  const auto theme = Theme::custom("Night", night);
  EXPECT_EQ(theme.name(), "Night");
  const auto& e = theme.extended();
  EXPECT_EQ(e.primary.base.color, Color::rgb8(255, 199, 0));
  EXPECT_EQ(e.success.base.color, night.success);
  EXPECT_EQ(e.warning.base.color, night.warning);
  EXPECT_EQ(e.danger.base.color, night.danger);
  EXPECT_EQ(e.background.base.color, night.background);
  // Copies share one made theme.
  const Theme copy = theme;
  // Equal addresses show that a copied Theme points to the same extended palette instead of making
  // a new one.
  EXPECT_EQ(&copy.extended(), &theme.extended());
}

TEST(Theme, BackgroundLevelsStepTowardTheTextAndEveryShadeHasReadableText) {
  for (const auto& p : {night, paper}) {
    const auto e = palette::generate(p);
    // Only the night palette is expected to give a dark extended palette.
    EXPECT_EQ(e.is_dark, &p == &night || p == night);
    const palette::Pair* levels[] = {&e.background.base,    &e.background.weakest, &e.background.weaker,
                                     &e.background.weak,    &e.background.neutral, &e.background.strong,
                                     &e.background.stronger, &e.background.strongest};
    // Starts at 1, the lowest contrast ratio there is; each level must stand out from the
    // background at least as much as the one before it.
    float last = 1.0f;
    for (const auto* level : levels) {
      const float contrast = Color::contrast(level->color, p.background);
      EXPECT_GE(contrast, last);
      last = contrast;
      // Text on every background level must reach a contrast of at least 3:1.
      EXPECT_GE(Color::contrast(level->text, level->color), 3.0f);
    }
    // Weak is a slight step, strong a clearer one.
    EXPECT_LT(Color::contrast(e.background.weak.color, p.background), 1.6f);
    EXPECT_GT(Color::contrast(e.background.strong.color, p.background), 1.6f);
    for (const auto* shades : {&e.primary, &e.secondary, &e.success, &e.warning, &e.danger}) {
      for (const auto* pair : {&shades->base, &shades->weak, &shades->strong}) {
        EXPECT_GE(Color::contrast(pair->text, pair->color), 3.0f);
      }
    }
    // Secondary is a grey that reads on the background.
    const Color s = e.secondary.base.color;
    // A grey has equal red, green and blue.
    EXPECT_FLOAT_EQ(s.r, s.g);
    EXPECT_FLOAT_EQ(s.g, s.b);
    EXPECT_GE(Color::contrast(s, p.background), 4.5f);
  }
}

TEST(Color, HoverAndPressChangeRedGreenAndBlueOnly) {
  const Color c{0.95f, 0.5f, 0.0f, 0.4f};
  // Adds 0.12 to each of red, green and blue and clamps at 1: 0.95 becomes 1.0, 0.5 becomes 0.62,
  // 0 becomes 0.12, and alpha stays 0.4.
  const Color raised = c.raise_rgb(0.12f);
  EXPECT_FLOAT_EQ(raised.r, 1.0f);
  EXPECT_FLOAT_EQ(raised.g, 0.62f);
  EXPECT_FLOAT_EQ(raised.b, 0.12f);
  EXPECT_FLOAT_EQ(raised.a, 0.4f);
  // Multiplies red, green and blue: 0.95 × 0.8 = 0.76; alpha is not scaled.
  const Color pressed = c.scale_rgb(0.8f);
  EXPECT_FLOAT_EQ(pressed.r, 0.76f);
  EXPECT_FLOAT_EQ(pressed.a, 0.4f);
  // Packs as 0xRRGGBBAA: FF, C7, 00, then FF for full alpha.
  EXPECT_EQ(Color::rgb8(255, 199, 0).to_rgba8(), 0xFFC700FFu);
}

TEST(Gradient, StopsGoInRisingOrderAndOutOfRangeOrSurplusStopsAreDropped) {
  Gradient g(static_cast<float>(M_PI));
  // Stops added out of order are sorted by offset; offsets of 1.5, -0.1 and NaN are dropped.
  g.add_stop(1.0f, Color::black).add_stop(0.0f, Color::white).add_stop(0.45f, Color::transparent);
  g.add_stop(1.5f, Color::white).add_stop(-0.1f, Color::white).add_stop(std::nanf(""), Color::white);
  ASSERT_EQ(g.stop_count(), 3u);
  EXPECT_FLOAT_EQ(g.stops[0]->offset, 0.0f);
  EXPECT_FLOAT_EQ(g.stops[1]->offset, 0.45f);
  EXPECT_FLOAT_EQ(g.stops[2]->offset, 1.0f);
  // Ten more stops all try to go in, but the count stops at max_stops and the stop at 1.0 stays
  // last.
  for (int i = 0; i < 10; ++i) g.add_stop(0.5f, Color::white);
  EXPECT_EQ(g.stop_count(), Gradient::max_stops);
  EXPECT_FLOAT_EQ(g.stops[7]->offset, 1.0f);
}
