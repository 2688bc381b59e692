#pragma once
// The Clients page: the selected client's page with its status line.
#include <optional>
#include <string>

#include "src/app/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

toolkit::Element<Message> view_clients_page(const App& app, std::optional<std::string> status_line);

}  // namespace tarnwick
