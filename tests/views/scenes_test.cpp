// Simulated scenes of the shared view pieces: toasts, the quit dialog and the
// modal layer's choice, icon buttons, the knob frame, and a gallery of every
// style, rendered in English, Spanish and Catalan at 1x and 2x.
#include <gtest/gtest.h>

#include "src/views/busy_bar.h"
#include "src/views/dialog_layer.h"
#include "src/views/download_summary.h"
#include "src/views/helpers.h"
#include "src/views/status.h"
#include "src/views/toasts.h"
#include "tests/views/support.h"

namespace {

namespace tk = toolkit;
using namespace tarnwick;
using namespace tk::widget;
using views_tests::English;

template <class T>
bool holds(const Message& m) {
  return std::holds_alternative<T>(m);
}

// Five error texts, in the order they are expected to appear from top to bottom.
Toasts five_toasts() {
  return {"Could not read the catalog: timed out", "Could not install Bagnon: the archive is damaged",
          "Could not open /games/wotlk: permission denied", "Could not save the settings: disk full",
          "Could not start the game: wine is missing"};
}

tk::Element<Message> toasts_view(const Toasts& toasts) {
  // view_error_toasts gives nothing for an empty list, so it is dereferenced only for the
  // non-empty lists used here.
  return container(*view_error_toasts(toasts, Message(msg::DismissErrors{}))).padding(12);
}

using Scenes = English;

TEST_F(Scenes, FiveToastsOldestFirstAndOneDismiss) {
  // An empty list gives no element at all, not an empty column.
  EXPECT_FALSE(view_error_toasts(Toasts{}, Message(msg::DismissErrors{})));
  const Toasts toasts = five_toasts();
  auto sim = views_tests::simulate(toasts_view(toasts), {700, 260});
  float last_y = -1;
  for (const auto& toast : toasts) {
    const auto found = sim.find_text(toast);
    ASSERT_TRUE(found) << toast;
    // Each toast sits lower than the one before, so the first in the list, the oldest, is on top.
    EXPECT_GT(found->bounds().y, last_y);
    last_y = found->bounds().y;
  }
  // A single Dismiss button clears them all with one DismissErrors, not one per toast.
  const auto messages = sim.click("Dismiss");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(holds<msg::DismissErrors>(messages[0]));
}

// When busy is set, an addon action and a mod job are both under way. Each one's text is listed in
// the quit dialog.
App quitting_app(bool busy) {
  App app;
  app.quitting = true;
  if (busy) {
    app.addons.running_action = "Installing Bagnon";
    app.clients.mods.job = ModJob{};
    app.clients.mods.job->said = "Repairing the mod HD Textures";
  }
  return app;
}

TEST_F(Scenes, QuitDialogWithWorkUnderWayAndWithout) {
  for (bool busy : {true, false}) {
    const App app = quitting_app(busy);
    auto layer = view_dialog_layer(app);
    ASSERT_TRUE(layer);
    // The layer's dismiss is KeepOpen, so a click on the backdrop keeps the launcher open.
    EXPECT_TRUE(holds<msg::KeepOpen>(layer->dismiss));
    auto sim = views_tests::simulate(std::move(layer->dialog), {800, 500});
    EXPECT_TRUE(sim.find_text("Quit now?"));
    EXPECT_EQ(sim.find_text("Installing Bagnon").has_value(), busy);
    EXPECT_EQ(sim.find_text("Repairing the mod HD Textures").has_value(), busy);
    EXPECT_EQ(sim.find_text("Everything is finished now.").has_value(), !busy);
    const auto quit = sim.find_text(busy ? "Quit anyway" : "Quit");
    ASSERT_TRUE(quit);
    // The quit button keeps the id quit-anyway in both cases. Only its label and its gradient
    // change.
    const auto button = sim.find("quit-anyway");
    ASSERT_TRUE(button);
    const auto look = sim.style<tk::button::Style>(*button);
    ASSERT_TRUE(look);
    // The second gradient stop is the colour compared. It switches from the red set when work is
    // under way to the blue set when it is not.
    const auto& middle = std::get<tk::Gradient>(*look->background).stops[1]->color;
    EXPECT_EQ(middle, busy ? tk::Color::rgb8(104, 8, 8) : tk::Color::rgb8(18, 85, 141));
    const auto messages = sim.click(*quit);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(holds<msg::QuitAnyway>(messages[0]));
    EXPECT_TRUE(holds<msg::KeepOpen>(sim.click("Keep the launcher open").at(0)));
  }
}

TEST_F(Scenes, QuitDialogWinsOverTheDownloadDialog) {
  App app = quitting_app(false);
  app.download.download = ClientDownload{};
  auto layer = view_dialog_layer(app);
  ASSERT_TRUE(layer);
  // With quitting set, the quit dialog takes the layer even though a download record exists.
  EXPECT_TRUE(holds<msg::KeepOpen>(layer->dismiss));
  app.quitting = false;
  // Then the download's own dialog, which a click outside hides.
  layer = view_dialog_layer(app);
  ASSERT_TRUE(layer);
  EXPECT_TRUE(std::holds_alternative<download_msg::Hide>(std::get<msg::Download>(layer->dismiss).message));
  app.download.download->hidden = true;
  // Once the download is hidden and nothing else asks for a dialog, there is no modal layer.
  EXPECT_FALSE(view_dialog_layer(app));
}

TEST_F(Scenes, IconButtonsSizeTheirIconsAndDimWithoutMessage) {
  struct Case {
    const char* id;
    Icon icon;
    float side;
    tk::button::StyleFn style;
    bool with_message;
    float icon_side;
    tk::Color tint;
  };
  // Side 38 gives a 24 icon and side 26 gives a 13 icon. The tint shown in the table follows
  // whether the button has a message, whatever its style.
  const Case cases[] = {
      {"clients-add", Icon::Plus, 38, style::grey_button, true, 24, tk::Color::rgb8(255, 199, 0)},
      {"clients-remove", Icon::Trash, 38, style::red_button, false, 24, tk::Color::rgb8(128, 128, 128)},
      {"clients-edit-realmlist", Icon::Pencil, 26, style::text_button, true, 13, tk::Color::rgb8(255, 199, 0)},
      {"clients-refresh-realmlist", Icon::Refresh, 26, style::text_button, false, 13, tk::Color::rgb8(128, 128, 128)},
  };
  for (const auto& c : cases) {
    auto view = view_icon_button<Message>(c.id, c.icon, c.side, c.style, "Add a client",
                                          c.with_message ? std::optional<Message>(msg::Refresh{}) : std::nullopt);
    auto sim = views_tests::simulate(tk::Element<Message>(container(std::move(view)).padding(10)), {200, 120});
    const auto button = sim.find(c.id);
    ASSERT_TRUE(button) << c.id;
    EXPECT_EQ(button->bounds().width, c.side) << c.id;
    EXPECT_EQ(button->bounds().height, c.side) << c.id;
    // The icon is the button's child's child. A Found is put together from the widget, its tree
    // node and its layout, so the simulator can report that icon's own style.
    const tk::Widget& picture = button->widget->child(0).child(0);
    const tk::Layout picture_layout = button->layout.child(0).child(0);
    EXPECT_EQ(picture_layout.bounds().width, c.icon_side) << c.id;
    const tk::Found found{&picture, &button->tree->children[0].children[0], picture_layout};
    const auto tint = sim.style<tk::svg::Style>(found);
    ASSERT_TRUE(tint && tint->color) << c.id;
    EXPECT_EQ(*tint->color, c.tint) << c.id;
    // Without a message the button yields no click and reports itself disabled.
    EXPECT_EQ(sim.click(c.id).size(), c.with_message ? 1u : 0u) << c.id;
    EXPECT_EQ(sim.enabled(*button), c.with_message) << c.id;
  }
}

TEST_F(Scenes, KnobFrameAddsEightAndSetsKnobsInTheCorners) {
  // The inner box is 100 by 40. The outer padding of 20 puts the frame's edge at 20, and its
  // content at 28.
  auto framed = view_knob_frame(container(text("Framed")).width(100).height(40).id(tk::widget::Id("inside")));
  auto sim = views_tests::simulate(tk::Element<Message>(container(std::move(framed)).padding(20)), {300, 200});
  const auto inside = sim.find("inside");
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->bounds(), (tk::Rectangle{28, 28, 100, 40}));
  // The frame spans 20..136 x 20..76: the knobs' centres sit 8 inside its corners.
  const auto& canvas = sim.render();
  // The canvas holds premultiplied pixels, so the knob colour is premultiplied before it is
  // compared.
  const auto knob_centre = tk::software::premultiply(tk::Color::rgb8(104, 100, 96));
  for (const auto& [x, y] : {std::pair{28, 28}, std::pair{128, 28}, std::pair{128, 68}, std::pair{28, 68}}) {
    EXPECT_EQ(canvas.pixel(x, y), knob_centre) << x << "," << y;
  }
}

