#pragma once
// The add-a-client form.
#include "src/app/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

toolkit::Element<Message> view_setup_form(const SetupForm& form);

}  // namespace tarnwick
