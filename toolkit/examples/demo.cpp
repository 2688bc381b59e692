// The toolkit's demo: the counter and the form of demo.h in a window.
#include <fstream>
#include <iterator>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/examples/demo.h"

namespace {

// Reads the whole file as raw bytes. If the file cannot be opened, the stream yields nothing and
// the vector comes back empty.
std::vector<std::uint8_t> read_font(const char* name) {
  std::ifstream in(std::string(TARNWICK_SOURCE_DIR) + "/assets/fonts/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main() {
  // Static storage keeps the font bytes alive for the whole run of main.
  static const std::vector<std::uint8_t> regular = read_font("FiraSans-Regular.ttf");
  static const std::vector<std::uint8_t> bold = read_font("FiraSans-Bold.ttf");

  demo::tk::Settings settings;
  settings.fonts = {regular, bold};
  settings.default_font = demo::tk::Font::with_name("Fira Sans");
  settings.default_text_size = 16;

  demo::tk::window::Settings window;
  window.size = demo::window_size;
  window.min_size = demo::tk::Size{600, 600};
  window.position = demo::tk::window::Position::Centered;

  // The application gets three lambdas: one for the initial state, one for update and one for
  // view. Update forwards to demo::update and always returns no task. The title lambda rebuilds
  // the window title from the state, and the theme lambda always picks dark.
  auto result =
      demo::tk::Application<demo::State, demo::Message>(
          [] { return std::pair(demo::State{}, demo::tk::Task<demo::Message>::none()); },
          [](demo::State& state, demo::Message message) {
            demo::update(state, message);
            return demo::tk::Task<demo::Message>::none();
          },
          [](const demo::State& state) { return demo::view(state); })
          .title([](const demo::State& state) { return demo::title(state); })
          .theme([](const demo::State&) { return demo::tk::Theme::dark(); })
          .settings(std::move(settings))
          .window(window)
          .run();
  // Turns run's result into the process's exit status.
  return demo::tk::exit_status(result);
}
