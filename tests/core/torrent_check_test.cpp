#include "core/torrent/check.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/clients/facts.h"
#include "core/clients/marker.h"
#include "core/mpq/archive.h"
#include "core/torrent/held.h"
#include "core/torrent/layout.h"
#include "tests/core/torrent_fixture.h"

namespace tarnwick::core {
namespace {

using testing::ClientTree;
namespace fs = std::filesystem;

// A fixture client at the top of its torrent (it downloads into the client folder).
struct Fixture {
  ClientTree tree;
  fs::path client;
  TorrentListing listing;

  explicit Fixture(const testing::FixtureClientOptions& options = {}, const testing::TorrentOptions& torrent = {}) {
    client = tree / "Client";
    testing::make_fixture_client(client, options);
    auto read = read_torrent_listing(testing::make_torrent(client, torrent));
    EXPECT_TRUE(read.has_value());
    listing = std::move(*read);
  }
  std::size_t index(std::string_view path) const {
    for (std::size_t i = 0; i < listing.files.size(); ++i) {
      if (listing.files[i].path == path) return i;
    }
    ADD_FAILURE() << "no file " << path;
    return SIZE_MAX;
  }
  std::uint64_t offset(std::size_t index) const {
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < index; ++i) at += listing.files[i].length;
    return at;
  }
  // The files other than `index` that share a piece with it.
  std::set<std::size_t> neighbours(std::size_t index) const {
    const std::uint64_t first = offset(index) / listing.piece_length;
    const std::uint64_t last = (offset(index) + listing.files[index].length - 1) / listing.piece_length;
    std::set<std::size_t> out;
    for (std::size_t i = 0; i < listing.files.size(); ++i) {
      if (i == index || listing.files[i].length == 0) continue;
      const std::uint64_t a = offset(i) / listing.piece_length;
      const std::uint64_t b = (offset(i) + listing.files[i].length - 1) / listing.piece_length;
      if (a <= last && b >= first) out.insert(i);
    }
    return out;
  }
  Verified stamps() const { return read_client_marker(client).verified.value_or(Verified{}); }
};

struct Run {
  Result<std::optional<FileCheck>> result;
  std::uint64_t progress = 0;
};

Run check(const fs::path& base, const TorrentListing& listing, const ModFiles& mods = {}, unsigned threads = 0,
          bool stop = false) {
  auto progress = std::make_shared<std::atomic<std::uint64_t>>(0);
  auto stopped = std::make_shared<std::atomic<bool>>(stop);
  auto result = check_client_files(base, listing, mods, progress, stopped, CheckOptions{threads});
  return {std::move(result), progress->load()};
}

FileCheck checked(const fs::path& base, const TorrentListing& listing, const ModFiles& mods = {}, unsigned threads = 0) {
  auto run = check(base, listing, mods, threads);
  EXPECT_TRUE(run.result.has_value()) << core_error_display(run.result.error());
  EXPECT_TRUE(run.result.has_value() && run.result->has_value());
  return run.result && *run.result ? **run.result : FileCheck{};
}

void flip_byte(const fs::path& file, std::uint64_t at) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(static_cast<std::streamoff>(at));
  char c = 0;
  f.get(c);
  f.seekp(static_cast<std::streamoff>(at));
  f.put(static_cast<char>(c ^ 0x01));
}

// Bytes this process has read through read(2) and its kin so far.
std::uint64_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

TEST(ClientCheck, AnIntactClientChecksCleanAndIsStamped) {
  Fixture f;
  // The fixture's archives are real ones.
  auto archive = mpq::open_mpq(f.client / "Data/common.MPQ");
  ASSERT_TRUE(archive.has_value()) << core_error_display(archive.error());
  EXPECT_TRUE(mpq::find_mpq_entry(*archive, "DBFilesClient\\Spell.dbc").has_value());
  const auto result = checked(f.client, f.listing);
  EXPECT_EQ(result, FileCheck{});
  const auto stamps = f.stamps();
  EXPECT_EQ(stamps.info_hash, f.listing.info_hash);
  // Every file but the player's own.
  std::set<std::string> expected;
  for (const auto& file : f.listing.files) {
    if (file.path != "WTF/Config.wtf" && file.path != "Data/enUS/realmlist.wtf") expected.insert(file.path);
  }
  std::set<std::string> stamped;
  for (const auto& [path, stamp] : stamps.files) stamped.insert(path);
  EXPECT_EQ(stamped, expected);
  EXPECT_EQ(stamps.files.at("Scan.dll"), stamp_of_file(f.client / "Scan.dll"));
  EXPECT_EQ(stamps.files.at("Scan.dll"), current_stamp(f.client / "Scan.dll", 9000));
  EXPECT_EQ(current_stamp(f.client / "Scan.dll", 9001), std::nullopt);
  EXPECT_EQ(current_stamp(f.client / "Data", 0), std::nullopt);
}

