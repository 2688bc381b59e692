// The client download dialog: its title and buttons by purpose and phase, the
// offer's figures, the check results, the languages page and the unfinished
// download banners, and renders of each in three languages.
#include <gtest/gtest.h>

#include "src/download/languages_view.h"
#include "src/download/lists_view.h"
#include "src/download/offer_view.h"
#include "src/download/view.h"
#include "src/views/download_summary.h"
#include "tests/views/support.h"

using namespace tarnwick;
using namespace views_tests;
namespace tk = toolkit;
using core::Locale;

namespace {

// Like ClientsView, this fixture uses the English setup for the dialog texts.
struct DownloadDialog : English {};

// The third field marks padding entries. The two padding files are skipped in offer counts but
// counted in repair sizes, and frFR has padding only. The sizes drive the figures checked below:
// 200,000,000 bytes show as 190.7 MB, and 210,000,000 as 200.3 MB.
std::shared_ptr<const TorrentListing> wrath_listing() {
  auto listing = std::make_shared<TorrentListing>();
  listing->name = "Wrath 3.3.5a";
  listing->info_hash = std::string(40, 'a');
  listing->piece_length = 16 * 1024;
  listing->files = {
      {"Wrath/Wow.exe", 7'700'000, false},
      {"Wrath/Data/common.MPQ", 2'900'000'000, false},
      {"Wrath/Data/enUS/locale-enUS.MPQ", 200'000'000, false},
      {"Wrath/Data/deDE/locale-deDE.MPQ", 210'000'000, false},
      {".pad/1000", 1000, true},
      {"Wrath/Data/frFR/.pad", 5000, true},
      {"Wrath/Data/esES/locale-esES.MPQ", 205'000'000, false},
  };
  return listing;
}

// With `found` false the record has no listing, so titles fall back to the client folder's name,
// "Northrend".
ClientDownload record_of(DownloadPurpose purpose, DownloadPhase phase, bool found = true) {
  ClientDownload record;
  record.purpose = std::move(purpose);
  record.phase = std::move(phase);
  record.client = "/games/Northrend";
  // The listing's top folder "Wrath" under /games gives the target "/games/Wrath".
  if (found) record.found = FoundTorrent{.folder = "/games", .listing = wrath_listing()};
  return record;
}

// The exe is 3.3.5.12340 in enUS, and deDE and enUS are offered. `chosen` holds the languages
// ticked for download, which start out empty.
phase::Ready offer(std::set<Locale> chosen = {}) {
  return phase::Ready{ExeFacts{core::Version{3, 3, 5, 12340}, Locale::enUS}, {Locale::deDE, Locale::enUS}, std::move(chosen)};
}

// download_view gives no element for a hidden record, so callers here pass only visible ones.
tk::Simulator<DownloadMessage> dialog(const ClientDownload& record, bool game_running = false) {
  auto view = download_view(record, game_running);
  EXPECT_TRUE(view);
  return simulate(std::move(*view), {760, 900});
}

// True only for exactly one message, of the given kind.
template <class T>
bool sends(std::vector<DownloadMessage> sent) {
  return sent.size() == 1 && std::holds_alternative<T>(sent[0]);
}

bool disabled(tk::Simulator<DownloadMessage>& sim, const char* id) {
  const auto found = sim.find(id);
  EXPECT_TRUE(found) << id;
  // A missing control fails the test and is not counted as disabled.
  return found && sim.enabled(*found) == false;
}

// Hovers the control and gives the width of what changed below it: the
// tip's bubble, 0 without one.
template <class M>
float tip_width(tk::Simulator<M>& sim, const char* id) {
  const auto found = sim.find(id);
  EXPECT_TRUE(found) << id;
  if (!found) return 0;
  const tk::Rectangle b = found->bounds();
  // The pointer is first moved off the window, so the first frame has no hover or tip.
  sim.move_to({-10, -10});
  const tk::software::Canvas before = sim.render();
  sim.move_to(b.center());
  const auto& after = sim.render();
  // Starting with left at the width and right at −1 means no changed pixel leaves right < left,
  // which returns 0.
  int left = after.width(), right = -1;
  for (int y = static_cast<int>(b.y + b.height) + 1; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y)) left = std::min(left, x), right = std::max(right, x);
    }
  }
  sim.move_to({-10, -10});
  // Both edge columns count, so a change from x = 10 to x = 19 is 10 wide.
  return right < left ? 0.0f : static_cast<float>(right - left + 1);
}

