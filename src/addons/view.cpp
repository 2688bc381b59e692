#include "src/addons/view.h"

#include "src/i18n.h"
#include "src/views/styles.h"
#include "toolkit/widgets.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

tk::Element<Message> view_addons_page(const App& app) {
  auto list = tk::Column<void>().spacing(6);
  for (const auto& entry : app.catalog.entries) list.add(text(entry.name));
  return column(text_input(message_text("addons-search-placeholder"), app.addons.search)
                    .id(tk::widget::Id("addons-search"))
                    .style(style::text_input),
                scrollable(std::move(list))
                    .id(tk::widget::Id("addons-list"))
                    .width(tk::Length::fill())
                    .height(tk::Length::fill())
                    .style(style::scrollable))
      .spacing(14)
      .height(tk::Length::fill());
}

}  // namespace tarnwick
