#pragma once
// The recovery screen: the whole window while the settings file can't be
// read, with what overwriting it would forget.
#include "src/app/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

toolkit::Element<Message> view_recovery_screen(const App& app);

}  // namespace tarnwick
