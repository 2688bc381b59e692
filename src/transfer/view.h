#pragma once
// The import dialog: what an import will install, leave, skip and replace,
// with Cancel and Import; drawn while the transfer state holds a preview.
#include <optional>
#include <string>
#include <vector>

#include "src/transfer/message.h"
#include "toolkit/widgets.h"

namespace tarnwick {

// The dialog, or none when no preview waits for an answer.
std::optional<toolkit::Element<TransferMessage>> view_transfer_dialog(const TransferState& state, bool game_running);

// A titled list "Heading (n)" over the names joined with ", ", or over
// `empty_text` when there are none; none when both are empty.
std::optional<toolkit::Element<TransferMessage>> view_list_section(const std::string& heading,
                                                                   const std::vector<std::string>& names,
                                                                   const std::string& empty_text,
                                                                   toolkit::text::StyleFn style);

// The titles of the listed addons, in order.
std::vector<std::string> listed_titles(const std::vector<core::Listed>& listed);

}  // namespace tarnwick