TEST(ClientCheck, PaddingFilesStandForZeros) {
  Fixture f({}, {.hybrid = true});
  ASSERT_TRUE(std::any_of(f.listing.files.begin(), f.listing.files.end(), [](const auto& file) { return file.padding; }));
  EXPECT_EQ(checked(f.client, f.listing), FileCheck{});
  EXPECT_FALSE(fs::exists(f.client / ".pad"));
  // With every file on a piece of its own, a damaged archive is judged alone.
  flip_byte(f.client / "Data/patch.MPQ", 5);
  EXPECT_EQ(checked(f.client, f.listing).different, std::vector<std::size_t>{f.index("Data/patch.MPQ")});
}

TEST(ClientCheck, AFlippedByteMarksTheOneFileHoldingItsPiece) {
  Fixture f;
  const std::size_t common = f.index("Data/common.MPQ");
  // A byte in the third piece, which lies wholly inside the archive.
  const std::uint64_t at = 2 * f.listing.piece_length + 100;
  ASSERT_GE(f.offset(common) + f.listing.files[common].length, 4 * f.listing.piece_length);
  flip_byte(f.client / "Data/common.MPQ", at - f.offset(common));
  for (unsigned threads : {1u, 3u, 8u}) {
    fs::remove(f.client / ".tarnwick.toml");
    const auto result = checked(f.client, f.listing, {}, threads);
    EXPECT_EQ(result.different, std::vector<std::size_t>{common}) << threads << " threads";
    EXPECT_TRUE(result.missing.empty());
    EXPECT_FALSE(f.stamps().files.contains("Data/common.MPQ"));
    EXPECT_TRUE(f.stamps().files.contains("Data/patch.MPQ"));
  }
}

TEST(ClientCheck, AMissingFileLeavesItsNeighboursUnjudgedAndUnstamped) {
  Fixture f;
  const std::size_t scan = f.index("Scan.dll");
  const auto neighbours = f.neighbours(scan);
  ASSERT_FALSE(neighbours.empty());
  fs::remove(f.client / "Scan.dll");
  const auto result = checked(f.client, f.listing);
  EXPECT_EQ(result.missing, std::vector<std::size_t>{scan});
  EXPECT_TRUE(result.different.empty());
  EXPECT_TRUE(result.unexpected.empty());
  const auto stamps = f.stamps();
  for (std::size_t n : neighbours) EXPECT_FALSE(stamps.files.contains(f.listing.files[n].path)) << f.listing.files[n].path;
  EXPECT_TRUE(stamps.files.contains("Data/common.MPQ"));
}

TEST(ClientCheck, PlayerEditsLeaveNothingReported) {
  Fixture f;
  const std::size_t realmlist = f.index("Data/enUS/realmlist.wtf");
  const auto neighbours = f.neighbours(realmlist);
  ASSERT_FALSE(neighbours.empty());
  // Same length (its piece is read, without a verdict), then another length
  // (its piece can't be read at all).
  for (const char* edited : {"set realmlist logon.example.net\r\n", "set realmlist 127.0.0.1\r\n"}) {
    fs::remove(f.client / ".tarnwick.toml");
    f.tree.file("Client/Data/enUS/realmlist.wtf", edited);
    f.tree.file("Client/WTF/Config.wtf", "SET locale \"deDE\"\r\n");
    EXPECT_EQ(checked(f.client, f.listing), FileCheck{}) << edited;
    const auto stamps = f.stamps();
    const bool same_length = std::string_view(edited).size() == f.listing.files[realmlist].length;
    // A file is stamped only when every piece it touches was read.
    for (std::size_t n : neighbours) {
      EXPECT_EQ(stamps.files.contains(f.listing.files[n].path), same_length) << f.listing.files[n].path;
    }
  }
}

TEST(ClientCheck, AWowExeDifferingInItsMemoryFlagOnlyIsIntact) {
  // Without player files, so that Wow.exe's piece gets a verdict.
  Fixture f({.player_files = false});
  ASSERT_TRUE(set_large_address_aware(f.client / "Wow.exe", true).has_value());
  EXPECT_EQ(checked(f.client, f.listing), FileCheck{});
  EXPECT_TRUE(f.stamps().files.contains("Wow.exe"));
  // Any other change is one. Scan.dll shares Wow.exe's only piece, and no
  // other piece clears it, so the two are judged together.
  fs::remove(f.client / ".tarnwick.toml");
  flip_byte(f.client / "Wow.exe", 0x40);
  ASSERT_EQ(f.neighbours(f.index("Wow.exe")), std::set<std::size_t>{f.index("Scan.dll")});
  EXPECT_EQ(checked(f.client, f.listing).different, (std::vector<std::size_t>{f.index("Scan.dll"), f.index("Wow.exe")}));
}