// Every button label any phase can show; each case must show exactly its own subset.
const std::vector<std::string> ALL_BUTTONS = {"Hide", "Stop", "Cancel", "Close", "Not now", "Repair"};

}  // namespace

TEST_F(DownloadDialog, TitlesByPurposeAndPhase) {
  const DownloadPurpose new_ = purpose::New{}, resume = purpose::Resume{}, files = purpose::Files{},
                        language = purpose::Languages{Locale::enUS}, languages = purpose::Languages{};
  struct Case {
    DownloadPurpose purpose;
    DownloadPhase phase;
    bool found;
    std::string title;
  };
  // Before a listing is found, titles use the client's name; afterwards, the listing's. Files
  // titles start "The files of" up to the damage report, then drop it from Readying on. A
  // single-language download reads "enUS for …".
  const Case cases[] = {
      {new_, phase::Finding{}, false, "A client from a torrent"},
      {new_, phase::Connecting{}, true, "Wrath 3.3.5a"},
      {new_, phase::Ready{}, true, "Wrath 3.3.5a"},
      {resume, phase::Finding{}, false, "Northrend"},
      {files, phase::Finding{}, false, "The files of Northrend"},
      {files, phase::Comparing{}, true, "The files of Wrath 3.3.5a"},
      {files, phase::CheckingMods{}, true, "The files of Wrath 3.3.5a"},
      {files, phase::Damaged{}, true, "The files of Wrath 3.3.5a"},
      {files, phase::Readying{}, true, "Wrath 3.3.5a"},
      {files, phase::Downloading{}, true, "Wrath 3.3.5a"},
      {files, phase::Putting{}, true, "Wrath 3.3.5a"},
      {language, phase::Finding{}, false, "The languages of Northrend"},
      {language, phase::Downloading{}, true, "enUS for Wrath 3.3.5a"},
      {languages, phase::Downloading{}, true, "The languages of Wrath 3.3.5a"},
      {language, phase::Languages{}, true, "The languages of Wrath 3.3.5a"},
  };
  for (const auto& c : cases) {
    auto record = record_of(c.purpose, c.phase, c.found);
    EXPECT_EQ(download_title(record), c.title) << c.title;
    record.stopping = true;  // the title follows the phase while stopping too
    EXPECT_EQ(download_title(record), c.title) << c.title;
  }
  ClientDownload bare;
  // A record with neither listing nor client falls back to the generic New title; for Resume it
  // reads "the torrent".
  EXPECT_EQ(download_title(bare), "A client from a torrent");
  bare.purpose = purpose::Resume{};
  EXPECT_EQ(download_title(bare), "the torrent");
}

TEST_F(DownloadDialog, ButtonsByPhaseAndNoneWhileStopping) {
  struct Case {
    DownloadPhase phase;
    std::vector<std::string> buttons;
  };
  phase::Failed failed{"Could not read the torrent: it ends early"};
  // With enUS chosen, the offer totals 7,700,000 + 2,900,000,000 + 200,000,000 = 3,107,700,000
  // bytes, shown as "Download 2.9 GB". Readying shows no buttons, and Putting can only be hidden.
  const Case cases[] = {
      {phase::Finding{}, {"Stop"}},
      {phase::Connecting{}, {"Hide", "Stop"}},
      {phase::GettingExe{}, {"Hide", "Stop"}},
      {phase::ReadingExe{}, {"Stop"}},
      {offer({Locale::enUS}), {"Cancel", "Download 2.9 GB"}},
      {phase::Comparing{}, {"Hide", "Stop"}},
      {phase::CheckingMods{}, {"Hide", "Stop"}},
      {phase::Checked{}, {"Close"}},
      {phase::Intact{}, {"Close"}},
      {phase::Damaged{FileCheck{.missing = {2}}}, {"Not now", "Repair"}},
      {phase::Languages{{Locale::enUS}}, {"Close"}},
      {phase::Readying{}, {}},
      {phase::Downloading{}, {"Hide", "Stop"}},
      {phase::Putting{}, {"Hide"}},
      {failed, {"Close"}},
  };
  // The buttons don't depend on whether the game runs.
  for (bool running : {false, true}) {
    for (const auto& c : cases) {
      const auto record = record_of(purpose::Files{}, c.phase);
      auto sim = dialog(record, running);
      // The phase's variant index names the case in failure messages.
      const std::string name = std::to_string(c.phase.index());
      for (const auto& label : ALL_BUTTONS) {
        const bool wanted = std::ranges::find(c.buttons, label) != c.buttons.end();
        EXPECT_EQ(sim.find_text(label).has_value(), wanted) << name << " " << label;
      }
      for (const auto& label : c.buttons) {
        EXPECT_TRUE(sim.find_text(label)) << name << " " << label;
      }
      // Every button that closes the dialog, whatever its label, sends Stop.
      for (const char* closing : {"Stop", "Cancel", "Close", "Not now"}) {
        if (std::ranges::find(c.buttons, closing) != c.buttons.end()) {
          EXPECT_TRUE(sends<download_msg::Stop>(sim.click(closing))) << name << " " << closing;
        }
      }
      if (std::ranges::find(c.buttons, "Hide") != c.buttons.end()) EXPECT_TRUE(sends<download_msg::Hide>(sim.click("Hide")));

      auto stopping = record;
      stopping.stopping = true;
      // While stopping, "Stopping…" replaces every button.
      auto stopped = dialog(stopping, running);
      EXPECT_TRUE(stopped.find_text("Stopping…")) << name;
      for (const auto& label : ALL_BUTTONS) EXPECT_FALSE(stopped.find_text(label)) << name << " " << label;
    }
  }
  auto hidden = record_of(purpose::Files{}, phase::Connecting{});
  hidden.hidden = true;
  // A hidden record has no dialog at all.
  EXPECT_FALSE(download_view(hidden, false));
  EXPECT_TRUE(dialog(record_of(purpose::Files{}, failed)).find_text(failed.text));
}