// Every style of the window on one page.
tk::Element<Message> gallery() {
  // Most controls get a message so they draw in their active look. The resume button, the second
  // text input and the second checkbox have none, so their inactive looks appear too.
  const auto label = [](std::string s) { return text(std::move(s)).size(13); };
  auto buttons = row(button(text(message_text("download-download"))).style(style::blue_button).on_press(Message(msg::Refresh{})),
                     button(text(message_text("download-not-now"))).style(style::grey_button).on_press(Message(msg::Refresh{})),
                     button(text(message_text("download-discard"))).style(style::red_button).on_press(Message(msg::Refresh{})),
                     button(text(message_text("download-resume"))).style(style::blue_button),
                     button(text(message_text("download-cancel"))).style(style::text_button).on_press(Message(msg::Refresh{})),
                     button(text(message_text("download-close"))).style(style::ghost_button).on_press(Message(msg::Refresh{})),
                     button(text(message_text("download-show"))).style(style::outline_button).on_press(Message(msg::Refresh{})))
                     .spacing(8);
  auto tabs = column(button(text(message_text("sidebar-addons")).size(15)).width(180).style(style::nav_tab(true)).on_press(Message(msg::Refresh{})),
                     button(text(message_text("sidebar-settings")).size(15)).width(180).style(style::nav_tab(false)).on_press(Message(msg::Refresh{})))
                  .spacing(4);
  auto badges = wrapping_row().spacing(6).line_spacing(6);
  // Six badges: 0 to 2 use the plain badge style and 3 to 5 the strong one. The two texts
  // alternate with the index.
  for (std::uint8_t b = 0; b < 6; ++b) {
    badges = std::move(badges).push(container(text(message_text(b % 2 ? "download-verb" : "download-verb-repair")).size(12))
                                        .padding(tk::Padding(2, 6))
                                        .style(b < 3 ? style::badge(b) : style::strong_badge(b)));
  }
  auto texts = column(view_title(message_text("window-quit-title")),
                      text(message_text("sidebar-newer")).size(13).style(style::muted_text),
                      text(message_text("download-close-the-game")).style(style::warning_text),
                      text(message_text("download-stopped")).style(style::danger_text))
                   .spacing(4);
  auto inputs = column(text_input(message_text("settings-language"), "").on_input([](std::string) { return Message(msg::Refresh{}); }).style(style::text_input),
                       text_input("", "/games/wotlk").style(style::text_input),
                       checkbox(message_text("settings-minimize"), true).on_toggle([](bool) { return Message(msg::Refresh{}); }).style(style::checkbox),
                       checkbox(message_text("settings-show-on-discord"), false).style(style::checkbox),
                       pick_list(std::vector<std::string>{"enUS", "esES", "frFR"}, std::optional<std::string>("enUS"))
                           .on_select([](std::string) { return Message(msg::Refresh{}); })
                           .id(tk::widget::Id("gallery-pick"))
                           .width(160)
                           .style(style::pick_list)
                           .menu_style(style::menu),
                       pick_list(std::vector<std::string>{"/games/wotlk"}, std::optional<std::string>("/games/wotlk"))
                           .on_select([](std::string) { return Message(msg::Refresh{}); })
                           .style(style::borderless_pick_list)
                           .menu_style(style::menu))
                    .spacing(8)
                    .width(320);
  auto lines = tk::Column<void>().spacing(2);
  // Twelve lines in a 120-high scrollable show the scrollable's style with more content than fits.
  for (int i = 1; i <= 12; ++i) lines.add(label(fmt::format("{} {}", message_text("download-verb"), i)));
  auto scroll = container(scrollable(std::move(lines)).height(120).width(220).style(style::scrollable)).style(style::well).padding(4);
  // The busy bar is given a clock that always returns the same Instant, so its frame does not
  // change from one render to the next.
  auto bars = column(progress_bar(0, 1, 0.4f).height(6).width(160).style(style::progress_bar), busy_bar(160, 6, [] { return tk::Instant{}; }),
                     horizontal_rule(1).style(style::rule), horizontal_rule(1).style(style::weak_rule))
                  .spacing(8)
                  .width(220);
  auto icons = tk::Row<Message>().spacing(8).align(tk::Alignment::Center);
  for (Icon icon : {Icon::Pencil, Icon::Plus, Icon::Trash, Icon::Folder, Icon::Refresh}) {
    icons = std::move(icons).push(view_icon_button<Message>("icon", icon, 38, style::grey_button, "", Message(msg::Refresh{})));
  }
  icons = std::move(icons).push(svg(icon_handle(Icon::Knob)).width(16).height(16)).push(svg(icon_handle(Icon::Emblem)).width(64).height(64));
  auto panels = row(container(label(message_text("window-quit-finished"))).padding(10).style(style::panel),
                    container(label(message_text("window-quit-finished"))).padding(10).style(style::floating_panel),
                    container(label(message_text("sidebar-newer"))).padding(tk::Padding(6, 10)).max_width(360).style(style::tooltip_bubble))
                    .spacing(12);
  auto page = column(std::move(buttons), row(std::move(tabs), std::move(badges)).spacing(16), row(std::move(texts), std::move(inputs)).spacing(16), row(std::move(scroll), std::move(bars), view_knob_frame(std::move(icons))).spacing(16),
                     std::move(panels), *view_error_toasts(Toasts{message_text("window-quit-finished")}, Message(msg::DismissErrors{})))
                  .spacing(14)
                  .padding(16);
  return container(std::move(page)).width(tk::Length::fill()).height(tk::Length::fill()).style(style::night);
}

TEST(Renders, Gallery) {
  // After the render, the hook opens the pick list by its id and expects its three entries.
  views_tests::expect_renders<Message>("gallery", gallery, {980, 760}, [](tk::Simulator<Message>& sim) {
    sim.click("gallery-pick");
    EXPECT_EQ(sim.menu().size(), 3u);
  });
}

TEST(Renders, ToastsQuitDialogsAndIcons) {
  views_tests::expect_renders<Message>("toasts", [] { return toasts_view(five_toasts()); }, {700, 240});
  for (bool busy : {true, false}) {
    views_tests::expect_renders<Message>(busy ? "quit-busy" : "quit-finished",
                                         [busy] { return tk::Element<Message>(container(std::move(view_dialog_layer(quitting_app(busy))->dialog)).padding(12)); },
                                         {600, 360});
  }
}

}  // namespace
