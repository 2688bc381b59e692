#pragma once
// The modal layer's first choice: the quit question while one is asked, else
// the client download dialog; each with the message that dismisses it.
#include <optional>
#include <string>
#include <vector>

#include "src/app/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

struct DialogLayer {
  toolkit::Element<Message> dialog;
  Message dismiss;  // what a press on the backdrop sends
};

// The quit question listing the work under way (`activities`), or saying that all is finished.
toolkit::Element<Message> view_quit_dialog(const std::vector<std::string>& activities);

// The quit dialog, else the download dialog, else none.
std::optional<DialogLayer> view_dialog_layer(const App& app);

}  // namespace tarnwick