TEST_F(DownloadDialog, RepairWaitsForTheGameAndTheDownloadBodyWaitsToPutFiles) {
  const auto damaged = record_of(purpose::Files{}, phase::Damaged{FileCheck{.missing = {2}}});
  auto idle = dialog(damaged, false);
  // With the game closed, Repair sends Repair and has no tip. With it running, Repair is off with
  // a tip over 200 px wide, while Not now still sends Stop.
  EXPECT_TRUE(sends<download_msg::Repair>(idle.click("download-repair")));
  auto running = dialog(damaged, true);
  EXPECT_TRUE(disabled(running, "download-repair"));
  EXPECT_TRUE(running.click("download-repair").empty());
  EXPECT_GT(tip_width(running, "download-repair"), 200);
  EXPECT_EQ(tip_width(idle, "download-repair"), 0);
  EXPECT_TRUE(sends<download_msg::Stop>(running.click("Not now")));

  const std::string wait = "Downloaded. The files go in place once the game is closed.";
  // Only purposes for which is_into_client holds wait for the game to close before placing files.
  // The others show 100% instead.
  for (DownloadPurpose purpose : {DownloadPurpose(purpose::Files{}), DownloadPurpose(purpose::Languages{Locale::deDE}),
                                  DownloadPurpose(purpose::New{}), DownloadPurpose(purpose::Resume{})}) {
    auto record = record_of(purpose, phase::Downloading{1000});
    // A finished transfer, 10 of 10, is what brings up the wait text.
    record.progress = ProgressCopy{.error = {}, .done = 10, .total = 10, .finished = true};
    const bool into_client = is_into_client(purpose);
    auto sim = dialog(record, true);
    EXPECT_EQ(sim.find_text(wait).has_value(), into_client);
    EXPECT_EQ(sim.find_text("100%").has_value(), !into_client);
    EXPECT_TRUE(sim.find_text("Hide") && sim.find_text("Stop"));
    // With the game closed, the wait text never shows.
    EXPECT_FALSE(dialog(record, false).find_text(wait));
  }
}

