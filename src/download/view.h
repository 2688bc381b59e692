#pragma once
// The client download's views: the banner line that its summary and the
// unfinished downloads share, the spared-files suffix, the unfinished
// download banners, the small figures of a repair and the download dialog.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/client_version.h"
#include "src/app/message.h"
#include "src/config.h"
#include "src/download/record.h"
#include "src/views/styles.h"
#include "toolkit/widgets.h"

namespace tarnwick {

// "; 2 that mods replaced are left alone", or empty for 0.
std::string spared_files_text(std::uint64_t spared);

// The missing and the different files in one list, ascending.
std::vector<std::size_t> selected_file_indices(const std::vector<std::size_t>& missing,
                                               const std::vector<std::size_t>& different);
// The bytes those files take in the listing; an index past it adds nothing.
std::uint64_t selected_download_size(const std::vector<std::size_t>& missing, const std::vector<std::size_t>& different,
                                     const std::vector<core::ListingFile>& files);

// 3.3.5.12340: the four parts in decimal, never padded.
inline std::string format_four_part_version(const core::Version& version) { return core::version_text(version); }

// A badge line in one colour: the text filling the free width, then the buttons.
template <class M, class B>
toolkit::Element<M> view_banner(std::string text, std::uint8_t colour, B buttons) {
  using namespace toolkit::widget;
  return container(row(toolkit::widget::text(std::move(text)).width(toolkit::Length::fill()),
                       toolkit::Element<M>(std::move(buttons).spacing(8)))
                       .spacing(8)
                       .align(toolkit::Alignment::Center))
      .padding(toolkit::Padding(6, 12))
      .width(toolkit::Length::fill())
      .style(style::badge(colour));
}

// One banner per unfinished download but the one running, in list order:
// Discard and Resume download, or the question before discarding.
std::vector<toolkit::Element<Message>> view_unfinished_download(const std::vector<ClientTorrent>& downloads,
                                                                const std::optional<ClientDownload>& record,
                                                                const std::optional<std::string>& discard_question);

// The dialog's title: the job and its name, by purpose and phase.
std::string download_title(const ClientDownload& record);

// The download dialog for the record's phase; none while it is hidden.
std::optional<toolkit::Element<DownloadMessage>> download_view(const ClientDownload& record, bool game_running);

}  // namespace tarnwick
