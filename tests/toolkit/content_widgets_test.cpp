// Text, rich text, tooltips, the wrapping row, pictures and the quad canvas,
// driven through the simulator.
#include <gtest/gtest.h>

#include "tests/toolkit/render_support.h"
#include "tests/toolkit/helpers.h"
#include "toolkit/user_interface.h"
#include "toolkit/widgets.h"

namespace tk = toolkit;
using namespace tk::widget;

namespace {

// The simulator's message type; these tests only look at layout and pixels, never at messages.
struct Msg {
  int n = 0;
};

// Wraps any widget builder in an Element and runs it in a 400 by 300 dark-themed window.
template <class E>
tk::Simulator<Msg> simulate(E view, tk::Size size = {400, 300}) {
  return tk::Simulator<Msg>(tk::Element<Msg>(std::move(view)), size, tk::Theme::dark(),
                            toolkit_tests::simulator_settings());
}

// Pixels of `area` whose channel `c` (0 red, 1 green, 2 blue) is above 150
// while the other two stay below 100.
int count_ink(const tk::software::Canvas& canvas, tk::Rectangle area, int c) {
  // Pixels are unpremultiplied before the thresholds, so a partly covered edge pixel is judged by
  // its colour and not darkened by its alpha. Fractional bounds are truncated to whole pixels.
  // Worked example: kBlue (40, 40, 255) counts for c = 2 because 255 > 150 while 40 < 100.
  int n = 0;
  for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y) {
    for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x) {
      std::uint8_t p[4];
      tk::software::unpremultiply(canvas.pixel(x, y), p);
      bool match = p[c] > 150;
      for (int o = 0; o < 3; ++o) match = match && (o == c || p[o] < 100);
      if (match) ++n;
    }
  }
  return n;
}

const tk::Color kRed = tk::Color::rgb8(255, 0, 0);
// Red and green at 40 stay under the 100 limit, so this colour counts only as blue ink.
const tk::Color kBlue = tk::Color::rgb8(40, 40, 255);

TEST(TextWidget, MeasuresItsTextWrapsInNarrowRoomAndFollowsFontAndWeight) {
  auto sim = simulate(column(text("The quick brown fox jumps over the lazy dog"),
                             container(text("A slow grey cat sleeps under the warm sun all day")).width(120),
                             text("Regular"), text("Regular").bold().size(17),
                             text("Regular").font(tk::Font::with_name("Cinzel")).size(18)));
  const auto wide = sim.find_text("The quick brown fox jumps over the lazy dog");
  ASSERT_TRUE(wide);
  // 16 * 1.3 = 20.8 px.
  EXPECT_NEAR(wide->bounds().height, 16 * 1.3f, 0.01f) << "one line of the default size and line height";
  EXPECT_GT(wide->bounds().width, 250);

  const auto narrow = sim.find_text("A slow grey cat sleeps under the warm sun all day");
  ASSERT_TRUE(narrow);
  EXPECT_LE(narrow->bounds().width, 120);
  // Three lines are at least 3 * 20.8 = 62.4 px high.
  EXPECT_GE(narrow->bounds().height, 3 * 16 * 1.3f - 0.01f) << "wrapped onto three lines or more";

  // Bold and another family measure differently from the regular face.
  auto regular = simulate(text("Regular"));
  auto bold = simulate(text("Regular").bold());
  auto cinzel = simulate(text("Regular").font(tk::Font::with_name("Cinzel")));
  const float w = regular.find_text("Regular")->bounds().width;
  EXPECT_GT(bold.find_text("Regular")->bounds().width, w);
  // The other family may come out wider or narrower, so only a difference of more than 2 px either
  // way is required.
  EXPECT_GT(std::abs(cinzel.find_text("Regular")->bounds().width - w), 2);
}