TEST_F(DownloadDialog, OfferFiguresAndLanguageChoice) {
  // Two languages, none chosen: the files of no language, Download disabled.
  auto record = record_of(purpose::New{}, offer());
  // With no language chosen, the offer counts only Wow.exe and common.MPQ: 2 files, 2,907,700,000
  // bytes, shown as "2.7 GB". Download is off.
  auto sim = dialog(record);
  EXPECT_TRUE(sim.find_text("3.3.5.12340"));
  EXPECT_TRUE(sim.find_text("2 files"));
  EXPECT_TRUE(sim.find_text("2.7 GB"));
  EXPECT_TRUE(sim.find_text("deDE (200.3 MB)"));
  EXPECT_TRUE(sim.find_text("enUS (190.7 MB)"));
  EXPECT_TRUE(sim.find_text("/games/Wrath"));
  EXPECT_TRUE(disabled(sim, "download-button"));
  const auto toggled = sim.click("deDE (200.3 MB)");
  ASSERT_EQ(toggled.size(), 1u);
  const auto& toggle = std::get<download_msg::ToggleLanguage>(toggled[0]);
  EXPECT_TRUE(toggle.on);
  EXPECT_EQ(toggle.locale, Locale::deDE);

  // deDE chosen: its file is added and Download sends StartDownload.
  record.phase = offer({Locale::deDE});
  auto chosen = dialog(record);
  // Adding deDE's 210,000,000 bytes makes 3 files and 3,117,700,000 bytes, shown as "2.9 GB".
  EXPECT_TRUE(chosen.find_text("3 files"));
  EXPECT_TRUE(chosen.find_text("Download 2.9 GB"));
  EXPECT_TRUE(sends<download_msg::StartDownload>(chosen.click("download-button")));
  // Clicking a chosen language asks to untick it.
  EXPECT_FALSE(std::get<download_msg::ToggleLanguage>(chosen.click("deDE (200.3 MB)")[0]).on);

  // Fewer than two languages: no choice, every file but padding counted.
  const std::pair<std::uint64_t, const char*> sizes[] = {{1'048'575, "1024 KB"}, {1'048'576, "1.0 MB"}};
  for (const auto& [bytes, shown] : sizes) {
    auto listing = std::make_shared<TorrentListing>();
    listing->name = "Small";
    // The exe and MPQ add up to exactly `bytes`; the 4000-byte padding is left out of both total
    // and count.
    listing->files = {{"Wow.exe", bytes - 10, false}, {".pad/1", 4000, true}, {"Data/common.MPQ", 10, false}};
    // Only one language is offered, so there is no choice and no Languages row.
    ClientDownload small = record_of(purpose::New{}, phase::Ready{ExeFacts{core::Version{3, 3, 5, 12340}, {}}, {Locale::enUS}, {}});
    small.found->listing = listing;
    const auto selection = offer_selection(small, std::get<phase::Ready>(small.phase));
    EXPECT_EQ(selection.total, bytes);
    EXPECT_EQ(selection.count, 2u);
    EXPECT_TRUE(selection.enabled);
    auto s = dialog(small);
    EXPECT_TRUE(s.find_text(std::string("Download ") + shown)) << shown;
    EXPECT_FALSE(s.find_text("Languages"));
  }
  // Without a listing every offered language reads 0 bytes.
  auto choice = simulate(download_language_choice(std::vector{Locale::deDE, Locale::enUS}, nullptr, {}), {600, 200});
  EXPECT_TRUE(choice.find_text("deDE (0 KB)"));
}

