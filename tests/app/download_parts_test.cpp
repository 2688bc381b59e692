// The client download's small parts: folder names, the folder test, the
// log form of a source, kept-copy paths, the staging folder's tidy-up, the
// check report's lines, and the handler's job-id and stop rules.
#include <gtest/gtest.h>

#include <fstream>

#include "src/app/jobs.h"
#include "src/download/files.h"
#include "src/download/handler.h"
#include "src/download/kept.h"
#include "src/download/report.h"
#include "src/download/setup.h"
#include "src/download/source_text.h"
#include "src/download/tidy.h"
#include "tests/app/app_harness.h"

using namespace app_tests;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(DownloadParts, TorrentFolderNames) {
  const std::string hash(40, 'a');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"WoW 3.3.5a: enUS?", "WoW 3.3.5a_ enUS_"},
      {" . . ", hash},
      {"Client. ", "Client"},
      {" Client", "Client"},
      {"Client\t", "Client_"},
      {"\xC2\xA0" "Client\xC2\xA0", "Client"},
      {"a<b>c\"d/e\\f|g*h", "a_b_c_d_e_f_g_h"},
      {"CON", "CON"},
      {"Cliént", "Cliént"},
      {"a\xC2/b", "a\xC2_b"},  // no ASCII byte hides in a broken sequence
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(torrent_folder_name(name, hash), expected) << name;
  // Past 255 bytes the name is cut between characters.
  std::string long_name = "x";
  for (int i = 0; i < 200; ++i) long_name += "é";
  const std::string cut = torrent_folder_name(long_name, hash);
  EXPECT_EQ(cut.size(), 255u);
  EXPECT_EQ(cut, long_name.substr(0, 255));
}

TEST(DownloadParts, AFolderIsFreeWhenMissingEmptyOrHoldingOnlyTheStagingFolder) {
  tests::TempDir dir;
  EXPECT_EQ(folder_is_taken(dir.path / "missing"), false);
  EXPECT_EQ(folder_is_taken(dir.path), false);
  fs::create_directories(dir.path / ".download");
  EXPECT_EQ(folder_is_taken(dir.path), false);
  fs::create_directories(dir.path / "sub" / ".Download");
  EXPECT_EQ(folder_is_taken(dir.path / "sub"), true);
  std::ofstream(dir.path / "file") << "x";
  EXPECT_EQ(folder_is_taken(dir.path), true);
  const auto not_a_folder = folder_is_taken(dir.path / "file");
  ASSERT_FALSE(not_a_folder);
  EXPECT_EQ(not_a_folder.error(), (dir.path / "file").string() + ": Not a directory");
}

TEST(DownloadParts, LoggedSourcesCarryNoSecrets) {
  EXPECT_EQ(loggable_source("https://user:pass@tracker.example/get/c.torrent?passkey=abc#x"),
            "https://tracker.example/get/c.torrent");
  EXPECT_EQ(loggable_source("magnet:?xt=urn:btih:abc&dn=Client&tr=http%3A%2F%2Ft%2Fannounce%3Fpasskey%3Ds&tr=udp"),
            "magnet:?xt=urn:btih:abc&dn=Client");
  EXPECT_EQ(loggable_source("/home/me/c.torrent"), "/home/me/c.torrent");
}

TEST(DownloadParts, KeptCopiesAreNamedOnlyByRealInfoHashesAndWrittenWhole) {
  tests::TempDir dir;
  const std::string hash = "0123456789abcdef0123456789abcdef01234567";
  EXPECT_EQ(kept_copy_path(dir.path, hash), dir.path / (hash + ".torrent"));
  for (const std::string bad : {"../../../etc/passwd", "0123456789ABCDEF0123456789ABCDEF01234567", "abc", ""}) {
    EXPECT_FALSE(kept_copy_path(dir.path, bad)) << bad;
    EXPECT_FALSE(staging_folder_of(dir.path, bad)) << bad;
  }
  const fs::path path = dir.path / "new" / "folder" / (hash + ".torrent");
  ASSERT_TRUE(write_kept_torrent(path, std::make_shared<std::vector<std::uint8_t>>(3, 'x')));
  EXPECT_EQ(fs::file_size(path), 3u);
  EXPECT_FALSE(fs::exists(path.string() + ".partial"));
}

