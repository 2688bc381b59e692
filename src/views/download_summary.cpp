/*
 * Turns a client download record into a one-sentence status and gathers the banners shown above a
 * page. `download_summary_text` picks a localized message by the record's phase. It fills in the
 * client name and, for some phases, the percentage, the speed and a verb that differs for repairs.
 * `view_download_summary` puts that sentence in a gold banner with a Show button, but only while
 * the record is hidden. It then appends the unfinished-download banners, and returns nothing when
 * neither adds a banner.
 */
#include "src/views/download_summary.h"

#include "src/app/quit.h"
#include "src/download/view.h"
#include "src/errors.h"
#include "src/i18n.h"
#include "src/views/styles.h"

namespace tarnwick {

using namespace toolkit::widget;

std::string download_summary_text(const ClientDownload& record) {
  const std::string name = client_download_name(record);
  // A purpose of `Files` marks a repair, which only changes the verb placed into the starting and
  // downloading sentences.
  const bool repair = std::holds_alternative<purpose::Files>(record.purpose);
  const auto verb = [&] { return message_text(repair ? "download-verb-repair" : "download-verb"); };
  // The helpers are lambdas, so the percent and verb texts are built only by the phases that use
  // them.
  const auto percent = [&] { return percent_text(record.progress.done, record.progress.total); };
  const auto only_name = [&](const char* id) { return message_text_with(id, {{"name", name}}); };
  const auto with_percent = [&](const char* id) {
    return message_text_with(id, {{"name", name}, {"percent", percent()}});
  };
  return std::visit(
      [&]<class P>(const P& phase) -> std::string {
        // Phases that share a sentence are grouped. The final else asserts that the type is
        // `Failed`, so a phase added to the variant without its own branch stops the build instead
        // of falling into the failure text.
        if constexpr (std::is_same_v<P, phase::Finding> || std::is_same_v<P, phase::ReadingExe>) {
          return only_name("download-summary-looking");
        } else if constexpr (std::is_same_v<P, phase::Connecting> || std::is_same_v<P, phase::Readying>) {
          return message_text_with("download-summary-starting", {{"name", name}, {"verb", verb()}});
        } else if constexpr (std::is_same_v<P, phase::GettingExe>) {
          return only_name("download-summary-identifying");
        } else if constexpr (std::is_same_v<P, phase::Ready>) {
          return only_name("download-summary-ready");
        } else if constexpr (std::is_same_v<P, phase::Comparing>) {
          return with_percent("download-summary-checking");
        } else if constexpr (std::is_same_v<P, phase::CheckingMods>) {
          return with_percent("download-summary-checking-mods");
        } else if constexpr (std::is_same_v<P, phase::Checked>) {
          return only_name("download-summary-checked");
        } else if constexpr (std::is_same_v<P, phase::Intact>) {
          return only_name("download-summary-intact");
        } else if constexpr (std::is_same_v<P, phase::Damaged>) {
          return only_name("download-summary-damaged");
        } else if constexpr (std::is_same_v<P, phase::Languages>) {
          return only_name("download-summary-languages");
        } else if constexpr (std::is_same_v<P, phase::Downloading>) {
          // Only the downloading sentence carries the speed, formatted from `progress.down` by
          // `format_size`.
          return message_text_with("download-summary-downloading", {{"name", name},
                                                                    {"percent", percent()},
                                                                    {"speed", format_size(record.progress.down)},
                                                                    {"verb", verb()}});
        } else if constexpr (std::is_same_v<P, phase::Putting>) {
          return with_percent("download-putting-in-place");
        } else {
          static_assert(std::is_same_v<P, phase::Failed>);
          return message_text_with("download-summary-failed", {{"name", name}, {"error", phase.text}});
        }
      },
      record.phase);
}

std::optional<toolkit::Element<Message>> view_download_summary(const std::optional<ClientDownload>& record,
                                                               const std::vector<ClientTorrent>& downloads,
                                                               const std::optional<std::string>& discard_question) {
  auto banners = toolkit::Column<Message>().spacing(14);
  // `any` records whether the summary or any unfinished-download banner was added. With neither,
  // the function returns `nullopt` rather than an empty column.
  bool any = false;
  if (record && record->hidden) {
    auto show = button(text(message_text("download-show")))
                    .style(style::text_button)
                    .on_press(Message(msg::Download{download_msg::Show{}}));
    banners.add(view_banner<Message>(download_summary_text(*record), style::BADGE_GOLD, row(std::move(show))));
    any = true;
  }
  for (auto& banner : view_unfinished_download(downloads, record, discard_question)) {
    banners.add(std::move(banner));
    any = true;
  }
  if (!any) return std::nullopt;
  return toolkit::Element<Message>(std::move(banners));
}

}  // namespace tarnwick
