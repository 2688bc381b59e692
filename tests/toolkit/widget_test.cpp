// Widgets over the user interface: presses, disabled buttons, covered stack
// layers, widget state kept between views, message mapping and the text
// colour a container hands down.
#include <gtest/gtest.h>

#include "tests/toolkit/helpers.h"
#include "toolkit/button.h"
#include "toolkit/column.h"
#include "toolkit/container.h"
#include "toolkit/mouse_area.h"
#include "toolkit/progress_bar.h"
#include "toolkit/row.h"
#include "toolkit/rule.h"
#include "toolkit/space.h"
#include "toolkit/stack.h"
#include "toolkit/user_interface.h"

namespace tk = toolkit;
using namespace toolkit::widget;
using toolkit_tests::Probe;
using toolkit_tests::RecordingRenderer;

namespace {

// Builds elements into a 400 × 300 UserInterface and checks how they handle events and how they
// draw. click sends a move and a press in one update and a move and a release in a second, then
// takes every message as the test's type; release_x lets the release land somewhere else.
// RecordingRenderer records draw calls so that clips and quads can be checked, and Probe is a
// sized widget with state of its own that records the text colour it was drawn with. The
// widget-tree test turns one interface into its cache tree and builds the next one from it.
enum class Msg { Save, Dismiss, Inner };

tk::Space box(float w, float h) { return tk::Space(tk::Length(w), tk::Length(h)); }

tk::Event move_to(float x, float y) { return tk::mouse::Event(tk::mouse::CursorMoved{{x, y}}); }
tk::Event press() { return tk::mouse::Event(tk::mouse::ButtonPressed{tk::mouse::Button::Left}); }
tk::Event release() { return tk::mouse::Event(tk::mouse::ButtonReleased{tk::mouse::Button::Left}); }

// Without a cache the tree starts empty, so every widget's state starts fresh.
template <class M>
tk::UserInterface build(tk::Element<M> root, tk::Tree cache = {}) {
  return tk::UserInterface(std::move(root).into_widget(), {400, 300}, std::move(cache), tk::Theme());
}

// Clicks at (x, y) and gives the messages.
template <class M>
std::vector<M> click(tk::UserInterface& ui, float x, float y, float release_x = -1) {
  const tk::mouse::Cursor at = tk::mouse::Cursor::at({x, y});
  std::vector<tk::AnyMessage> got;
  for (auto& m : ui.update(std::vector<tk::Event>{move_to(x, y), press()}, at).messages) got.push_back(std::move(m));
  // A negative release_x, the default, means the release happens at x.
  const float rx = release_x < 0 ? x : release_x;
  for (auto& m : ui.update(std::vector<tk::Event>{move_to(rx, y), release()}, tk::mouse::Cursor::at({rx, y})).messages) {
    got.push_back(std::move(m));
  }
  std::vector<M> out;
  for (auto& m : got) out.push_back(std::move(m).template take<M>());
  return out;
}

}  // namespace

TEST(Button, APressAndReleaseOverItSendsItsMessage) {
  // The padding puts the button at (10, 10) to (110, 40), so (50, 20) is over it.
  auto ui = build<Msg>(container(button(box(100, 30)).on_press(Msg::Save)).padding(10));
  EXPECT_EQ(click<Msg>(ui, 50, 20), std::vector<Msg>{Msg::Save});
  // Released somewhere else: nothing.
  EXPECT_TRUE(click<Msg>(ui, 50, 20, 300).empty());
  // Outside the button: nothing.
  EXPECT_TRUE(click<Msg>(ui, 300, 200).empty());
}

TEST(Button, WithoutAMessageItIsDisabledAndDrawnSo) {
  std::vector<tk::button::Status> seen;
  auto record = [&](const tk::Theme& theme, tk::button::Status s) {
    seen.push_back(s);
    return tk::button::primary(theme, s);
  };
  // An empty optional gives the button no message, which disables it.
  auto ui = build<Msg>(button(box(100, 30)).on_press_maybe(std::optional<Msg>()).style(record));
  EXPECT_TRUE(click<Msg>(ui, 50, 15).empty());
  RecordingRenderer r;
  ui.draw(r, {}, tk::mouse::Cursor::at({50, 15}));
  EXPECT_EQ(seen.back(), tk::button::Status::Disabled);

  auto enabled = build<Msg>(button(box(100, 30)).on_press(Msg::Save).style(record));
  // The status comes from the cursor at draw time: over the button gives Hovered, after a press
  // Pressed, and no cursor Active.
  enabled.draw(r, {}, tk::mouse::Cursor::at({50, 15}));
  EXPECT_EQ(seen.back(), tk::button::Status::Hovered);
  enabled.update(std::vector<tk::Event>{press()}, tk::mouse::Cursor::at({50, 15}));
  enabled.draw(r, {}, tk::mouse::Cursor::at({50, 15}));
  EXPECT_EQ(seen.back(), tk::button::Status::Pressed);
  enabled.draw(r, {}, tk::mouse::Cursor::unavailable());
  EXPECT_EQ(seen.back(), tk::button::Status::Active);
}

