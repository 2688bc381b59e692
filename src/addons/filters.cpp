/*
 * Turns the list's filter settings into translated labels and builds the two scroll tasks of the
 * Addons list. Bringing a card into view takes one widget walk with CardMeasurer, which fills a
 * CardMeasure and keeps the list's horizontal offset. card_scroll_offset then turns those
 * measurements into a vertical target, and the scroll keeps the horizontal offset that was read,
 * so only the vertical position changes.
 */
#include "src/addons/filters.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/addons/sources.h"
#include "src/i18n.h"

namespace tarnwick {

namespace tk = toolkit;
using tk::widget::Id;

std::string card_widget_id(const std::string& key) { return fmt::format("card {}", key); }

std::string addon_status_label(StatusFilter status, std::span<const std::pair<StatusFilter, std::uint64_t>> counts) {
  // Indexed by the status's underlying value, so these ids must stay in the same order as the
  // StatusFilter enumerators.
  static constexpr const char* ids[] = {"addons-status-all",          "addons-status-installed",
                                        "addons-status-updatable",    "addons-status-not-installed",
                                        "addons-status-attention",    "addons-status-leftover"};
  std::uint64_t count = 0;
  // The first pair with a matching status gives the count; a status with no pair keeps 0.
  for (const auto& [s, n] : counts) {
    if (s == status) {
      count = n;
      break;
    }
  }
  return message_text_with(ids[static_cast<std::size_t>(status)], {{"count", double(count)}});
}

std::string origin_label(const OriginFilter& origin, std::span<const core::Source> sources) {
  if (std::holds_alternative<core::AnySource>(origin)) return message_text("addons-origin-any");
  if (std::holds_alternative<core::InstalledManually>(origin)) return message_text("addons-origin-manual");
  // The two other origins returned above, so the variant holds OneSource here.
  const auto& id = std::get<core::OneSource>(origin).id;
  const core::Source* source = core::find_catalog_source(sources, id);
  return source ? source->name : id;
}

std::string order_label(SortOrder order) {
  return message_text(order == SortOrder::Name ? "addons-order-name" : "addons-order-updated");
}

std::optional<float> card_scroll_offset(const CardMeasure& seen) {
  // If the list or the card was not measured, there is no target and nothing scrolls.
  if (!seen.viewport_top || !seen.viewport_height || !seen.offset || !seen.content_height || !seen.card_top ||
      !seen.card_height) {
    return std::nullopt;
  }
  // The card's distance from the list's top, in the same coordinates as the scroll offset it is
  // compared with below.
  const float top = *seen.card_top - *seen.viewport_top;
  const float offset = *seen.offset;
  // Example: viewport height 400, offset 100, card top 150 and height 80: 100 <= 150 and 230 <=
  // 500, so the card is fully shown and no scroll is needed.
  if (offset <= top && top + *seen.card_height <= offset + *seen.viewport_height) return std::nullopt;
  // The card's top goes to the viewport's top, capped at the last reachable offset: content 1000,
  // viewport 400 and card top 900 give min(900, 600) = 600. Content shorter than the viewport caps
  // the offset at 0.
  return std::min(top, std::max(*seen.content_height - *seen.viewport_height, 0.0f));
}

AddonsTask snap_list_to_top() { return AddonsTask(tk::widget::snap_to(Id(ADDONS_LIST_ID), {0, 0})); }

namespace {

// Records the list's viewport and offsets and the card's place in one walk.
struct CardMeasurer final : tk::widget::Operator {
  explicit CardMeasurer(std::string card) : card(std::move(card)) {}
  void container(const Id* id, const tk::Rectangle& bounds) override {
    // A container without an id can be neither the list nor the card.
    if (!id) return;
    if (*id == list) seen.viewport_top = bounds.y;
    if (*id == card) {
      seen.card_top = bounds.y;
      seen.card_height = bounds.height;
    }
  }
  void scrollable(const Id* id, const tk::Rectangle& bounds, const tk::Rectangle& content,
                  tk::widget::Scrollable& state) override {
    if (!id || *id != list) return;
    const auto at = state.offset();
    seen.viewport_height = bounds.height;
    seen.offset = at.y;
    seen.content_height = content.height;
    // Stored so the later scroll_to keeps the list's current horizontal offset.
    x = at.x;
  }
  Id list{ADDONS_LIST_ID};
  Id card;
  CardMeasure seen;
  float x = 0;
};

}  // namespace

AddonsTask scroll_card_into_view(const std::string& card_id) {
  return tk::widget::operate(CardMeasurer(card_id), [](CardMeasurer& measured) -> AddonsTask {
    const auto target = card_scroll_offset(measured.seen);
    if (!target) return {};
    return AddonsTask(tk::widget::scroll_to(Id(ADDONS_LIST_ID), {measured.x, *target}));
  });
}

}  // namespace tarnwick
