// The text input and the text editor in the simulator, driven as an
// application drives them: every edit's message updates the state and the
// view is built again. Typing, word deletion, selections typed over, paste,
// undo and redo, values the application rewrites, read-only and masked
// inputs, the input method's area, and the keys an input leaves alone.
#include <gtest/gtest.h>

#include <functional>

#include "tests/toolkit/render_support.h"
#include "toolkit/user_interface.h"
#include "toolkit/widgets.h"

namespace tk = toolkit;
using tk::keyboard::Key;
using tk::keyboard::Modifiers;
using tk::keyboard::Named;

namespace {

// Builds a one-field form and drives it through a Simulator as an application would. open stores
// the Form and makes a new simulator from its view. Each key, text or click on the simulator
// returns messages; step passes them to answer, which applies each Edited through the form's
// accept function, counts Submitted and builds the view again, so the next input sees the new
// value. edits picks the texts out of the Edited messages. The last test skips the simulator and
// sends key events straight to a UserInterface to see whether each one is captured or ignored.
struct Edited {
  std::string text;
};
struct Submitted {};
using Msg = std::variant<Edited, Submitted>;

constexpr Modifiers kCtrl{Modifiers::CTRL};
constexpr Modifiers kShift{Modifiers::SHIFT};
constexpr Modifiers kCtrlShift{Modifiers::CTRL | Modifiers::SHIFT};

// A one-field form: the value, and how the application takes an edit.
struct Form {
  // The text the form holds and gives to the view; answer writes accept's result here.
  std::string value;
  bool editable = true;
  bool masked = false;
  bool multi_line = false;
  // Lets a test change what the user typed before it is stored; by default the text is kept as it
  // is.
  std::function<std::string(std::string)> accept = [](std::string s) { return s; };
  int submitted = 0;
};

// A multi-line form shows a text editor with the id "notes"; otherwise a text input "name", masked
// when asked.
tk::Element<Msg> view(const Form& f) {
  using namespace tk::widget;
  if (f.multi_line) {
    return container(text_editor(f.value).id(Id("notes")).on_input([](std::string s) { return Msg(Edited{s}); }).width(300))
        .padding(20);
  }
  auto input = text_input("Name", f.value).id(Id("name")).secure(f.masked).width(300);
  // A read-only input gets no on_input, and having none is what leaves it disabled.
  if (!f.editable) return container(std::move(input)).padding(20);
  return container(std::move(input).on_input([](std::string s) { return Msg(Edited{s}); }).on_submit(Msg(Submitted{})))
      .padding(20);
}

class FormTest : public testing::Test {
 protected:
  void open(Form f) {
    form = std::move(f);
    // Any earlier simulator is replaced; the window is 400 × 200.
    sim.emplace(view(form), tk::Size{400, 200}, tk::Theme::dark(), toolkit_tests::simulator_settings());
  }
  // What the application does with the messages: take them, build the view again.
  void answer(const std::vector<Msg>& messages) {
    for (const auto& m : messages) {
      if (const auto* e = std::get_if<Edited>(&m)) form.value = form.accept(e->text);
      if (std::holds_alternative<Submitted>(m)) ++form.submitted;
    }
    // The view is built again even when no message came; without this the input would go on
    // showing the old value.
    sim->rebuild(view(form));
  }
  std::vector<std::string> edits(const std::vector<Msg>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) {
      if (const auto* e = std::get_if<Edited>(&m)) out.push_back(e->text);
    }
    return out;
  }
  // Gives back the messages unchanged so that the test can check them after the form has taken
  // them.
  std::vector<Msg> step(std::vector<Msg> messages) {
    answer(messages);
    return messages;
  }
  // key and ctrl go through step, so every key's messages reach the form.
  std::vector<Msg> key(Named n, Modifiers m = {}) { return step(sim->press(Key::named(n), m)); }
  std::vector<Msg> ctrl(const char* c, Modifiers m = kCtrl) { return step(sim->press(Key::character(c), m)); }
  // Reads the value the simulator shows, from the "name" input unless told otherwise.
  std::string shown(const char* id = "name") { return sim->input(id)->value; }

  Form form;
  std::optional<tk::Simulator<Msg>> sim;
};

