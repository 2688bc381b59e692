#pragma once
// The Addons page. For now a stand-in that keeps the page's shape: the
// search field and the scrolling list, whose state the window keeps.
#include "src/app/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

toolkit::Element<Message> view_addons_page(const App& app);

}  // namespace tarnwick