TEST(ClientCheck, ADisabledTwinStandsForItsFile) {
  Fixture f;
  fs::rename(f.client / "Scan.dll", f.client / "Scan.dll.disabled");
  EXPECT_EQ(checked(f.client, f.listing), FileCheck{});
  // Both present: the file is read and its twin is not the torrent's.
  fs::copy_file(f.client / "Scan.dll.disabled", f.client / "Scan.dll");
  EXPECT_EQ(checked(f.client, f.listing).unexpected, std::vector<std::string>{"Scan.dll.disabled"});
  // A damaged twin is the file's damage.
  fs::remove(f.client / "Scan.dll");
  flip_byte(f.client / "Scan.dll.disabled", 10);
  EXPECT_EQ(checked(f.client, f.listing).different, std::vector<std::size_t>{f.index("Scan.dll")});
}

TEST(ClientCheck, FoldersInAnotherCaseHoldTheTorrentsFiles) {
  Fixture f;
  fs::rename(f.client / "Data", f.client / "data");
  fs::rename(f.client / "data/enUS", f.client / "data/ENUS");
  EXPECT_EQ(checked(f.client, f.listing), FileCheck{});
}

TEST(ClientCheck, AttributesThatCantBeReadEndTheCheck) {
  Fixture f;
  fs::remove(f.client / "Scan.dll");
  fs::create_symlink("Scan.dll", f.client / "Scan.dll");  // a loop
  const auto run = check(f.client, f.listing);
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error().kind, ErrorKind::Io);
  EXPECT_EQ(run.result.error().path, f.client / "Scan.dll");
  EXPECT_FALSE(fs::exists(f.client / ".tarnwick.toml"));
}

TEST(ClientCheck, AStopRecordsNothing) {
  Fixture f;
  const auto run = check(f.client, f.listing, {}, 0, true);
  ASSERT_TRUE(run.result.has_value());
  EXPECT_FALSE(run.result->has_value());
  EXPECT_EQ(run.progress, std::min<std::uint64_t>(f.listing.piece_length, listing_total_length(f.listing)));
  EXPECT_FALSE(fs::exists(f.client / ".tarnwick.toml"));
}

TEST(ClientCheck, ASecondCheckReadsNothingAndKeepsTheModsEntries) {
  Fixture f;
  ASSERT_TRUE(update_client_marker(f.client, [](ClientMarker& m) {
    m.mods["hd-textures"] = ModMarker{"2.1", "https://example.org/hd.zip", true, {}, {{"Data/patch-Z.MPQ", {1, 2}}}};
  }));
  const auto first = checked(f.client, f.listing);
  EXPECT_EQ(first, FileCheck{});
  const auto stamps = f.stamps();

  const std::uint64_t before = bytes_read_so_far();
  const auto run = check(f.client, f.listing);
  const std::uint64_t read = bytes_read_so_far() - before;
  ASSERT_TRUE(run.result && *run.result);
  EXPECT_EQ(**run.result, FileCheck{});
  EXPECT_EQ(run.progress, listing_total_length(f.listing));
  // Only the marker and folder metadata are read; not one piece.
  EXPECT_LT(read, f.listing.piece_length);
  EXPECT_EQ(f.stamps(), stamps);
  const auto marker = read_client_marker(f.client);
  ASSERT_TRUE(marker.mods.contains("hd-textures"));
  EXPECT_EQ(marker.mods.at("hd-textures").version, "2.1");
}

TEST(ClientCheck, FilesOfModsAreSparedAndAbsentLanguagesIgnored) {
  Fixture f({.locales = {Locale::enUS, Locale::deDE}});
  const std::size_t patch = f.index("Data/patch.MPQ");
  flip_byte(f.client / "Data/patch.MPQ", 100);  // a mod replaced it
  fs::remove_all(f.client / "Data/deDE");
  const auto result = checked(f.client, f.listing, {{"data/patch.mpq", "hd"}, {"data/dede/patch-dede.mpq", "x"}});
  EXPECT_EQ(result.spared, std::vector<std::size_t>{patch});
  EXPECT_TRUE(result.missing.empty());
  EXPECT_TRUE(result.different.empty());
  for (const auto& [path, stamp] : f.stamps().files) {
    EXPECT_FALSE(path.starts_with("Data/deDE/")) << path;
    EXPECT_NE(path, "Data/patch.MPQ");
  }
}