TEST_F(FormTest, TypingDeletingSelectingPastingUndoingAndRedoing) {
  open({});
  EXPECT_FALSE(sim->input("name")->focused);
  EXPECT_TRUE(sim->type("x").empty()) << "an input without focus takes no keys";
  sim->click("name");
  EXPECT_TRUE(sim->input("name")->focused);

  auto typed = step(sim->type("hello world"));
  // One message per character, each with the whole text so far: "h" first, "hello world" last.
  ASSERT_EQ(typed.size(), 11U);
  EXPECT_EQ(edits(typed).front(), "h");
  EXPECT_EQ(edits(typed).back(), "hello world");

  // Ctrl+Backspace deletes the word "world" and leaves the space before it.
  EXPECT_EQ(edits(key(Named::Backspace, kCtrl)), std::vector<std::string>{"hello "});
  // Three characters selected to the left, then typed over.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(key(Named::ArrowLeft, kShift).empty());
  EXPECT_EQ(sim->input("name")->selection, std::optional<std::string>("lo "));
  EXPECT_EQ(edits(step(sim->type("p"))), std::vector<std::string>{"help"});

  sim->clipboard().write("a\nb");
  EXPECT_EQ(edits(ctrl("v")), std::vector<std::string>{"helpa b"}) << "a pasted line break becomes a space";
  // Ctrl+Shift+Z and Ctrl+Y both redo what Ctrl+Z undid.
  EXPECT_EQ(edits(ctrl("z")), std::vector<std::string>{"help"});
  EXPECT_EQ(edits(ctrl("Z", kCtrlShift)), std::vector<std::string>{"helpa b"});
  EXPECT_EQ(edits(ctrl("z")), std::vector<std::string>{"help"});
  EXPECT_EQ(edits(ctrl("y")), std::vector<std::string>{"helpa b"});

  // Home, select to the end, copy and cut.
  key(Named::Home);
  key(Named::End, kShift);
  // Copying changes no text, so no message comes.
  EXPECT_TRUE(ctrl("c").empty());
  EXPECT_EQ(sim->clipboard().read(), std::optional<std::string>("helpa b"));
  EXPECT_EQ(edits(ctrl("x")), std::vector<std::string>{""});
  EXPECT_EQ(shown(), "");

  // key(Enter) runs twice on this line, and each press adds a Submitted, so the count reaches 2.
  EXPECT_TRUE(key(Named::Enter).size() == 1 && std::holds_alternative<Submitted>(key(Named::Enter).front()));
  EXPECT_EQ(form.submitted, 2);

  // A click elsewhere takes the focus away.
  sim->click_at({390, 190});
  EXPECT_FALSE(sim->input("name")->focused);
}

TEST_F(FormTest, AValueTheApplicationRewritesShowsAtOnce) {
  Form f;
  // Turns the text into capitals, so typing "c" after "AB" gives an edit of "ABc" that the form
  // stores as "ABC".
  f.accept = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  open(std::move(f));
  sim->run(tk::Task<Msg>(tk::widget::focus(tk::widget::Id("name"))));
  EXPECT_TRUE(sim->input("name")->focused) << "focused by its id";
  step(sim->type("ab"));
  EXPECT_EQ(form.value, "AB");
  EXPECT_EQ(shown(), "AB");
  // The caret stays at the end of the rewritten text.
  EXPECT_EQ(edits(step(sim->type("c"))), std::vector<std::string>{"ABc"});
  EXPECT_EQ(shown(), "ABC");

  // A value set by the application alone replaces the text too.
  form.value = "from elsewhere";
  sim->rebuild(view(form));
  EXPECT_EQ(shown(), "from elsewhere");
  sim->run(tk::Task<Msg>(tk::widget::unfocus()));
  EXPECT_FALSE(sim->input("name")->focused);
}

TEST_F(FormTest, AReadOnlyInputSendsNothingButSelectsAndCopies) {
  Form f;
  f.value = "read me";
  f.editable = false;
  open(std::move(f));
  const auto input = sim->find("name");
  // No on_input, so the input is disabled and drawn with the Disabled style.
  EXPECT_EQ(sim->enabled(*input), std::optional(false));
  EXPECT_EQ(sim->style<tk::text_input::Style>(*input)->value,
            tk::text_input::default_style(sim->core().theme(), tk::text_input::Status::Disabled).value);
  sim->click("name");
  EXPECT_TRUE(sim->type("xyz").empty());
  EXPECT_TRUE(sim->press(Key::named(Named::Backspace)).empty());
  sim->clipboard().write("pasted");
  EXPECT_TRUE(sim->press(Key::character("v"), kCtrl).empty());
  EXPECT_TRUE(sim->press(Key::character("x"), kCtrl).empty());
  EXPECT_EQ(shown(), "read me");
  // Select all and copy still work on a read-only input.
  sim->press(Key::character("a"), kCtrl);
  sim->press(Key::character("c"), kCtrl);
  EXPECT_EQ(sim->clipboard().read(), std::optional<std::string>("read me"));
}

