/*
 * Builds the banner shown for the given client while its scan runs and has been slow, with a busy
 * bar and either the archive being looked at or a general line.
 */
#include "src/patches/view.h"

#include "src/i18n.h"
#include "src/views/busy_bar.h"
#include "src/views/styles.h"
#include "toolkit/widgets.h"

namespace tarnwick {

namespace tk = toolkit;

std::optional<tk::Element<Message>> view_patch_banner(const PatchesState& patches,
                                                      const std::optional<std::filesystem::path>& folder,
                                                      std::function<tk::Instant()> now) {
  using namespace tk::widget;
  if (!folder) return std::nullopt;
  const ClientPatches* entry = find_client_patches(patches, *folder);
  // No banner without a folder or entry, with the scan idle, or before any item has been slow.
  if (!entry || !entry->running() || !entry->slow) return std::nullopt;
  std::string line;
  // Once the scan has reported, the line names the archive and its place in the total; before
  // that, the general banner text.
  if (const auto* reported = std::get_if<scan_state::Reported>(&entry->state)) {
    line = message_text_with("patches-looking-at", {{"archive", reported->item.name},
                                                    {"index", static_cast<double>(reported->item.index)},
                                                    {"total", static_cast<double>(reported->item.total)}});
  } else {
    line = message_text("patches-looking-banner");
  }
  // The busy bar, 160 by 6, runs its animation from `now`.
  return tk::Element<Message>(container(row(busy_bar(160, 6, std::move(now)), text(std::move(line)))
                                            .spacing(10)
                                            .align(tk::Alignment::Center))
                                  .padding(tk::Padding(6, 12))
                                  .width(tk::Length::fill())
                                  .style(style::badge(style::BADGE_WARNING)));
}

}  // namespace tarnwick