TEST_F(DownloadDialog, CheckResults) {
  const auto shows = [](const ClientDownload& record, const std::string& text) {
    return dialog(record).find_text(text).has_value();
  };
  const std::string deeper =
      "Want a deeper check? Set the torrent this client came from, and the check will also compare every file with "
      "it and repair what's off.";
  // Without a listing the check can only look at patches, so the dialog suggests setting the
  // torrent for a deeper check.
  auto checked = record_of(purpose::Files{}, phase::Checked{}, false);
  // No report at all means the patches couldn't be looked at; an empty report means nothing is
  // wrong; a non-empty one is counted and listed.
  EXPECT_TRUE(shows(checked, "This client's patches couldn't be looked at, so there is nothing to tell yet."));
  EXPECT_TRUE(shows(checked, deeper));
  checked.report = std::vector<std::string>{};
  EXPECT_TRUE(shows(checked, "Nothing is wrong with this client's patches, and every mod is as released."));
  checked.report = std::vector<std::string>{"first thing", "second thing"};
  EXPECT_TRUE(shows(checked, "This client has 2 things to look at:"));
  EXPECT_TRUE(shows(checked, "second thing"));

  // An intact result lists unexpected files, but not spared ones. The patch line needs a report,
  // and only an empty report shows it.
  auto intact = record_of(purpose::Files{}, phase::Intact{FileCheck{.spared = {1}, .unexpected = {"Data/patch-Z.MPQ"}}});
  EXPECT_TRUE(shows(intact, "Every file is as its torrent has it: there is nothing to repair."));
  EXPECT_TRUE(shows(intact, "Not from the torrent, and left as they are: Data/patch-Z.MPQ."));
  EXPECT_FALSE(shows(intact, "1 file that a mod replaced is left alone."));
  EXPECT_FALSE(shows(intact, "Nothing is wrong with its patches, and every mod is as released."));
  intact.report = std::vector<std::string>{};
  EXPECT_TRUE(shows(intact, "Nothing is wrong with its patches, and every mod is as released."));

  // Nine damaged files: eight paths, then one more; the size counts padding too.
  auto listing = std::make_shared<TorrentListing>();
  listing->name = "Wrath";
  // Nine 1 KiB files, with file 4 marked as padding.
  for (int i = 0; i < 9; ++i) listing->files.push_back({fmt::format("Data/file-{}.MPQ", i), 1024, i == 4});
  // Missing and changed together make nine files, and the size counts padding too: 9 × 1024 = 9
  // KB.
  FileCheck nine{.missing = {0, 8}, .different = {1, 2, 3, 4, 5, 6, 7}, .spared = {}, .unexpected = {}};
  auto damaged = record_of(purpose::Files{}, phase::Damaged{nine});
  damaged.found->listing = listing;
  EXPECT_EQ(selected_download_size(nine.missing, nine.different, listing->files), 9u * 1024);
  EXPECT_TRUE(shows(damaged, "9 files are missing or changed: repairing downloads 9 KB."));
  // Paths are listed in index order, at most eight; file 8, the ninth, folds into "and 1 file
  // more".
  EXPECT_TRUE(shows(damaged, "Data/file-0.MPQ (missing)"));
  EXPECT_TRUE(shows(damaged, "Data/file-7.MPQ"));
  EXPECT_FALSE(shows(damaged, "Data/file-8.MPQ (missing)"));
  EXPECT_TRUE(shows(damaged, "and 1 file more"));
  EXPECT_TRUE(shows(damaged, "Your settings, addons and realmlist stay as they are."));
  EXPECT_FALSE(shows(damaged, "1 file that a mod replaced is left alone."));
  // With file 8 no longer missing, eight files are left and all are listed. Two spared indices
  // give the plural spared line.
  auto eight = nine;
  eight.missing = {0};
  eight.spared = {3, 4};
  damaged.phase = phase::Damaged{eight};
  EXPECT_TRUE(shows(damaged, "Data/file-7.MPQ"));
  EXPECT_FALSE(shows(damaged, "and 1 file more"));
  EXPECT_TRUE(shows(damaged, "2 files that mods replaced are left alone."));
  // Without a listing there is nothing to list.
  damaged.found.reset();
  EXPECT_FALSE(shows(damaged, "Your settings, addons and realmlist stay as they are."));

  // Missing and changed indices merge into one sorted list.
  EXPECT_EQ(selected_file_indices({4, 9}, {1, 5}), (std::vector<std::size_t>{1, 4, 5, 9}));
  EXPECT_EQ(selected_download_size({}, {}, listing->files), 0u);
  // An index past the listing's end adds nothing.
  EXPECT_EQ(selected_download_size({99}, {}, listing->files), 0u);
  EXPECT_EQ(format_four_part_version({3, 3, 5, 12340}), "3.3.5.12340");
  EXPECT_EQ(format_four_part_version({1, 0, 0, 7}), "1.0.0.7");
  EXPECT_EQ(spared_files_text(0), "");
  EXPECT_EQ(spared_files_text(3), "; 3 that mods replaced are left alone");
}

