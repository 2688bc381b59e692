/*
 * Reads the App's client variant. open_folder answers only for a client that is fully open, while
 * selected_folder also reports the folder of a client still being opened or found unusable.
 */
#include "src/app/state.h"

namespace tarnwick {

const OpenClient* open_client_of(const App& app) { return std::get_if<OpenClient>(&app.client); }
OpenClient* open_client_of(App& app) { return std::get_if<OpenClient>(&app.client); }

std::optional<std::filesystem::path> open_folder(const App& app) {
  if (const OpenClient* open = open_client_of(app)) return open->identity.folder;
  return std::nullopt;
}

std::optional<std::filesystem::path> selected_folder(const App& app) {
  return std::visit(
      [](const auto& c) -> std::optional<std::filesystem::path> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, client_state::None>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, OpenClient>) {
          return c.identity.folder;
        } else {
          return c.folder;
        }
      },
      app.client);
}

bool is_selected_game_running(const App& app) {
  const auto folder = selected_folder(app);
  // False when no client is selected; a client that is still opening or unusable is looked up in
  // the watched games too.
  return folder && app.games.contains(*folder);
}

}  // namespace tarnwick