TEST(DownloadParts, RemovingAStagingFolderKeepsOtherDownloadsAndTheUsersFiles) {
  tests::TempDir dir;
  const fs::path client = dir.path / "New";
  const fs::path mine = client / ".download" / std::string(40, 'a');
  const fs::path other = client / ".download" / std::string(40, 'b');
  fs::create_directories(mine / "Data");
  fs::create_directories(other);
  std::ofstream(mine / "Data" / "x") << "x";
  ASSERT_TRUE(remove_staging_folder(mine, true));
  EXPECT_TRUE(fs::exists(other));  // another download's files stay
  ASSERT_TRUE(remove_staging_folder(other, true));
  EXPECT_FALSE(fs::exists(client));  // the empty client folder it made goes
  fs::create_directories(client / ".download" / std::string(40, 'c'));
  std::ofstream(client / "mine.txt") << "x";
  ASSERT_TRUE(remove_staging_folder(client / ".download" / std::string(40, 'c'), true));
  EXPECT_TRUE(fs::exists(client / "mine.txt"));
  EXPECT_FALSE(fs::exists(client / ".download"));
  EXPECT_TRUE(remove_staging_folder(client / ".download" / std::string(40, 'd'), false));  // already gone
}

TEST(DownloadParts, CheckReportOrderAndCounts) {
  using report::SetAside;
  using tarnwick::core::mpq::FileKind;
  std::map<fs::path, std::uint64_t, FolderLess> counts;
  const fs::path client = "/games/Client";
  std::vector<tarnwick::core::mods::Mod> mods(1);
  mods[0].id = "tool";
  mods[0].name = "Tool";
  ModStatuses statuses;
  statuses["tool"].problems = {tarnwick::core::mods::problem::Missing{{"a"}},
                               tarnwick::core::mods::problem::Changed{{"a", "b", "c", "d"}}};
  statuses["gone"].problems = {tarnwick::core::mods::problem::Missing{{"z"}}};
  const auto mod_lines = mod_problem_lines(client, mods, statuses);
  EXPECT_EQ(mod_lines, (std::vector<std::string>{
                           "“Tool”'s a is missing: Repair, under Mods, puts it back.",
                           "“Tool”'s a, b, c and 1 more are not as released: Repair, under Mods, puts them back.",
                       }));

  report::PatchFindings findings;
  findings.twins = {{"patch-x.MPQ", "Patch-X.mpq"}};
  findings.unmet = {{"patch-a.mpq", "Patch-4.MPQ.backup", SetAside::BackedUp, FileKind::textures},
                    {"Patch-B.mpq", "patch-z.mpq", SetAside::NeverLooked, FileKind::models},
                    {"patch-a.mpq", "Patch-4.MPQ.backup", SetAside::SwitchedOff, FileKind::tables},
                    {"patch-a.mpq", "patch-y.mpq.off", SetAside::SwitchedOff, FileKind::sounds}};
  findings.unreadable = {{"patch-q.MPQ", "bad header"}};
  const auto lines = check_report(counts, mods, client, &findings, mod_lines);
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::string>{
                        "patch-x.MPQ and Patch-X.mpq differ only in case. Windows would allow only one of them, and "
                        "the game may load either: rename one, or remove it.",
                        "Your custom Patch-B.mpq's models need patch-z.mpq, which isn't loaded: the game never looks "
                        "at a name like that.",
                        "Your custom patch-a.mpq's tables and textures need Patch-4.MPQ, which isn't loaded: it is "
                        "backed up as Patch-4.MPQ.backup.",
                        "Your custom patch-a.mpq's sounds need patch-y.mpq, which isn't loaded: it is switched off as "
                        "patch-y.mpq.off.",
                        "patch-q.MPQ couldn't be read, so what it changes is unknown.",
                        mod_lines[0],
                        mod_lines[1],
                    }));
  EXPECT_EQ(counts.at(client), 7u);
  // Nothing to report counts 0; no patch scan gives no report and forgets the count.
  EXPECT_EQ(check_report(counts, {}, client, std::make_shared<report::PatchFindings>().get(), {}),
            std::vector<std::string>{});
  EXPECT_EQ(counts.at(client), 0u);
  EXPECT_FALSE(check_report(counts, mods, client, nullptr, mod_lines));
  EXPECT_FALSE(counts.contains(client));
}