TEST_F(DownloadDialog, LanguagesPageButtons) {
  // Installed: enUS and deDE. enUS is the locale played, as "The game plays in it." and the
  // disabled delete-enUS show. No deletion is asked for yet.
  phase::Languages page{{Locale::enUS, Locale::deDE}, false, Locale::enUS, std::nullopt};
  const auto record = record_of(purpose::Languages{}, page);
  const TorrentListing* listing = record.found->listing.get();
  const auto view = [&](const phase::Languages& p, bool game_runs) {
    return simulate(download_languages_view(record, listing, p, game_runs), {620, 500});
  };

  auto idle = view(page, false);
  EXPECT_TRUE(idle.find_text("The game plays in it."));
  // To download: esES, then frFR (padding only, 0 bytes), in locale order.
  const auto es = idle.find_text("esES"), fr = idle.find_text("frFR");
  ASSERT_TRUE(es && fr);
  EXPECT_LT(es->bounds().y, fr->bounds().y);
  EXPECT_TRUE(idle.find_text("0 KB"));
  EXPECT_TRUE(disabled(idle, "delete-enUS"));
  const float played_width = tip_width(idle, "delete-enUS");
  EXPECT_GT(played_width, 200);
  EXPECT_EQ(std::get<download_msg::AskDeleteLanguage>(idle.click("delete-deDE").at(0)).locale, Locale::deDE);
  EXPECT_EQ(std::get<download_msg::DownloadLanguage>(idle.click("download-esES").at(0)).locale, Locale::esES);
  EXPECT_EQ(tip_width(idle, "delete-deDE"), 0);
  EXPECT_EQ(tip_width(idle, "download-esES"), 0);

  // The game runs: every row button disabled with its tip; the panel's Cancel
  // stays, its Delete goes without a tip.
  auto asked = page;
  asked.asked = Locale::deDE;
  auto running = view(asked, true);
  for (const char* id : {"delete-enUS", "delete-deDE", "download-esES", "download-frFR", "delete-language"}) {
    EXPECT_TRUE(disabled(running, id)) << id;
  }
  // The played row keeps its own, longer tip; the others say to close the game.
  EXPECT_EQ(tip_width(running, "delete-enUS"), played_width);
  const float close_width = tip_width(running, "delete-deDE");
  EXPECT_GT(close_width, 60);
  EXPECT_LT(close_width, played_width - 60);
  EXPECT_EQ(tip_width(running, "download-esES"), close_width);
  // The question panel's Delete is off with no tip, while its Cancel still sends KeepLanguage.
  EXPECT_EQ(tip_width(running, "delete-language"), 0);
  EXPECT_TRUE(sends<download_msg::KeepLanguage>(running.click("keep-language")));
  EXPECT_TRUE(running.find_text(
      "Delete deDE from Wrath 3.3.5a? Its folder in Data goes, with its realmlist. Its torrent has it, to download it again."));
  EXPECT_TRUE(sends<download_msg::DeleteLanguage>(view(asked, false).click("delete-language")));

  // A deletion under way: all four kinds disabled.
  auto deleting = asked;
  deleting.deleting = true;
  // While a deletion runs, every control is off, including the panel's Cancel, and none shows a
  // tip.
  auto busy = view(deleting, false);
  for (const char* id : {"delete-enUS", "delete-deDE", "download-esES", "keep-language", "delete-language"}) {
    EXPECT_TRUE(disabled(busy, id)) << id;
  }
  EXPECT_EQ(tip_width(busy, "delete-deDE"), 0);

  // Without a torrent, or with every language installed.
  auto bare = simulate(download_languages_view(record, nullptr, asked, false), {620, 500});
  EXPECT_TRUE(bare.find_text("Set the client's torrent to download other languages."));
  EXPECT_TRUE(bare.find_text(
      "Delete deDE from Wrath 3.3.5a? Its folder in Data goes, with its realmlist. Without the client's torrent, it "
      "can't be downloaded again."));
  auto all = page;
  // With all four listed locales installed, nothing is left to download.
  all.locales = {Locale::enUS, Locale::deDE, Locale::esES, Locale::frFR};
  EXPECT_TRUE(view(all, false).find_text("Its torrent has no other language."));
}