TEST_F(FormTest, AMaskedCaretMovedPastTwoBulletsLandsAfterTwoClustersOfTheText) {
  Form f;
  // Each accented letter is a base letter plus a combining mark, two code points that make one
  // cluster.
  f.value = "e\u0301o\u0308z";  // é and ö as two characters each, then z
  f.masked = true;
  open(std::move(f));
  sim->click("name");
  key(Named::Home);
  key(Named::ArrowRight);
  key(Named::ArrowRight);
  // Two steps right pass both clusters, so "!" goes in just before "z".
  EXPECT_EQ(edits(step(sim->type("!"))), std::vector<std::string>{"e\u0301o\u0308!z"});
  // Nothing of a masked text reaches the clipboard.
  sim->clipboard().write("before");
  // With all selected, copy and cut both send nothing, and the clipboard keeps what was there
  // before.
  sim->press(Key::character("a"), kCtrl);
  EXPECT_TRUE(ctrl("c").empty());
  EXPECT_TRUE(ctrl("x").empty());
  EXPECT_EQ(sim->clipboard().read(), std::optional<std::string>("before"));
  EXPECT_EQ(shown(), "e\u0301o\u0308!z");
  // Selections move with the bullets: the selection covers the whole text.
  EXPECT_EQ(sim->input("name")->selection, std::optional<std::string>("e\u0301o\u0308!z"));
}

TEST_F(FormTest, TheInputMethodAreaFollowsTheCaretAndComposedTextCommits) {
  open({});
  sim->click("name");
  // A frame is drawn before each read of the input method area.
  sim->frame();
  ASSERT_TRUE(sim->input_method());
  const tk::Rectangle bounds = sim->find("name")->bounds();
  const tk::Rectangle first = sim->input_method()->area;
  EXPECT_GE(first.x, bounds.x);
  EXPECT_GE(first.y, bounds.y);
  EXPECT_LE(first.y + first.height, bounds.y + bounds.height);

  step(sim->type("wide text"));
  sim->frame();
  // After "wide text" the caret, and with it the area, has moved right by more than 40 while
  // staying on the same line.
  EXPECT_GT(sim->input_method()->area.x, first.x + 40);
  EXPECT_EQ(sim->input_method()->area.y, first.y);

  EXPECT_TRUE(sim->preedit("にほ").empty()) << "composing sends nothing";
  // Committing sends one edit: the committed text added after what was there.
  EXPECT_EQ(edits(step(sim->commit("日本"))), std::vector<std::string>{"wide text日本"});
}

// Keys a focused input does not act on reach the subscriptions.
TEST_F(FormTest, EscapeFunctionKeysAndUnusedControlKeysStayIgnored) {
  Form f;
  f.value = "abc";
  // No simulator here: the event statuses are read straight from the interface, with the input
  // focused by an operation.
  tk::UserInterface ui(view(f).into_widget(), {400, 200}, tk::Tree(), tk::Theme::dark());
  ui.operate(tk::widget::Focus{tk::widget::Id("name")});
  auto status_of = [&](Key key, Modifiers m) {
    tk::keyboard::KeyPressed press;
    press.key = std::move(key);
    press.modifiers = m;
    const tk::Event e = tk::keyboard::Event(press);
    // One event goes in, so the statuses hold exactly one entry.
    return ui.update(std::span(&e, 1), tk::mouse::Cursor::unavailable()).statuses.at(0);
  };
  // Ctrl with f, q or 1 is passed on, while Ctrl+A below is captured as select all.
  EXPECT_EQ(status_of(Key::character("f"), kCtrl), tk::Status::Ignored);
  EXPECT_EQ(status_of(Key::character("q"), kCtrl), tk::Status::Ignored);
  EXPECT_EQ(status_of(Key::character("1"), kCtrl), tk::Status::Ignored);
  EXPECT_EQ(status_of(Key::named(Named::Escape), {}), tk::Status::Ignored);
  EXPECT_EQ(status_of(Key::named(Named::F5), {}), tk::Status::Ignored);
  EXPECT_EQ(status_of(Key::named(Named::ArrowLeft), {}), tk::Status::Captured);
  EXPECT_EQ(status_of(Key::character("a"), kCtrl), tk::Status::Captured);
}

TEST_F(FormTest, TheEditorKeepsLineBreaksAndGrowsWithItsLines) {
  Form f;
  f.multi_line = true;
  open(std::move(f));
  // The height of the empty editor, one line high.
  const float one_line = sim->find("notes")->bounds().height;
  sim->click("notes");
  step(sim->type("first"));
  // Enter inserts a line break in the editor instead of submitting.
  key(Named::Enter);
  step(sim->type("second"));
  sim->clipboard().write("\nthird");
  // A pasted line break is kept here, unlike in the single-line input.
  EXPECT_EQ(edits(ctrl("v")), std::vector<std::string>{"first\nsecond\nthird"});
  EXPECT_GT(sim->find("notes")->bounds().height, one_line * 2);
  // Up from the end of "third" reaches the second line; End then Shift+Home selects just "second".
  key(Named::ArrowUp);
  key(Named::End);
  key(Named::Home, kShift);
  EXPECT_EQ(sim->input("notes")->selection, std::optional<std::string>("second"));
}

}  // namespace
