#pragma once
// Shared pieces of the view tests: the window's theme and fonts in a
// simulator, the three languages, and renders in every language and scale
// compared with the references under tests/fixtures/views.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fluent/langid.h"
#include "src/app/state.h"
#include "src/i18n.h"
#include "src/views/theme.h"
#include "tests/toolkit/render_support.h"

namespace views_tests {

using namespace tarnwick;

inline constexpr const char* LANGUAGES[] = {"en", "es", "ca"};

// Shows every text in `tag`, English filling what it lacks.
inline void show_language(const char* tag) {
  std::vector<fluent::LanguageIdentifier> languages{*fluent::parse_language_identifier(tag)};
  if (std::string(tag) != "en") languages.push_back(*fluent::parse_language_identifier("en"));
  ASSERT_TRUE(language_loader().load_languages(languages));
  language_loader().set_use_isolating(false);
}

// Keeps the tests in English unless they ask otherwise.
struct English : ::testing::Test {
  void SetUp() override { show_language("en"); }
  void TearDown() override { show_language("en"); }
};

// The one message of `messages`, which must be a T; a T{} after a failure.
template <class T, class M>
T only(const std::vector<M>& messages) {
  EXPECT_EQ(messages.size(), 1u);
  if (messages.size() != 1 || !std::holds_alternative<T>(messages[0])) {
    ADD_FAILURE() << "not the message expected";
    return T{};
  }
  return std::get<T>(messages[0]);
}

template <class M>
toolkit::Simulator<M> simulate(toolkit::Element<M> view, toolkit::Size size, float scale = 1) {
  return toolkit::Simulator<M>(std::move(view), size, tarnwick_theme(), toolkit_tests::simulator_settings(scale));
}

// Renders the view in English, Spanish and Catalan at 1x and 2x: no text is
// clipped or overflows, and each render matches its reference `<name>-<lang>[@2x]`.
template <class M>
void expect_renders(const std::string& name, const std::function<toolkit::Element<M>()>& view, toolkit::Size size,
                    const std::function<void(toolkit::Simulator<M>&)>& prepare = {}) {
  for (const char* language : LANGUAGES) {
    show_language(language);
    for (float scale : {1.0f, 2.0f}) {
      auto sim = simulate(view(), size, scale);
      if (prepare) prepare(sim);
      const std::string full = name + "-" + language + (scale == 2 ? "@2x" : "");
      for (const auto& overflow : sim.overflowing_texts()) {
        ADD_FAILURE() << full << ": \"" << overflow.text << "\" needs " << overflow.needed.width << " x "
                      << overflow.needed.height << " but has " << overflow.bounds.width << " x "
                      << overflow.bounds.height;
      }
      toolkit_tests::expect_matches_reference(sim.render(), full, 8, 0.002, "views");
    }
  }
  show_language("en");
}

}  // namespace views_tests
