#pragma once
// The Addons list's filters (their labels) and the two scroll tasks: back to
// the top after a filter change, and a card brought into view.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "src/addons/page.h"

namespace tarnwick {

inline constexpr const char* ADDONS_LIST_ID = "addons-list";
inline constexpr const char* ADDONS_SEARCH_ID = "addons-search";

// "card <key>": the id of a card's container.
std::string card_widget_id(const std::string& key);

// "Installed (3)"; a status missing from the counts shows 0.
std::string addon_status_label(StatusFilter status, std::span<const std::pair<StatusFilter, std::uint64_t>> counts);
// "All sources", a source's name (its bare id when the catalog has none), "Installed manually".
std::string origin_label(const OriginFilter& origin, std::span<const core::Source> sources);
std::string order_label(SortOrder order);

// What the measuring pass saw of the list and of one card.
struct CardMeasure {
  std::optional<float> viewport_top;
  std::optional<float> viewport_height;
  std::optional<float> offset;
  std::optional<float> content_height;
  std::optional<float> card_top;
  std::optional<float> card_height;
};

// The vertical offset that brings the card into view: none while it is in
// view already or when the list or the card was not seen; never past the end.
std::optional<float> card_scroll_offset(const CardMeasure& seen);

// The list snaps to its top.
AddonsTask snap_list_to_top();
// Measures the list and the card with this widget id, then scrolls when the
// card is out of view.
AddonsTask scroll_card_into_view(const std::string& card_id);

}  // namespace tarnwick