TEST(TextWidget, ItsColourComesFromItsStyleElseItsContainerElseTheTheme) {
  // The red in this container style is what the text inside picks up, as the red ink counted below
  // shows.
  auto sim = simulate(column(container(text("inherited")).style([](const tk::Theme&) {
                               return tk::container::Style{kRed};
                             }),
                             text("styled").color(kBlue),
                             text("themed")));
  const auto& canvas = sim.render();
  EXPECT_GT(count_ink(canvas, sim.find_text("inherited")->bounds(), 0), 20);
  EXPECT_GT(count_ink(canvas, sim.find_text("styled")->bounds(), 2), 20);
  EXPECT_EQ(count_ink(canvas, sim.find_text("themed")->bounds(), 0), 0);
  EXPECT_EQ(sim.style<tk::text::Style>(*sim.find_text("styled"))->color, kBlue);
  // No colour in the text's own style, so the colour it draws with comes from the theme.
  EXPECT_FALSE(sim.style<tk::text::Style>(*sim.find_text("themed"))->color);
}

TEST(RichText, SpansKeepTheirOwnColoursAndWrapAsOneParagraph) {
  auto sim = simulate(container(rich_text(span("red words here ").color(kRed), span("and blue words there").color(kBlue),
                                          span(" and more in bold").font(tk::Font{tk::Family::named("Fira Sans"), 6})))
                          .width(150));
  const auto found = sim.find_text("red words here and blue words there and more in bold");
  ASSERT_TRUE(found);
  EXPECT_LE(found->bounds().width, 150);
  // More than two lines of 20.8 px, i.e. above 41.6 px, so the three spans wrap as one paragraph.
  EXPECT_GT(found->bounds().height, 2 * 16 * 1.3f);
  const auto& canvas = sim.render();
  EXPECT_GT(count_ink(canvas, found->bounds(), 0), 20);
  EXPECT_GT(count_ink(canvas, found->bounds(), 2), 20);
}

TEST(Tooltip, ShowsBelowItsControlAtOnceKeptInsideTheWindowAndWrapped) {
  // A pure green bubble, so green ink counted by count_ink can only be the tooltip.
  const auto bubble = [](const tk::Theme&) {
    tk::container::Style s;
    s.background = tk::Background(tk::Color::rgb8(0, 200, 0));
    return s;
  };
  const std::string tip = "A long explanation that cannot fit on one line of a narrow bubble";
  // The fill-width space pushes the target to the right edge, so a bubble centred under it would
  // run past the window.
  auto sim = simulate(row(tk::Space(tk::Length::fill(), tk::Length(10)),
                          tooltip(container(text("hover me")).padding(4).id(tk::widget::Id("target")), text(tip),
                                  tk::tooltip::Position::Bottom)
                              .padding(tk::Padding(6, 10))
                              .max_width(180)
                              .style(bubble)),
                      {400, 300});
  const auto target = sim.find("target");
  ASSERT_TRUE(target);
  const tk::Rectangle t = target->bounds();
  EXPECT_EQ(count_ink(sim.render(), {0, 0, 400, 300}, 1), 0) << "no bubble while the pointer is away";

  sim.move_to(t.center());
  const auto& canvas = sim.render();
  // Right below the control, pushed left so that it stays inside the window.
  const int green = count_ink(canvas, {0, t.y + t.height, 400, 300 - (t.y + t.height)}, 1);
  // 180 px wide and at least 30 rows: more than 5400 green pixels.
  EXPECT_GT(green, 180 * 30) << "the bubble is as wide as allowed and a few lines high";
  EXPECT_EQ(count_ink(canvas, {0, 0, 400, t.y + t.height}, 1), 0) << "no gap, nothing above";
  EXPECT_GT(count_ink(canvas, {399, t.y + t.height + 2, 1, 10}, 1), 0) << "it reaches the right edge";
  // The leftmost 219 columns stay clear: a bubble of at most 180 px that ends at the edge (400)
  // starts past them, with one pixel to spare.
  EXPECT_EQ(count_ink(canvas, {0, t.y + t.height, 400 - 181, 300 - (t.y + t.height)}, 1), 0)
      << "not wider than its maximum";
}

