// The download dialog's progress block: time left with its roundings, the
// pieces had, and which rows show in each state.
#include <gtest/gtest.h>

#include "src/download/lists_view.h"
#include "src/download/progress_view.h"
#include "tests/views/support.h"

using namespace tarnwick;
using namespace views_tests;

namespace {

// Adds nothing to the English fixture, so every test here runs under whatever that fixture sets
// up.
struct DownloadProgressBlock : English {};

// Builds a default ClientDownload with only its progress replaced, so each case differs from the
// others only in the figures it names.
ClientDownload record_with(ProgressCopy progress) {
  ClientDownload record;
  record.progress = progress;
  return record;
}

}  // namespace

// Under an hour, minutes round up: 61 seconds gives 2 minutes and 3599 gives 60. From an hour on,
// the minutes are cut down instead: 3659 is 1 hour 0 minutes 59 seconds and shows as "About 1
// hour", and 7199 shows as 1 hour 59 minutes.
TEST_F(DownloadProgressBlock, TimeLeftRoundings) {
  EXPECT_EQ(time_left_text(std::nullopt), "Unknown");
  for (const auto& [seconds, text] : std::vector<std::pair<std::uint64_t, std::string>>{
           {0, "Less than a minute"},
           {59, "Less than a minute"},
           {60, "About 1 minute"},
           {61, "About 2 minutes"},
           {3599, "About 60 minutes"},
           {3600, "About 1 hour"},
           {3659, "About 1 hour"},
           {3660, "About 1 hour 1 minute"},
           {5400, "About 1 hour 30 minutes"},
           {7199, "About 1 hour 59 minutes"},
           {90000, "About 25 hours"},
       }) {
    // Streaming the seconds names the failing row, since one test covers every rounding.
    EXPECT_EQ(time_left_text(seconds), text) << seconds;
  }
  // Nothing coming in: unknown; done past the total: nothing left.
  EXPECT_EQ(seconds_left(ProgressCopy{.error = {}, .done = 5, .total = 10, .down = 0}), std::nullopt);
  // Done past the total gives 0 rather than a count that wraps below zero.
  EXPECT_EQ(seconds_left(ProgressCopy{.error = {}, .done = 20, .total = 10, .down = 3}), 0u);
}

TEST_F(DownloadProgressBlock, PiecesHad) {
  // The second figure, divided by the piece length and rounded up, is taken off the first: 16385
  // bytes over 16384-byte pieces makes 2 pieces, and 1000 - 2 = 998.
  EXPECT_EQ(pieces_had(1000, 16 * 1024 + 1, 16 * 1024), 998u);
  EXPECT_EQ(pieces_had(1000, 0, 16 * 1024), 1000u);
  // Without a listing the piece length counts as 1.
  EXPECT_EQ(pieces_had(1000, 400, 0), 600u);
  // 4000 taken off 1000 stops at 0 instead of wrapping around.
  EXPECT_EQ(pieces_had(1000, 4000, 0), 0u);
}

TEST_F(DownloadProgressBlock, RowsByState) {
  const auto shows = [](const ClientDownload& record, bool with_pieces, const std::string& text) {
    // Each check renders the whole block afresh at 600 by 400 and looks for the exact text.
    auto sim = simulate(download_progress_view(record, with_pieces, 1000), {600, 400});
    return sim.find_text(text).has_value();
  };
  // Nothing reported yet: only the busy row, whatever else the figures hold.
  const auto waiting = record_with(ProgressCopy{.error = {}, .done = 7, .down = 100, .connected = 3});
  EXPECT_TRUE(shows(waiting, true, "Connecting…"));
  EXPECT_FALSE(shows(waiting, true, "Peers"));
  // Checking what is there: the line and the bar only.
  const auto checking = record_with(ProgressCopy{.error = {}, .done = 1, .total = 3, .checking = true});
  EXPECT_TRUE(shows(checking, true, "Checking what is there already…"));
  EXPECT_TRUE(shows(checking, true, "33%"));
  EXPECT_FALSE(shows(checking, true, "Speed"));
  // Downloading: every row, the pieces only when asked for.
  const auto downloading = record_with(ProgressCopy{.error = {}, .done = 1024, .total = 4096, .down = 0, .connected = 2, .connecting = 1});
  for (const char* text : {"25%", "Peers", "2 connected, 1 connecting", "Pieces", "Speed", "Time left", "Unknown"}) {
    EXPECT_TRUE(shows(downloading, true, text)) << text;
  }
  EXPECT_FALSE(shows(downloading, false, "Pieces"));
  // With pieces off and 0 as the last figure, no text in the block overflows at this size.
  auto sim = simulate(download_progress_view(downloading, false, 0), {600, 400});
  EXPECT_TRUE(sim.overflowing_texts().empty());
  // The stop button is rendered on its own, so the single message can only come from its click.
  const auto sent = simulate(download_stop_button("Stop"), {200, 60}).click("Stop");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<download_msg::Stop>(sent[0]));
}

TEST_F(DownloadProgressBlock, ReportAndUnexpectedLists) {
  // Numbers the lines from 1, so "line n" is the n-th and the last one names the count.
  const auto lines = [](std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 1; i <= n; ++i) out.push_back("line " + std::to_string(i));
    return out;
  };
  const auto shows = [](DownloadElement element, const std::string& text) {
    return simulate(std::move(element), {600, 400}).find_text(text).has_value();
  };
  // Eight lines fit in the report; a ninth replaces itself with "and 1 more".
  EXPECT_TRUE(shows(download_report_lines(lines(8)), "line 8"));
  EXPECT_FALSE(shows(download_report_lines(lines(8)), "and 1 more"));
  EXPECT_TRUE(shows(download_report_lines(lines(9)), "and 1 more"));
  EXPECT_FALSE(shows(download_report_lines(lines(9)), "line 9"));
  // No report gives no view at all, while an empty report gives the all-clear sentence.
  EXPECT_FALSE(download_report_view(std::nullopt));
  EXPECT_TRUE(shows(*download_report_view(std::vector<std::string>{}),
                    "Nothing is wrong with its patches, and every mod is as released."));

  EXPECT_FALSE(download_unexpected_sentence({}));
  EXPECT_EQ(download_unexpected_sentence(lines(2)), "Not from the torrent, and left as they are: line 1, line 2.");
  EXPECT_EQ(download_unexpected_sentence(lines(9)),
            "Not from the torrent, and left as they are: line 1, line 2, line 3, line 4, line 5, line 6, line 7, "
            "line 8, … and 1 more.");
  // The locales go in out of order, so the result shows that sorting took place.
  EXPECT_EQ(sorted_locales({core::Locale::zhTW, core::Locale::enUS, core::Locale::deDE}),
            (std::vector<core::Locale>{core::Locale::deDE, core::Locale::enUS, core::Locale::zhTW}));
}
