#pragma once
// The header above every page: the selected client's icon and title, the
// client picker, the realm the client connects to, and Play.
#include <string>

#include "core/client_version.h"
#include "src/app/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

// The expansion a client version belongs to, by its major and minor numbers.
std::string expansion_name(const core::Version& version);

toolkit::Element<Message> view_header(const App& app);

}  // namespace tarnwick