TEST(Tooltip, BubblePositions) {
  // bubble_bounds is plain geometry here; the two children only fill the constructor.
  tk::TooltipWidget w(tk::Space(10, 10).into_widget(), tk::Space(10, 10).into_widget(), tk::tooltip::Position::Top);
  w.gap = 4;
  const tk::Rectangle window{0, 0, 200, 100};
  const tk::Rectangle control{50, 40, 20, 10};
  const tk::Size bubble{40, 20};
  struct Case {
    tk::tooltip::Position position;
    tk::Point expected;
  };
  // Control {50, 40, 20, 10}, bubble 40 by 20, gap 4. Top: x = 60 - 20 = 40, y = 40 - 20 - 4 = 16.
  // Bottom: y = 50 + 4 = 54. Left: x = 50 - 40 - 4 = 6, y = 45 - 10 = 35. Right: x = 70 + 4 = 74.
  // FollowCursor from {55, 30}: x = 55 - 20 = 35, y = 30 - 20 - 4 = 6.
  for (const Case& c : {Case{tk::tooltip::Position::Top, {40, 16}}, Case{tk::tooltip::Position::Bottom, {40, 54}},
                        Case{tk::tooltip::Position::Left, {6, 35}}, Case{tk::tooltip::Position::Right, {74, 35}},
                        Case{tk::tooltip::Position::FollowCursor, {35, 6}}}) {
    w.position = c.position;
    EXPECT_EQ(w.bubble_bounds(control, bubble, tk::Point{55, 30}, window).position(), c.expected)
        << static_cast<int>(c.position);
  }
  // Kept inside: near the right edge, and a bubble below the bottom.
  w.position = tk::tooltip::Position::Bottom;
  // Unsnapped the bubble would sit at {175, 104}, as the next check shows; snapping pulls it back
  // to 200 - 40 = 160 and 100 - 20 = 80.
  EXPECT_EQ(w.bubble_bounds({190, 90, 10, 10}, bubble, std::nullopt, window), (tk::Rectangle{160, 80, 40, 20}));
  w.snap_within_viewport = false;
  EXPECT_EQ(w.bubble_bounds({190, 90, 10, 10}, bubble, std::nullopt, window).position(), (tk::Point{175, 104}));
}

TEST(WrappingRow, StartsANewLineWhereTheNextChildWouldPassItsWidth) {
  const auto box = [](const char* id, float w, float h) { return container(tk::Space(w, h)).id(tk::widget::Id(id)); };
  // Padding 2 leaves 130 px of line. Line one holds a and b; its height is 30 (b), so a, 20 high
  // and aligned to the bottom, gets y = 2 + 10 = 12. Line two starts at 2 + 30 + 5 = 37; c plus 10
  // plus d is 150, so d moves on and line two holds c alone. Line three starts at 37 + 20 + 5 = 62
  // and is 20 high (e), so d gets y = 72. Height: 62 + 20 + 2 = 84.
  auto sim = simulate(wrapping_row(box("a", 40, 20), box("b", 40, 30), box("c", 40, 20), box("d", 100, 10), box("e", 20, 20))
                          .spacing(10)
                          .line_spacing(5)
                          .padding(2)
                          .width(134)
                          .align(tk::Alignment::End)
                          .id(tk::widget::Id("row")));
  const auto at = [&](const char* id) { return sim.find(id)->bounds(); };
  EXPECT_EQ(at("a"), (tk::Rectangle{2, 12, 40, 20})) << "aligned to the line's bottom";
  EXPECT_EQ(at("b"), (tk::Rectangle{52, 2, 40, 30}));
  EXPECT_EQ(at("c"), (tk::Rectangle{2, 37, 40, 20})) << "40 + 10 + 40 + 10 + 40 passes 130";
  EXPECT_EQ(at("d"), (tk::Rectangle{2, 72, 100, 10}));
  EXPECT_EQ(at("e"), (tk::Rectangle{112, 62, 20, 20})) << "100 + 10 + 20 fits exactly";
  EXPECT_EQ(at("row").size(), (tk::Size{134, 84}));
}

