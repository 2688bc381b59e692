#include "src/views/clients_page.h"

#include "src/i18n.h"
#include "src/views/helpers.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

tk::Element<Message> view_clients_page(const App& app, std::optional<std::string> status_line) {
  auto page = tk::Column<Message>().spacing(14).push(view_title(message_text("sidebar-clients"), 20));
  if (const auto folder = selected_folder(app)) {
    page.add(text(folder->string()).size(13).style(style::muted_text));
  } else {
    page.add(text(message_text("clients-select-a-client")).style(style::muted_text));
  }
  if (status_line) page.add(text(std::move(*status_line)));
  return page;
}

}  // namespace tarnwick
