// The patch scan banner: shown only for the selected client's slow scan,
// first without and then with the archive being looked at; rendered in
// English, Spanish and Catalan at 1x and 2x.
#include <gtest/gtest.h>

#include "src/patches/view.h"
#include "src/views/styles.h"
#include "toolkit/widgets.h"
#include "tests/views/support.h"

namespace {

namespace tk = toolkit;
using namespace tarnwick;
using namespace tk::widget;
using views_tests::English;

const std::filesystem::path FOLDER = "/games/wotlk";

// Builds a state with one entry keyed by FOLDER. The entry starts as Started. When reported is
// true it is replaced by a Reported progress naming patch-enUS-3.MPQ as 7 of 12, which is exactly
// what the English text checked below quotes.
PatchesState scanning(bool slow, bool reported) {
  PatchesState s;
  ClientPatches& entry = s.entries[FOLDER];
  entry.slow = slow;
  entry.state = scan_state::Started{};
  if (reported) {
    entry.state = scan_state::Reported{
        InspectionProgress{"Data/enUS/patch-enUS-3.MPQ", {3, 0}, core::patches::progress::Looking{}, 7, 12}};
  }
  return s;
}

tk::Element<Message> both_banners() {
  // A clock that always returns a default Instant, so both banners are drawn the same way on every
  // run.
  const auto frozen = [] { return tk::Instant{}; };
  // Both states are slow scans of FOLDER, so these calls are expected to return a banner before it
  // is dereferenced.
  auto started = view_patch_banner(scanning(true, false), FOLDER, frozen);
  auto reported = view_patch_banner(scanning(true, true), FOLDER, frozen);
  return container(column(container(std::move(*started)).padding(14).width(tk::Length::fill()).style(style::floating_panel),
                          container(std::move(*reported)).padding(14).width(tk::Length::fill()).style(style::floating_panel))
                       .spacing(8))
      .padding(16)
      .width(tk::Length::fill())
      .height(tk::Length::fill())
      .style(style::night);
}

using PatchBanner = English;

// Each EXPECT_FALSE removes one condition the banner needs: a slow scan, a selected folder that
// matches, any selected folder at all, and a scan that is not Idle.
TEST_F(PatchBanner, OnlyForTheSelectedClientsSlowScan) {
  EXPECT_FALSE(view_patch_banner(scanning(false, true), FOLDER));
  EXPECT_FALSE(view_patch_banner(scanning(true, true), std::filesystem::path("/games/other")));
  EXPECT_FALSE(view_patch_banner(scanning(true, true), std::nullopt));
  PatchesState idle = scanning(true, true);
  // Only the scan state is changed here, so Idle is the single difference from a case that would
  // otherwise show.
  idle.entries[FOLDER].state = scan_state::Idle{};
  EXPECT_FALSE(view_patch_banner(idle, FOLDER));
  // The same folder spelt with a trailing separator.
  EXPECT_TRUE(view_patch_banner(scanning(true, false), std::filesystem::path("/games/wotlk/")));

  auto started = views_tests::simulate(std::move(*view_patch_banner(scanning(true, false), FOLDER)), {760, 60});
  EXPECT_TRUE(started.find_text("Looking at this client's patches…"));
  auto reported = views_tests::simulate(std::move(*view_patch_banner(scanning(true, true), FOLDER)), {760, 60});
  EXPECT_TRUE(reported.find_text("Looking at this client's patches: Data/enUS/patch-enUS-3.MPQ, 7 of 12…"));
}

// Passes the stacked pair to expect_renders at 760 by 220 under the name "patch-banner", in the
// same 760 width the text checks use.
TEST(Renders, PatchBanner) { views_tests::expect_renders<Message>("patch-banner", both_banners, {760, 220}); }

}  // namespace
