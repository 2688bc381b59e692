/*
 * Builds the download screens: one banner per unfinished download in the client, the dialog for
 * the running download, and the file and size figures a repair shows. download_view asks
 * phase_content for the body and footer buttons of the record's current phase. It then puts
 * download_title above them and frames the whole in a panel at most 620 wide. Banner buttons wrap
 * their DownloadMessage in a Message, while the dialog stays a DownloadMessage element. Phase
 * bodies for the offer, check, language and progress screens come from download_offer_view,
 * download_checked_view, download_languages_view and their kin.
 */
#include "src/download/view.h"

#include <algorithm>

#include "src/download/languages_view.h"
#include "src/download/lists_view.h"
#include "src/download/offer_view.h"
#include "src/download/progress_view.h"
#include "src/i18n.h"
#include "src/views/helpers.h"

namespace tarnwick {

using namespace toolkit::widget;

// Zero spared files gives an empty string, so callers can append the result without checking. The
// count reaches the message as a double, the numeric type message arguments take here.
std::string spared_files_text(std::uint64_t spared) {
  if (spared == 0) return {};
  return message_text_with("download-left-alone", {{"spared", static_cast<double>(spared)}});
}

// Concatenates the two lists, then sorts them. An index present in both lists stays twice. For
// example, missing {4, 1} and different {2} give {1, 2, 4}.
std::vector<std::size_t> selected_file_indices(const std::vector<std::size_t>& missing,
                                               const std::vector<std::size_t>& different) {
  std::vector<std::size_t> indices(missing);
  indices.insert(indices.end(), different.begin(), different.end());
  std::ranges::sort(indices);
  return indices;
}

// Sums the listing lengths of the selected indices and skips any index at or past files.size().
// For example, with files of 100, 200 and 300 bytes, missing {2} and different {0, 7} give 300 +
// 100 = 400, and 7 adds nothing.
std::uint64_t selected_download_size(const std::vector<std::size_t>& missing, const std::vector<std::size_t>& different,
                                     const std::vector<core::ListingFile>& files) {
  std::uint64_t size = 0;
  for (std::size_t index : selected_file_indices(missing, different)) {
    if (index < files.size()) size += files[index].length;
  }
  return size;
}

namespace {

// With no press message, on_press_maybe gets none and the button sends nothing. Otherwise the
// download message is wrapped in msg::Download so it fits the banner's Message type.
toolkit::Element<Message> banner_button(const char* label, std::string id, toolkit::button::StyleFn look,
                                        std::optional<DownloadMessage> press) {
  std::optional<Message> message;
  if (press) message = Message(msg::Download{std::move(*press)});
  return button(text(message_text(label)))
      .id(Id(std::move(id)))
      .padding(control_padding())
      .style(std::move(look))
      .on_press_maybe(std::move(message));
}

}  // namespace

std::vector<toolkit::Element<Message>> view_unfinished_download(const std::vector<ClientTorrent>& downloads,
                                                                const std::optional<ClientDownload>& record,
                                                                const std::optional<std::string>& discard_question) {
  // Resume is given a press message only when there is no record or the record's phase is among
  // NEW_JOB_PHASES; otherwise every Resume button is built without one.
  const bool may_resume = !record || phase_in(record->phase, NEW_JOB_PHASES);
  std::vector<toolkit::Element<Message>> banners;
  for (const ClientTorrent& download : downloads) {
    // The torrent the current record already holds gets no banner.
    if (record && record->torrent && record->torrent->info_hash == download.info_hash) continue;
    const std::string& hash = download.info_hash;
    // While the discard question is open for this hash, the banner asks for confirmation and swaps
    // Discard and Resume for Keep and Delete. Every button id carries the hash so the ids differ
    // from banner to banner.
    if (discard_question == hash) {
      banners.push_back(view_banner<Message>(
          message_text_with("download-confirm-discard", {{"name", download.name}}), style::BADGE_DANGER,
          row(banner_button("download-keep-it", "keep-" + hash, style::text_button, DownloadMessage(download_msg::KeepDownload{})),
              banner_button("download-delete", "delete-" + hash, style::red_button,
                            DownloadMessage(download_msg::DeleteDownload{hash})))));
      continue;
    }
    std::optional<DownloadMessage> resume;
    if (may_resume) resume = DownloadMessage(download_msg::ResumeDownload{hash});
    banners.push_back(view_banner<Message>(
        message_text_with("download-not-fully", {{"name", download.name}}), style::BADGE_WARNING,
        row(banner_button("download-discard", "discard-" + hash, style::text_button,
                          DownloadMessage(download_msg::DiscardDownload{hash})),
            banner_button("download-resume", "resume-" + hash, style::blue_button, std::move(resume)))));
  }
  return banners;
}

// Connecting, Readying, Downloading and Putting count as downloading. For New, the title is
// generic until a torrent is found and then shows its name; Resume always shows the bare name;
// Files shows the bare name only while downloading.
std::string download_title(const ClientDownload& record) {
  const std::string name = client_download_name(record);
  const bool downloading = std::holds_alternative<phase::Connecting>(record.phase) ||
                           std::holds_alternative<phase::Readying>(record.phase) ||
                           std::holds_alternative<phase::Downloading>(record.phase) ||
                           std::holds_alternative<phase::Putting>(record.phase);
  const auto with_name = [&](const char* id) { return message_text_with(id, {{"name", name}}); };
  return std::visit(
      [&]<class P>(const P& purpose) -> std::string {
        if constexpr (std::is_same_v<P, purpose::New>) {
          return record.found ? name : message_text("download-title-new");
        } else if constexpr (std::is_same_v<P, purpose::Resume>) {
          return name;
        } else if constexpr (std::is_same_v<P, purpose::Files>) {
          return downloading ? name : with_name("download-title-files");
        } else {
          // The remaining purpose, languages: while downloading with a locale set, the title names
          // that locale's code; otherwise it shows the general languages title.
          if (downloading && purpose.locale) {
            return message_text_with("download-title-language",
                                     {{"language", std::string(core::locale_code(*purpose.locale))}, {"name", name}});
          }
          return with_name("download-title-languages");
        }
      },
      record.purpose);
}

namespace {

using Buttons = std::vector<DownloadElement>;

// Each argument is wrapped as a DownloadElement and appended in argument order, which is the order
// the footer shows them in.
template <class... E>
Buttons buttons_of(E... each) {
  Buttons all;
  (all.push_back(DownloadElement(std::move(each))), ...);
  return all;
}

DownloadElement hide_button() {
  return button(text(message_text("download-hide")))
      .id(Id("download-hide"))
      .padding(control_padding())
      .style(style::text_button)
      .on_press(DownloadMessage(download_msg::Hide{}));
}

// Stop, Cancel, Close and Not now all go through download_stop_button; only the label id differs.
DownloadElement stop_button(const char* id) { return download_stop_button(message_text(id)); }

// While the game runs, Repair gets no press message and is wrapped in a tooltip asking to close
// the game; otherwise it is a plain button that sends Repair.
DownloadElement repair_button(bool game_running) {
  std::optional<DownloadMessage> press;
  if (!game_running) press = DownloadMessage(download_msg::Repair{});
  DownloadElement repair = button(text(message_text("download-repair")))
                               .id(Id("download-repair"))
                               .padding(control_padding())
                               .style(style::blue_button)
                               .on_press_maybe(std::move(press));
  if (!game_running) return repair;
  return download_tooltip_button(std::move(repair), message_text("download-close-the-game"));
}

DownloadElement busy(const char* id) { return download_busy_row(message_text(id)); }

DownloadElement text_and_bar(const char* id, const ProgressCopy& progress) {
  return column(text(message_text(id)), download_progress_bar(progress.done, progress.total)).spacing(10);
}

// A phase's body and footer buttons, returned together so each phase branch decides both.
struct Content {
  DownloadElement body;
  Buttons buttons;
};

// A stopping record shows only a busy line and no buttons, whatever its phase. listing stays null
// until a torrent is found, and only the Languages body receives it. The static_assert in the last
// branch turns any phase without a branch into a compile error instead of treating it as Failed.
Content phase_content(const ClientDownload& record, bool game_running) {
  if (record.stopping) return {busy("download-stopping"), {}};
  const TorrentListing* listing = record.found ? record.found->listing.get() : nullptr;
  return std::visit(
      [&]<class P>(const P& phase) -> Content {
        if constexpr (std::is_same_v<P, phase::Finding>) {
          return {busy("download-finding"), buttons_of(stop_button("download-stop"))};
        } else if constexpr (std::is_same_v<P, phase::Connecting>) {
          return {busy("download-connecting"), buttons_of(hide_button(), stop_button("download-stop"))};
        } else if constexpr (std::is_same_v<P, phase::GettingExe>) {
          return {column(text(message_text("download-getting-exe-check")), download_progress_view(record, false, 0)).spacing(10),
                  buttons_of(hide_button(), stop_button("download-stop"))};
        } else if constexpr (std::is_same_v<P, phase::ReadingExe>) {
          return {busy("download-reading-exe"), buttons_of(stop_button("download-stop"))};
        } else if constexpr (std::is_same_v<P, phase::Ready>) {
          return {download_offer_view(record, phase),
                  buttons_of(stop_button("download-cancel"), download_offer_button(record, phase))};
        } else if constexpr (std::is_same_v<P, phase::Comparing>) {
          return {text_and_bar("download-comparing", record.progress), buttons_of(hide_button(), stop_button("download-stop"))};
        } else if constexpr (std::is_same_v<P, phase::CheckingMods>) {
          return {text_and_bar("download-checking-mods", record.progress),
                  buttons_of(hide_button(), stop_button("download-stop"))};
        } else if constexpr (std::is_same_v<P, phase::Checked>) {
          return {download_checked_view(record), buttons_of(stop_button("download-close"))};
        } else if constexpr (std::is_same_v<P, phase::Intact>) {
          return {download_intact_view(record, phase), buttons_of(stop_button("download-close"))};
        } else if constexpr (std::is_same_v<P, phase::Damaged>) {
          // A damaged client offers Not now beside Repair, and Repair depends on whether the game
          // is running.
          return {download_damaged_view(record, phase), buttons_of(stop_button("download-not-now"), repair_button(game_running))};
        } else if constexpr (std::is_same_v<P, phase::Languages>) {
          return {download_languages_view(record, listing, phase, game_running), buttons_of(stop_button("download-close"))};
        } else if constexpr (std::is_same_v<P, phase::Readying>) {
          // Readying offers no buttons, so the dialog can neither be hidden nor stopped in this
          // phase.
          return {busy("download-readying"), {}};
        } else if constexpr (std::is_same_v<P, phase::Downloading>) {
          // For Files and Languages purposes, a finished download while the game runs shows a wait
          // text instead of the progress view; other purposes always show progress with the
          // phase's piece count.
          const bool into_client = std::holds_alternative<purpose::Files>(record.purpose) ||
                                   std::holds_alternative<purpose::Languages>(record.purpose);
          DownloadElement body = game_running && record.progress.finished && into_client
                                     ? DownloadElement(text(message_text("download-downloaded-wait")))
                                     : download_progress_view(record, true, phase.pieces);
          return {std::move(body), buttons_of(hide_button(), stop_button("download-stop"))};
        } else if constexpr (std::is_same_v<P, phase::Putting>) {
          // Putting can be hidden but has no stop button.
          return {text_and_bar("download-putting", record.progress), buttons_of(hide_button())};
        } else {
          static_assert(std::is_same_v<P, phase::Failed>);
          return {text(phase.text).style(style::danger_text).wrapping(toolkit::wrap_mode::word_or_glyph),
                  buttons_of(stop_button("download-close"))};
        }
      },
      record.phase);
}

}  // namespace

// A hidden record yields nullopt, so no dialog is drawn. The horizontal_space filler pushes the
// buttons to the footer's right edge.
std::optional<toolkit::Element<DownloadMessage>> download_view(const ClientDownload& record, bool game_running) {
  if (record.hidden) return std::nullopt;
  Content content = phase_content(record, game_running);
  auto buttons = toolkit::Row<DownloadMessage>().spacing(8);
  for (auto& each : content.buttons) buttons.add(std::move(each));
  auto footer = row(horizontal_space(), std::move(buttons)).align(toolkit::Alignment::Center);
  return DownloadElement(container(column(view_title(download_title(record), 20), std::move(content.body), std::move(footer))
                                       .spacing(14))
                             .padding(24)
                             // As wide as the footer's filling space allows, up to 620, without
                             // making the frame around the dialog fill the window.
                             .width(toolkit::Length::shrink())
                             .max_width(620)
                             .style(style::panel));
}

}  // namespace tarnwick