TEST(Button, AskesForARedrawWhenItsLookChanges) {
  auto ui = build<Msg>(button(box(100, 30)).on_press(Msg::Save));
  RecordingRenderer r;
  ui.draw(r, {}, tk::mouse::Cursor::unavailable());
  // A move far away changes nothing about the button's look, so no redraw is asked for; a move
  // onto it does change it.
  auto far = ui.update(std::vector<tk::Event>{move_to(300, 200)}, tk::mouse::Cursor::at({300, 200}));
  EXPECT_FALSE(far.redraw_at);
  auto over = ui.update(std::vector<tk::Event>{move_to(10, 10)}, tk::mouse::Cursor::at({10, 10}));
  EXPECT_TRUE(over.redraw_at);
}

TEST(Stack, ACoveredLayerGetsNoPointerInputWhereAnUpperLayerShowsSomething) {
  // The lower layer is a button over the whole area; the upper one a panel
  // with a background in the top-left corner of an otherwise empty layer.
  auto panel = container(container(box(100, 100)).style(tk::container::rounded_box)).width(tk::Fill).height(tk::Fill);
  auto ui = build<Msg>(stack(button(box(400, 300)).on_press(Msg::Save), std::move(panel)));
  EXPECT_TRUE(click<Msg>(ui, 50, 50).empty());
  EXPECT_EQ(click<Msg>(ui, 300, 200), std::vector<Msg>{Msg::Save});
}

TEST(Stack, TheBackdropOfAModalClosesItButClicksInsideTheDialogDoNot) {
  // opaque stops clicks inside the dialog from reaching the mouse area behind it.
  auto dialog = opaque(container(column(button(box(80, 20)).on_press(Msg::Inner), box(80, 60))).padding(10).style(
      tk::container::bordered_box));
  auto backdrop = mouse_area(container(std::move(dialog)).center().style([](const tk::Theme&) {
                    tk::container::Style s;
                    s.background = tk::Background(tk::Color::black.with_alpha(0.7f));
                    return s;
                  })).on_press(Msg::Dismiss);
  auto ui = build<Msg>(stack(button(box(400, 300)).on_press(Msg::Save), std::move(backdrop)));
  // The dialog, 100 × 100, sits in the middle: (150, 100) to (250, 200).
  EXPECT_EQ(click<Msg>(ui, 10, 10), std::vector<Msg>{Msg::Dismiss});
  // With a padding of 10 the inner button covers (160, 110) to (240, 130); (200, 180) is on the
  // box below it, inside the dialog, so nothing is sent.
  EXPECT_EQ(click<Msg>(ui, 170, 115), std::vector<Msg>{Msg::Inner});
  EXPECT_TRUE(click<Msg>(ui, 200, 180).empty());
}

TEST(Stack, UpperLayersAreDrawnInLayersOfTheirOwn) {
  auto ui = build<Msg>(stack(box(400, 300), container(box(10, 10)).style(tk::container::rounded_box)));
  RecordingRenderer r;
  ui.draw(r, {}, tk::mouse::Cursor::unavailable());
  // The lower box draws nothing, so the only quad is the upper layer's, set between its own clip
  // push and pop.
  ASSERT_EQ(r.calls.size(), 3u);
  EXPECT_EQ(r.calls[0].kind, RecordingRenderer::Call::PushClip);
  EXPECT_EQ(r.calls[0].clip, (tk::Rectangle{0, 0, 400, 300}));
  EXPECT_EQ(r.calls[1].kind, RecordingRenderer::Call::Quad);
  EXPECT_EQ(r.calls[2].kind, RecordingRenderer::Call::PopClip);
}