TEST(ClientCheck, TimesBefore1970OrPast2262AreDifferentWithoutReading) {
  Fixture f;
  for (std::int64_t seconds : {-86'400ll, 9'300'000'000ll}) {
    const timespec both[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (f.client / "Scan.dll").c_str(), both, 0), 0);
    const auto result = checked(f.client, f.listing);
    EXPECT_EQ(result.different, std::vector<std::size_t>{f.index("Scan.dll")}) << seconds;
    // The rest of the record stays writable.
    EXPECT_TRUE(f.stamps().files.contains("Data/common.MPQ"));
  }
}

TEST(ClientCheck, FailedPiecesJudgeTheirFilesTogether) {
  // Pieces of 16 KiB: 0 holds a, b and the start of c; 1 the rest of c and
  // the start of d; 2 the rest of d.
  ClientTree tree;
  const fs::path shared = tree / "Files";
  tree.file("Files/a", testing::noise_bytes(5000, 1));
  tree.file("Files/b", testing::noise_bytes(5000, 2));
  tree.file("Files/c", testing::noise_bytes(20000, 3));
  tree.file("Files/d", testing::noise_bytes(4000, 4));
  auto listing = read_torrent_listing(testing::make_torrent(shared));
  ASSERT_TRUE(listing.has_value());
  flip_byte(shared / "a", 10);
  flip_byte(shared / "c", 15000);
  // Piece 0 fails with three candidates and piece 1 with two; no piece judges
  // one alone. The first failure names a, b and c; the second then finds c
  // judged already and leaves d, whose last piece matches.
  EXPECT_EQ(checked(shared, *listing).different, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(ClientCheck, AFileJudgedEarlierLeavesItsNeighbourTheOnlyCandidate) {
  ClientTree tree;
  const fs::path shared = tree / "Files";
  tree.file("Files/a", testing::noise_bytes(20000, 1));  // pieces 0 and 1
  tree.file("Files/b", testing::noise_bytes(5000, 2));   // piece 1
  auto listing = read_torrent_listing(testing::make_torrent(shared));
  ASSERT_TRUE(listing.has_value());
  // a is damaged in both its pieces, b not at all: a is judged at piece 0,
  // which leaves b the only candidate of the failing piece 1.
  flip_byte(shared / "a", 10);
  flip_byte(shared / "a", 18000);
  EXPECT_EQ(checked(shared, *listing).different, (std::vector<std::size_t>{0, 1}));
  // Damage in piece 0 only: piece 1 matches and b is intact.
  flip_byte(shared / "a", 18000);
  EXPECT_EQ(checked(shared, *listing).different, (std::vector<std::size_t>{0}));
}

TEST(ClientCheck, AClientInsideAFolderChecksByItsRoot) {
  ClientTree tree;
  testing::make_fixture_client(tree / "Pack/Client 3.3.5a");
  auto listing = read_torrent_listing(testing::make_torrent(tree / "Pack"));
  ASSERT_TRUE(listing.has_value());
  tree.file("Pack/Client 3.3.5a/Extra.txt", "not in the torrent");
  const auto result = checked(tree / "Pack", *listing);
  EXPECT_TRUE(result.missing.empty());
  EXPECT_TRUE(result.different.empty());
  EXPECT_EQ(result.unexpected, std::vector<std::string>{"Extra.txt"});
  EXPECT_TRUE(fs::exists(tree / "Pack/Client 3.3.5a/.tarnwick.toml"));
}

TEST(ClientCheck, UnexpectedFiles) {
  Fixture f;
  for (const char* path : {"desktop.ini", "Thumbs.db", ".DS_Store", "Wow.exe.backup", "Wow.exe.backup-12340",
                           "Wow.exe.backup-old", ".tarnwick-hd.toml", "Data/x.tarnwick-moving", "Extra/file.txt",
                           ".download/Wow.exe", ".prefix/drive_c/x", "Data/.download/y", "WTF/Account/A/x.lua",
                           "Logs/a.log", "Cache/WDB/x", "Errors/e.txt", "Screenshots/s.jpg",
                           "Interface/AddOns/A/A.toc", "Interface/FrameXML/y.lua", "Data/patch-Z.MPQ",
                           "Data/patch-4.MPQ", "Data/enUS/realmlist.wtf.disabled", "x.tarnwick.d/y"}) {
    f.tree.file(std::string("Client/") + path, "x");
  }
  const auto result = checked(f.client, f.listing, {{"data/patch-z.mpq", "hd"}});
  // realmlist.wtf.disabled: its file is there too, so the twin stands for nothing.
  EXPECT_EQ(result.unexpected, (std::vector<std::string>{"Data/.download/y", "Data/enUS/realmlist.wtf.disabled",
                                                         "Data/patch-4.MPQ",
                                                         "Extra/file.txt", "Interface/FrameXML/y.lua",
                                                         "Wow.exe.backup-old"}));
}

TEST(ClientCheck, DisabledNames) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"Scan.dll", "Scan.dll.disabled"}, {"Scan.dll.disabled", "Scan.dll"},
               {".disabled", ".disabled.disabled"}, {"a.disabled", "a"}, {"", ".disabled"}};
  for (const auto& c : cases) EXPECT_EQ(toggle_disabled_name(c.in), c.out) << c.in;

  ClientTree tree;
  tree.file("Pack/Client/DATA/Patch.MPQ.disabled", "x");
  tree.file("Pack/client/Data/x", "x");
  EXPECT_EQ(find_file_or_disabled(tree.root(), "Pack/Client/Data/patch.MPQ"), tree / "Pack/Client/DATA/Patch.MPQ.disabled");
  // The root as written: "client" is not "Client".
  EXPECT_EQ(find_file_or_disabled(tree.root(), "Pack/client/Data/x", "Pack/client/"), tree / "Pack/client/Data/x");
  EXPECT_EQ(find_file_or_disabled(tree.root(), "Pack/CLIENT/Data/x", "Pack/CLIENT/"), std::nullopt);
  EXPECT_EQ(find_file_or_disabled(tree.root(), "Pack/Client/nothing"), std::nullopt);
}

}  // namespace
}  // namespace tarnwick::core