TEST_F(DownloadDialog, UnfinishedDownloadBanners) {
  const std::vector<ClientTorrent> downloads = {{.name = "Wrath", .info_hash = std::string(40, 'a')},
                                                {.name = "Cata", .info_hash = std::string(40, 'b')}};
  const auto banners = [&](const std::optional<ClientDownload>& record, const std::optional<std::string>& question) {
    auto column = tk::Column<Message>().spacing(14);
    // view_unfinished_download gives one banner per unfinished download, and none for an empty
    // list.
    for (auto& banner : view_unfinished_download(downloads, record, question)) column.add(std::move(banner));
    return simulate(tk::Element<Message>(std::move(column)), {760, 200});
  };
  EXPECT_TRUE(view_unfinished_download({}, std::nullopt, std::nullopt).empty());

  auto idle = banners(std::nullopt, std::nullopt);
  EXPECT_EQ(view_unfinished_download(downloads, std::nullopt, std::nullopt).size(), 2u);
  EXPECT_TRUE(idle.find_text("Cata is not fully downloaded yet."));
  // Banner controls are identified by their prefix plus the download's info hash.
  const auto resume = idle.click("resume-" + downloads[1].info_hash);
  ASSERT_EQ(resume.size(), 1u);
  EXPECT_EQ(std::get<download_msg::ResumeDownload>(std::get<msg::Download>(resume[0]).message).info_hash,
            downloads[1].info_hash);

  // The running one has no banner; Resume download waits while a record is busy.
  ClientDownload running = record_of(purpose::Resume{}, phase::Downloading{});
  // The record runs Wrath's torrent, so Wrath gets no banner. Cata's Resume is off until the
  // record reaches Failed, Checked or Intact.
  running.torrent = downloads[0];
  auto busy = banners(running, std::nullopt);
  EXPECT_EQ(view_unfinished_download(downloads, running, std::nullopt).size(), 1u);
  EXPECT_FALSE(busy.find_text("Wrath is not fully downloaded yet."));
  EXPECT_EQ(busy.enabled(*busy.find("resume-" + downloads[1].info_hash)), false);
  for (DownloadPhase done : {DownloadPhase(phase::Failed{}), DownloadPhase(phase::Checked{}), DownloadPhase(phase::Intact{})}) {
    running.phase = done;
    auto after = banners(running, std::nullopt);
    EXPECT_EQ(after.enabled(*after.find("resume-" + downloads[1].info_hash)), true);
  }

  // The question on one banner only.
  auto asking = banners(std::nullopt, downloads[1].info_hash);
  EXPECT_TRUE(asking.find_text("Delete what was downloaded of Cata? It can't be resumed then."));
  EXPECT_TRUE(asking.find_text("Wrath is not fully downloaded yet."));
  EXPECT_TRUE(asking.find("discard-" + downloads[0].info_hash));
  EXPECT_FALSE(asking.find("discard-" + downloads[1].info_hash));
  const auto keep = asking.click("keep-" + downloads[1].info_hash);
  ASSERT_EQ(keep.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<download_msg::KeepDownload>(std::get<msg::Download>(keep[0]).message));
  const auto del = asking.click("delete-" + downloads[1].info_hash);
  ASSERT_EQ(del.size(), 1u);
  EXPECT_EQ(std::get<download_msg::DeleteDownload>(std::get<msg::Download>(del[0]).message).info_hash,
            downloads[1].info_hash);
}

namespace {

// Each helper takes the record by value and returns a changed copy, so one base record can feed
// several cases.
ClientDownload with_progress(ClientDownload record, ProgressCopy progress) {
  record.progress = progress;
  return record;
}

ClientDownload stopping(ClientDownload record) {
  record.stopping = true;
  return record;
}

ClientDownload with_report(ClientDownload record, std::vector<std::string> report) {
  record.report = std::move(report);
  return record;
}

std::vector<std::string> report_lines() {
  return {"Patch-A.MPQ and patch-a.mpq differ only in case. Windows would allow only one of them, and the game may load "
          "either: rename one, or remove it.",
          "“HD Textures”'s Data/patch-T.MPQ is missing: Repair, under Mods, puts it back.",
          "Patch-Z.MPQ couldn't be read, so what it changes is unknown."};
}

// The dialogs of `records` one under another on the window's ground.
tk::Element<DownloadMessage> dialogs(const std::vector<std::pair<ClientDownload, bool>>& records) {
  auto column = tk::Column<DownloadMessage>().spacing(16);
  for (const auto& [record, running] : records) column.add(*download_view(record, running));
  return tk::widget::container(std::move(column)).padding(12).width(tk::Length::fill()).height(tk::Length::fill()).style(style::night);
}

void expect_dialogs(const std::string& name, std::function<std::vector<std::pair<ClientDownload, bool>>()> records,
                    tk::Size size) {
  expect_renders<DownloadMessage>(name, [records] { return dialogs(records()); }, size);
}

// The spared indices 5 and 4 are out of order, and the unexpected files sit beside the damaged
// ones.
FileCheck some_damaged() {
  return FileCheck{.missing = {2, 6}, .different = {0, 1, 3}, .spared = {5, 4}, .unexpected = {"Data/patch-Z.MPQ", "Wow.exe.bak"}};
}

}  // namespace

