#pragma once
// The selected client's page under the Clients tab: what the launcher knows
// of the folder and the controls that change it.
#include <filesystem>
#include <optional>
#include <string>

#include "core/clients/identity.h"
#include "src/clients/message.h"
#include "src/config.h"
#include "toolkit/button.h"
#include "toolkit/widget.h"

namespace tarnwick {

struct ClientsViewInput {
  const ClientsPage& page;
  const Config& config;
  const std::filesystem::path& folder;
  const core::ClientIdentity* identity = nullptr;  // when the client was identified
  bool game_running = false;
  bool downloading = false;  // a client download or check runs or waits for an answer
  std::optional<std::string> check_status;
};

toolkit::Element<ClientsMessage> clients_view(const ClientsViewInput& input);

// A label 100 wide at size 14, then the value, 12 apart.
template <class M>
toolkit::Element<M> view_field_row(std::string label, toolkit::Element<M> value);
// A button with its label at size 13, padding 5 and 10; without a message it is drawn disabled.
toolkit::Element<ClientsMessage> view_text_button(std::string label, toolkit::button::StyleFn style,
                                                  std::optional<ClientsMessage> message);
// The page's text-like buttons: gold text, a faint gold ground under the pointer.
toolkit::button::Style link_button_style(const toolkit::Theme& theme, toolkit::button::Status status);

}  // namespace tarnwick
