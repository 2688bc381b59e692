#pragma once
// The client download's views: the banner line that its summary and the
// unfinished downloads share, the spared-files suffix, the unfinished
// download banners and the download dialog.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/app/message.h"
#include "src/config.h"
#include "src/download/record.h"
#include "src/views/styles.h"
#include "toolkit/widgets.h"

namespace tarnwick {

// "; 2 that mods replaced are left alone", or empty for 0.
std::string spared_files_text(std::uint64_t spared);

// A badge line in one colour: the text filling the free width, then the buttons.
template <class M, class B>
toolkit::Element<M> view_banner(std::string text, std::uint8_t colour, B buttons) {
  using namespace toolkit::widget;
  return container(row(toolkit::widget::text(std::move(text)).width(toolkit::Length::fill()),
                       toolkit::Element<M>(std::move(buttons)))
                       .spacing(8)
                       .align(toolkit::Alignment::Center))
      .padding(toolkit::Padding(6, 12))
      .width(toolkit::Length::fill())
      .style(style::badge(colour));
}

// One banner per unfinished download it offers to resume or discard.
std::vector<toolkit::Element<Message>> view_unfinished_download(const std::vector<ClientTorrent>& downloads,
                                                                const std::optional<ClientDownload>& record);

// The download dialog for the record's phase, or none.
std::optional<toolkit::Element<DownloadMessage>> download_view(const ClientDownload& record, bool game_running);

}  // namespace tarnwick