TEST(DownloadParts, StaleResultsAreDroppedAndStoppedRecordsEndAtTheirNextResult) {
  Harness h;
  h.app.download.job_serial = 4;
  ClientDownload record;
  record.job = 5;
  record.purpose = purpose::New{};
  record.phase = phase::ReadingExe{};
  h.app.download.download = record;
  // Another job's result changes nothing.
  h.send(msg::Download{download_msg::ExeRead{4, std::unexpected("late")}});
  ASSERT_TRUE(h.app.download.download);
  EXPECT_TRUE(std::holds_alternative<phase::ReadingExe>(h.app.download.download->phase));
  // A stop while Wow.exe is read waits for the read; the read then ends the record.
  h.send(msg::Download{download_msg::Stop{}});
  ASSERT_TRUE(h.app.download.download);
  EXPECT_TRUE(h.app.download.download->stopping);
  h.send(msg::Download{download_msg::ExeRead{5, std::unexpected("whatever")}});
  EXPECT_FALSE(h.app.download.download);

  // A failure keeps the record in Failed; a new job may then replace it.
  record.phase = phase::Connecting{};
  record.stopping = false;
  h.app.download.download = record;
  h.send(msg::Download{download_msg::EngineStarted{5, std::unexpected("Could not begin downloading: no")}});
  ASSERT_TRUE(h.app.download.download);
  EXPECT_EQ(std::get<phase::Failed>(h.app.download.download->phase).text, "Could not begin downloading: no");
  EXPECT_TRUE(may_start_download_job(h.app.download));
  // A Resume of a download the settings no longer hold moves the serial on and builds nothing.
  h.run(lift<msg::Download, Message>(
      start_download_job(h.app.download, download_job::Resume{"x"}, h.app.config, h.app.web_client)));
  EXPECT_EQ(h.app.download.job_serial, 5u);
  EXPECT_TRUE(std::holds_alternative<phase::Failed>(h.app.download.download->phase));
}

TEST(DownloadParts, ACheckWithoutTorrentOrModsEndsAtOnceAndADiscardKeepsASharedKeptCopy) {
  Harness h;
  const fs::path client = h.dir.path / "Client";
  h.app.download.client_checks[client] = client_check::Intact{1};
  h.run(lift<msg::Download, Message>(
      start_download_job(h.app.download, download_job::Check{client, {}}, h.app.config, h.app.web_client)));
  ASSERT_TRUE(h.app.download.download);
  EXPECT_TRUE(std::holds_alternative<phase::Checked>(h.app.download.download->phase));
  EXPECT_FALSE(h.app.download.download->report);  // the patches were never looked at
  EXPECT_FALSE(h.app.download.client_checks.contains(client));

  const std::string hash(40, 'e');
  h.app.download.kept_folder = h.dir.path / "kept";
  fs::create_directories(h.app.download.kept_folder);
  std::ofstream(h.app.download.kept_folder / (hash + ".torrent")) << "d4:infoe";
  const fs::path folder = h.dir.path / "New";
  fs::create_directories(folder / ".download" / hash);
  h.app.config.downloads.push_back(ClientTorrent{"New", hash, "magnet:?xt=urn:btih:" + hash, folder, {}, true});
  h.app.config.torrents[client] = ClientTorrent{"Old", hash, "x", h.dir.path, {}, false};
  h.send(msg::Download{download_msg::DiscardDownload{hash}});
  EXPECT_EQ(h.app.download.discard_question, hash);
  h.send(msg::Download{download_msg::DeleteDownload{hash}});
  EXPECT_FALSE(h.app.download.discard_question);
  EXPECT_TRUE(h.app.config.downloads.empty());
  // The files go on the blocking pool: wait for them, not for a quiet spell.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do h.settle();
  while (fs::exists(folder) && std::chrono::steady_clock::now() < deadline);
  EXPECT_FALSE(fs::exists(folder));  // made by the download, and empty now
  EXPECT_TRUE(fs::exists(h.app.download.kept_folder / (hash + ".torrent")));
}
