#pragma once
// The window's root view: the recovery screen, the first-run screen or the
// normal window with its sidebar, header, pages, floating panels and modal
// layer, as a pure function of the application state.
#include <string>
#include <utility>

#include "src/app/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

// The whole window. The runner calls it after every update, on the GUI thread.
toolkit::Element<Message> view(const App& app);

// A tab's label in the sidebar.
std::string tab_label(Tab tab);
// The sidebar buttons of two tabs, the current one selected.
std::pair<toolkit::Element<Message>, toolkit::Element<Message>> view_tab_buttons(Tab first, Tab second, Tab current);

}  // namespace tarnwick