TEST(WidgetTree, StateFollowsItsWidgetByIdElseByPosition) {
  // Builds a column of a, b and a probe with no id, with a and b swapped when asked.
  auto view = [](bool swapped) {
    tk::Column<void> col;
    Probe a(tk::Length(10), tk::Length(10)), b(tk::Length(10), tk::Length(10));
    a.with_id("a");
    b.with_id("b");
    if (swapped) {
      col.add(std::move(b));
      col.add(std::move(a));
    } else {
      col.add(std::move(a));
      col.add(std::move(b));
    }
    col.add(Probe(tk::Length(10), tk::Length(10)));  // no id
    return tk::Element<void>(std::move(col));
  };
  auto ui = build(view(false));
  auto tree = std::move(ui).into_cache();
  // States 1, 2 and 3 go to a, b and the unnamed probe, in that order.
  tree.children[0].state.get<Probe::State>().value = 1;
  tree.children[1].state.get<Probe::State>().value = 2;
  tree.children[2].state.get<Probe::State>().value = 3;

  auto next = build(view(true), std::move(tree));
  const auto& kept = next.tree();
  EXPECT_EQ(kept.children[0].state.get<Probe::State>().value, 2);  // b moved up and kept its state
  EXPECT_EQ(kept.children[1].state.get<Probe::State>().value, 1);
  EXPECT_EQ(kept.children[2].state.get<Probe::State>().value, 3);  // matched by position

  // A widget of another kind in the same place starts afresh.
  auto other = build(tk::Element<void>(column(box(10, 10), box(10, 10), box(10, 10))), std::move(next).into_cache());
  EXPECT_TRUE(other.tree().children[2].state.empty());
}

TEST(Element, MapTurnsAPagesMessagesIntoTheApplications) {
  enum class Page { Ok };
  struct Top {
    Page page;
  };
  tk::Element<Page> page = button(box(50, 50)).on_press(Page::Ok);
  // map wraps Page::Ok in Top, so the click comes back as a Top.
  auto ui = build<Top>(std::move(page).map([](Page p) { return Top{p}; }));
  auto got = click<Top>(ui, 10, 10);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].page, Page::Ok);
}

TEST(Container, ItsTextColourReachesWhatItHoldsAndItsBoxIsDrawnBehind) {
  const auto gold = tk::Color::rgb8(255, 199, 0);
  // The probe is 10 × 10; a padding of 4 makes the outer box 18 × 18, and only that box has a
  // background, so one quad is drawn.
  auto ui = build(tk::Element<void>(container(container(Probe(tk::Length(10), tk::Length(10)))).padding(4).style(
      [gold](const tk::Theme&) {
        tk::container::Style s;
        s.text_color = gold;
        s.background = tk::Background(tk::Color::black);
        s.border = tk::Border{tk::Color::white, 2, tk::Radius(3)};
        return s;
      })));
  RecordingRenderer r;
  // The default text colour is white, but the probe is drawn with the gold its container hands
  // down.
  ui.draw(r, tk::Defaults{tk::Color::white}, tk::mouse::Cursor::unavailable());
  EXPECT_EQ(Probe::drawn_with, gold);
  ASSERT_EQ(r.quads().size(), 1u);
  EXPECT_EQ(r.quads()[0].bounds, (tk::Rectangle{0, 0, 18, 18}));
  EXPECT_EQ(r.quads()[0].border.width, 2);
}

TEST(ProgressBarAndRule, DrawTheirPartsOfTheRoom) {
  // Each bar draws its track and then its filled part: 2.5 of 0 to 10 is a quarter of 160, so 40.
  auto ui = build(tk::Element<void>(column(progress_bar(0, 10, 2.5f).width(tk::Length(160)).height(tk::Length(6)),
                                           horizontal_rule(1), progress_bar(0, 10, 99).width(tk::Length(40)))));
  RecordingRenderer r;
  ui.draw(r, {}, tk::mouse::Cursor::unavailable());
  const auto q = r.quads();
  // Five quads: the first bar's track and fill, the rule, then the second bar's track and fill.
  ASSERT_EQ(q.size(), 5u);
  EXPECT_EQ(q[0].bounds, (tk::Rectangle{0, 0, 160, 6}));
  EXPECT_EQ(q[1].bounds, (tk::Rectangle{0, 0, 40, 6}));   // a quarter
  EXPECT_EQ(q[2].bounds, (tk::Rectangle{0, 6, 400, 1}));  // the rule across the column
  // 99 is past the top of 10, so the fill stops at the full width of 40.
  EXPECT_EQ(q[4].bounds.width, 40);                       // clamped to the end
}
