#pragma once
// The Addons page: the search field and the three filters, then the cards of
// the addons the filters let through, the leftover saved settings or a
// notice; and the page's one dialog, which the root view places in its
// modal layer.
#include <optional>
#include <string>

#include "core/addons/scan.h"
#include "core/clients/identity.h"
#include "src/addons/page.h"
#include "src/app/state.h"
#include "toolkit/widgets.h"

namespace tarnwick {

// What the page is drawn from.
struct AddonsPageView {
  const AddonsPage& page;
  const Catalog& catalog;
  const core::ClientIdentity* identity = nullptr;  // a selected client whose folder was read
  const core::AddonScan* scan = nullptr;           // its addons, once scanned
  bool fetching = false;                           // a catalog fetch runs
  bool game_running = false;                       // the game runs in the selected client
};

// The page's view inputs out of the application state.
AddonsPageView addons_page_view(const App& app);

toolkit::Element<AddonsMessage> view_addons_content(const AddonsPageView& in);
toolkit::Element<Message> view_addons_page(const App& app);

// The page's dialog: the pending action's confirmation (only with a client),
// else the external-install dialog, else the replace question; none when
// nothing waits.
std::optional<toolkit::Element<AddonsMessage>> view_addons_dialog(const AddonsPageView& in);
std::optional<toolkit::Element<Message>> view_addons_dialog(const App& app);

// A notice centred in the space it is given, with an optional button after it.
struct NoticeAction {
  std::string label;
  AddonsMessage message;
};
toolkit::Element<AddonsMessage> view_centered_notice(std::string notice, std::optional<NoticeAction> action = {});

// The button as it is, or, while the game runs, with the "Close the game
// first" tooltip (the caller has disabled it).
toolkit::Element<AddonsMessage> view_game_guarded(bool game_running, toolkit::Element<AddonsMessage> button);

// The "Got an external addon?" panel; none unless the origin filter is Manual.
std::optional<toolkit::Element<AddonsMessage>> view_external_prompt(const OriginFilter& origin, bool enabled);

}  // namespace tarnwick