TEST(Renders, DownloadDialogPhases) {
  // Byte counts for fetching the exe, with a download rate, an upload rate and peer counts.
  const ProgressCopy fetching{.error = {}, .done = 3'100'000, .total = 7'700'000, .down = 1'250'000, .up = 64'000,
                              .connected = 3, .connecting = 2};
  const ProgressCopy downloading{.error = {}, .done = 1'300'000'000, .total = 3'117'700'000, .down = 6'400'000,
                                 .up = 410'000, .connected = 12, .connecting = 4};
  const ProgressCopy half{.error = {}, .done = 5, .total = 9};
  expect_dialogs("download-busy", [] {
    return std::vector<std::pair<ClientDownload, bool>>{
        {record_of(purpose::New{}, phase::Finding{}, false), false},
        {record_of(purpose::New{}, phase::Connecting{}), false},
        {record_of(purpose::New{}, phase::ReadingExe{}), false},
        {record_of(purpose::Files{}, phase::Readying{}), false},
        {stopping(record_of(purpose::Resume{}, phase::Downloading{})), false}};
  }, {700, 900});
  expect_dialogs("download-progress", [=] {
    return std::vector<std::pair<ClientDownload, bool>>{
        {with_progress(record_of(purpose::New{}, phase::GettingExe{}), fetching), false},
        {with_progress(record_of(purpose::Languages{Locale::deDE}, phase::Downloading{190'000}), downloading), false},
        {with_progress(record_of(purpose::Files{}, phase::Downloading{}), ProgressCopy{.error = {}, .done = 9, .total = 9, .finished = true}), true}};
  }, {700, 840});
  expect_dialogs("download-checking", [=] {
    return std::vector<std::pair<ClientDownload, bool>>{
        {with_progress(record_of(purpose::Files{}, phase::Comparing{}), half), false},
        {with_progress(record_of(purpose::Files{}, phase::CheckingMods{}), half), false},
        {with_progress(record_of(purpose::Files{}, phase::Putting{}), half), false},
        {record_of(purpose::New{}, phase::Failed{"Could not read the torrent at https://example.org/wrath.torrent: the "
                                                 "server answered 404 Not Found"}),
         false}};
  }, {700, 860});
  expect_dialogs("download-offer", [] {
    return std::vector<std::pair<ClientDownload, bool>>{{record_of(purpose::New{}, offer({Locale::enUS})), false},
                                                        {record_of(purpose::New{}, offer()), false}};
  }, {700, 800});
  expect_dialogs("download-checked", [] {
    return std::vector<std::pair<ClientDownload, bool>>{
        {with_report(record_of(purpose::Files{}, phase::Checked{}, false), report_lines()), false},
        {with_report(record_of(purpose::Files{}, phase::Intact{FileCheck{.unexpected = {"Data/patch-Z.MPQ", "WTF/Config.wtf.old"}}}),
                     {}),
         false}};
  }, {700, 760});
  expect_dialogs("download-damaged", [] {
    return std::vector<std::pair<ClientDownload, bool>>{
        {with_report(record_of(purpose::Files{}, phase::Damaged{some_damaged()}), report_lines()), true}};
  }, {700, 640});
  expect_dialogs("download-languages", [] {
    phase::Languages page{{Locale::enUS, Locale::deDE}, false, Locale::enUS, Locale::deDE};
    return std::vector<std::pair<ClientDownload, bool>>{{record_of(purpose::Languages{}, page), false}};
  }, {700, 520});
}

TEST(Renders, UnfinishedDownloadBanners) {
  // Three unfinished downloads. The running, hidden Cata appears as a summary, and a deletion
  // question is on Northrend.
  expect_renders<Message>("download-banners", []() -> tk::Element<Message> {
    const std::vector<ClientTorrent> downloads = {{.name = "Wrath of the Lich King 3.3.5a (enUS)", .info_hash = std::string(40, 'a')},
                                                  {.name = "Northrend", .info_hash = std::string(40, 'b')},
                                                  {.name = "Cata", .info_hash = std::string(40, 'c')}};
    ClientDownload running = record_of(purpose::Resume{}, phase::Downloading{});
    running.torrent = downloads[2];
    running.hidden = true;
    running.progress = ProgressCopy{.error = {}, .done = 1, .total = 3, .down = 2'000'000};
    return tk::Element<Message>(tk::widget::container(*view_download_summary(running, downloads, downloads[1].info_hash))
                                    .padding(12)
                                    .width(tk::Length::fill())
                                    .height(tk::Length::fill())
                                    .style(style::night));
  }, {760, 240});
}
