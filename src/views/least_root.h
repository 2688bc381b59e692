#pragma once
// A stand-in for the window's root view and theme until the real views land:
// enough to open the window, show the recovery screen and the add-a-client
// form, and quit. `least_theme` and `least_root_view` are what `run_window`
// calls; the real theme and root view replace them there.
#include "src/app/state.h"
#include "toolkit/theme.h"
#include "toolkit/widget.h"

namespace tarnwick {

toolkit::Theme least_theme(const App& app);
toolkit::Element<Message> least_root_view(const App& app);

}  // namespace tarnwick