namespace tarnwick::core {
namespace {

// A repair's copy judges the pieces inside the copied file from the bytes it
// writes: exactly those, by their own digests, and none the copy didn't write whole.
TEST(CopyAndJudge, JudgesThePiecesInsideTheFileFromTheBytesWritten) {
  Fixture f;
  const std::size_t index = f.index("Data/common.MPQ");
  const std::uint64_t piece = f.listing.piece_length;
  const std::uint64_t begin = f.offset(index);
  const std::uint64_t length = f.listing.files[index].length;
  const fs::path own = f.client / "Data/common.MPQ";
  ASSERT_NE((begin + length) % piece, 0u);  // the last piece reaches into the file after it
  const std::uint64_t first_inside = (begin + piece - 1) / piece;
  ASSERT_GE((begin + length) / piece - first_inside, 4u);
  const std::uint64_t flipped_piece = first_inside + 2;
  flip_byte(own, flipped_piece * piece - begin + 5);
  fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto inside = [&](std::uint64_t upto) {  // pieces wholly inside the first `upto` bytes
    std::vector<std::uint64_t> out;
    for (std::uint64_t p = first_inside; (p + 1) * piece <= begin + upto; ++p) out.push_back(p);
    return out;
  };
  const auto pieces_of = [](const std::vector<JudgedPiece>& judged) {
    std::vector<std::uint64_t> out;
    for (const auto& j : judged) out.push_back(j.piece);
    return out;
  };

  const fs::path staged = f.tree / "staged.MPQ";
  const auto judged = copy_and_judge(own, staged, f.listing, index);
  ASSERT_TRUE(judged) << judged.error().message();
  EXPECT_EQ(pieces_of(*judged), inside(length));
  for (const auto& j : *judged) EXPECT_EQ(j.held, j.piece != flipped_piece) << "piece " << j.piece;
  EXPECT_EQ(testing::read_all(staged), testing::read_all(own));
  EXPECT_EQ(fs::status(staged).permissions(), fs::status(own).permissions());

  // A short file: only the pieces it holds whole are judged.
  const std::uint64_t cut = (first_inside + 3) * piece - begin + 100;
  fs::resize_file(own, cut);
  const auto short_judged = copy_and_judge(own, f.tree / "short.MPQ", f.listing, index);
  ASSERT_TRUE(short_judged);
  EXPECT_EQ(pieces_of(*short_judged), inside(cut));
  EXPECT_EQ(fs::file_size(f.tree / "short.MPQ"), cut);

  // Never over a file that is there, nor from one that is not.
  EXPECT_EQ(copy_and_judge(own, staged, f.listing, index).error(), std::errc::file_exists);
  EXPECT_EQ(copy_and_judge(f.tree / "gone.MPQ", f.tree / "new.MPQ", f.listing, index).error(),
            std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(f.tree / "new.MPQ"));
}

}  // namespace
}  // namespace tarnwick::core
