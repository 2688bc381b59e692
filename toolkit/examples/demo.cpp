// The toolkit's demo: the counter application of counter.h in a window.
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/log.h"
#include "toolkit/application.h"
#include "toolkit/examples/counter.h"

namespace {

std::vector<std::uint8_t> read_font(const char* name) {
  std::ifstream in(std::string(TARNWICK_SOURCE_DIR) + "/assets/fonts/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main() {
  platform::log::init_from_env();
  using namespace counter_demo;
  static const std::vector<std::uint8_t> regular = read_font("FiraSans-Regular.ttf");
  static const std::vector<std::uint8_t> bold = read_font("FiraSans-Bold.ttf");

  tk::Settings settings;
  settings.fonts = {regular, bold};
  settings.default_font = tk::Font::with_name("Fira Sans");
  settings.default_text_size = 16;

  tk::window::Settings window;
  window.size = {760, 420};
  window.min_size = tk::Size{600, 360};
  window.position = tk::window::Position::Centered;

  auto result =
      tk::Application<State, Message>(
          [] { return std::pair(State{}, tk::Task<Message>::none()); },
          [](State& state, Message message) {
            update(state, message);
            return tk::Task<Message>::none();
          },
          [](const State& state) { return view(state); })
          .title([](const State& state) { return fmt::format("Toolkit demo: {}", state.count); })
          .theme([](const State&) { return tk::Theme::dark(); })
          .settings(std::move(settings))
          .window(window)
          .run();
  return tk::exit_status(result);
}