TEST(Pictures, TakeTheirNaturalSizeAndFitTheirBox) {
  // A 40 by 20 opaque white picture, four bytes per pixel.
  const std::vector<std::uint8_t> pixels(40 * 20 * 4, 255);
  const tk::ImageHandle image = tk::ImageHandle::from_rgba(40, 20, tk::Bytes(pixels));
  const std::string doc =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 10"><rect width="30" height="10"/></svg>)";
  const tk::SvgHandle svg = tk::SvgHandle::from_memory(tk::Bytes(std::vector<std::uint8_t>(doc.begin(), doc.end())));
  auto sim = simulate(column(container(tk::widget::image(image)).id(tk::widget::Id("natural")),
                             container(tk::widget::image(image).width(20)).id(tk::widget::Id("narrow")),
                             container(tk::widget::svg(svg)).id(tk::widget::Id("svg"))));
  EXPECT_EQ(sim.find("natural")->bounds().size(), (tk::Size{40, 20}));
  // Width 20 is half of 40, so the height halves to 10.
  EXPECT_EQ(sim.find("narrow")->bounds().size(), (tk::Size{20, 10})) << "kept in proportion";
  EXPECT_EQ(sim.find("svg")->bounds().size(), (tk::Size{30, 10})) << "the view box when there is no size";

  struct Case {
    tk::ContentFit fit;
    tk::Size expected;
  };
  // Image 40 by 20 in a 50 by 50 box. Contain scales by min(1.25, 2.5) = 1.25 to 50 by 25; Cover
  // by max = 2.5 to 100 by 50; Fill stretches to the box; None keeps the natural size; ScaleDown
  // keeps it too, since the image already fits.
  for (const Case& c : {Case{tk::ContentFit::Contain, {50, 25}}, Case{tk::ContentFit::Cover, {100, 50}},
                        Case{tk::ContentFit::Fill, {50, 50}}, Case{tk::ContentFit::None, {40, 20}},
                        Case{tk::ContentFit::ScaleDown, {40, 20}}}) {
    EXPECT_EQ(tk::fit_size(c.fit, {40, 20}, {50, 50}), c.expected) << static_cast<int>(c.fit);
  }
  // The box is only 20 wide, so ScaleDown shrinks by 0.5 to 20 by 10.
  EXPECT_EQ(tk::fit_size(tk::ContentFit::ScaleDown, {40, 20}, {20, 50}), (tk::Size{20, 10}));
}

TEST(QuadCanvas, DrawsByItsClockAndAsksForTheNextFrameWhileAnimated) {
  std::vector<float> seen;
  // The draw callback records the seconds it is given and fills its bounds with a single white
  // quad.
  const auto canvas = [&](bool animate) {
    return quad_canvas(100, 6,
                       [&seen](tk::Renderer& r, const tk::Rectangle& b, float seconds, const tk::Theme&) {
                         seen.push_back(seconds);
                         r.fill_quad(tk::Quad{b}, tk::Color::white);
                       })
        .animate(animate);
  };
  // A redraw dated two seconds ahead, so the canvas's clock should read about 2 s at the next
  // draw.
  const tk::Event redraw = tk::window::Event(tk::window::RedrawRequested{tk::Clock::now() + std::chrono::seconds(2)});
  for (bool animate : {true, false}) {
    tk::UserInterface ui(canvas(animate).into_widget(), {200, 100}, tk::Tree(), tk::Theme::dark());
    const auto outcome = ui.update(std::span(&redraw, 1), tk::mouse::Cursor::unavailable());
    // Only an animated canvas asks for a following frame.
    EXPECT_EQ(outcome.redraw_at.has_value(), animate);
    // The clock survives a new view.
    tk::UserInterface again(canvas(animate).into_widget(), {200, 100}, std::move(ui).into_cache(), tk::Theme::dark());
    toolkit_tests::RecordingRenderer r;
    again.draw(r, {}, tk::mouse::Cursor::unavailable());
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.back(), 2.0f, 0.2f);
    // One quad per draw, from the single fill_quad call.
    EXPECT_EQ(r.quads().size(), 1U);
  }
}

}  // namespace
