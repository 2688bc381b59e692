#pragma once
// One addon's card on the Addons page: its name and state badges, the
// controls that act on it, and the lines on its version, links, folders and
// dependencies. Rebuilt at every draw from the list item and the page state.
#include <span>

#include <string>

#include "core/addons/installed.h"
#include "src/addons/card_facts.h"
#include "src/addons/list_model.h"
#include "src/addons/page.h"
#include "toolkit/widgets.h"

namespace tarnwick {

// `can_act`: a client and its scan are both at hand. `scan` may be none.
toolkit::Element<AddonsMessage> view_addon_card(const AddonsPage& page, std::span<const core::InstalledAddon> installed,
                                                const AddonListItem& item, const Catalog& catalog,
                                                const core::AddonScan* scan, bool can_act, bool game_running);

// The tooltip of the Update available badge: the versions, and where and
// when the update was published when the catalog tells. Needs an update verdict.
std::string card_update_hint(const CardFacts& facts, const Catalog& catalog);
// The tooltip of a Made for badge: the interfaces declared and 3.3.5a's.
std::string made_for_hint(const MadeFor& group);

// A source link: a gold badge that brightens under the pointer.
toolkit::button::Style source_link_style(const toolkit::Theme& theme, toolkit::button::Status status);
// The Uninstall button: bare, a faint red ground under the pointer.
toolkit::button::Style trash_button_style(const toolkit::Theme& theme, toolkit::button::Status status);
// The trash icon's colour: dim when disabled, red under the pointer.
toolkit::svg::StyleFn trash_icon_style(bool enabled);

}  // namespace tarnwick
