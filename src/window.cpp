/*
 * Prepares the process-wide pieces, fills the toolkit and window settings, and hands boot, update,
 * view, title, subscription and the fixed theme to the toolkit application. The run call blocks
 * until the loop ends, and its result becomes the process exit status.
 */
#include "src/window.h"

#include "lumenplate/text.h"
#include "platform/log.h"
#include "src/app/boot.h"
#include "src/app/subscription.h"
#include "src/app/update.h"
#include "src/assets.h"
#include "src/net/http.h"
#include "src/views/root.h"
#include "src/views/theme.h"
#include "toolkit/application.h"

namespace tarnwick {

int run_window() {
  // libcurl sets itself up once, before any thread of the toolkit starts.
  net::http_global_init();
  // The font cache file lives in the local program folder.
  lumenplate::set_font_cache_path(local_program_folder() / "fonts.cache");

  toolkit::Settings settings;
  settings.fonts = embedded_fonts();
  settings.default_font = toolkit::Font::with_name("Fira Sans");
  // Text without its own size is drawn at 16.
  settings.default_text_size = 16;

  toolkit::window::Settings window;
  window.size = {1320, 800};
  window.min_size = toolkit::Size{1320, 600};
  window.position = toolkit::window::Position::Centered;
  // With this false, a close request does not end the run by itself.
  window.exit_on_close_request = false;
  // A bad icon only logs a warning, and the window opens without the embedded icon.
  if (auto icon = toolkit::window::Icon::from_rgba(window_icon_rgba(), window_icon_size, window_icon_size)) {
    window.icon = std::move(*icon);
  } else {
    TLOG_WARN("tarnwick", "The window icon is unusable: {}", icon.error());
  }

  auto result = toolkit::Application<App, Message>(boot, update, view)
                    .title(title)
                    .subscription(subscription)
                    .theme([](const App&) { return tarnwick_theme(); })
                    .settings(std::move(settings))
                    .window(std::move(window))
                    .run();
  return toolkit::exit_status(result);
}

}  // namespace tarnwick
