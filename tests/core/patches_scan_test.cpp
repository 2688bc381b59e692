// The patch scan over a client whose Data folder holds StormLib-written
// archives: groups and ranks, archives set aside and unreadable, the unmet
// need only a switched-off archive meets, the progress items, and the cache
// on a second scan and after a touch.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "core/mpq/archive.h"
#include "core/mpq/hash.h"
#include "core/patches/cache.h"
#include "core/patches/scan.h"
#include "mpq_fixtures.h"
#include "mpq_writers.h"

namespace tarnwick::core::patches {
namespace {

using namespace tarnwick::mpq_test;
namespace fs = std::filesystem;
using State = SetAside::State;

// Copies the characters of the text as bytes, used to fill files that are not archives.
Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A stored file of 64 bytes from sample_bytes with the given seed.
MpqFixtureFile plain(std::string name, std::uint32_t seed) { return {std::move(name), sample_bytes(64, seed), 0, 0}; }

// A wolf model whose one used texture only the switched-off archive holds,
// with enough texture names that reading it takes over 400 reads.
Bytes wolf_model() {
  ModelWriter wolf;
  wolf.skins = 1;
  wolf.sequences = {{0, 0, 0, 0}};
  wolf.textures = {{0, "Creature\\Wolf\\WolfSkin.blp"}};
  wolf.lookups = {0};
  // Adds 420 spare texture names to the one used texture, 421 in all, each with its own lookup
  // entry.
  for (std::uint16_t i = 1; i <= 420; ++i) {
    wolf.textures.push_back({0, "Creature\\Wolf\\Spare" + std::to_string(i) + ".blp"});
    wolf.lookups.push_back(i);
  }
  return wolf.bytes();
}

Bytes model_table() {
  // A one-row model table naming the wolf model, shipped in patch-4 alongside the model and its
  // skin.
  DbcWriter w{28};
  w.text_row(1, 2, "Creature\\Wolf\\Wolf.mdx");
  return w.bytes();
}

void write(const fs::path& path, const std::vector<MpqFixtureFile>& files, MpqFixtureOptions options = {}) {
  fs::create_directories(path.parent_path());
  // Every fixture archive is written with max_files set to 512, whatever the caller passed. The
  // ASSERT only leaves this helper, and the caller carries on.
  options.max_files = 512;
  ASSERT_EQ(write_mpq(path, files, options), std::nullopt) << path;
}

void set_time(const fs::path& p, std::int64_t seconds) {
  // Sets both times to whole seconds, so a touch only changes the modification time a scan
  // compares.
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

struct Client {
  TempDir dir;
  // Cache root and client both live in one temporary folder that is removed with the Client.
  fs::path root = dir / "cache";
  fs::path client = dir / "client";

  Client() {
    // Twelve of these files get listed, while readme.txt is not. Six of the nine archives the scan
    // loads hold a single plain texture, sound or logo.
    const fs::path data = client / "Data";
    write(data / "common.MPQ", {plain("Interface\\Glue\\Logo.blp", 1)});
    write(data / "enUS/locale-enUS.MPQ", {plain("Sound\\Speech.wav", 2)});
    write(data / "patch.MPQ", {plain("Textures\\A.blp", 3)});
    write(data / "patch-2.MPQ", {plain("Textures\\B.blp", 4)});
    write(data / "patch-3.MPQ", {plain("Textures\\C.blp", 5)});
    write(data / "enUS/patch-enUS.MPQ", {plain("Textures\\D.blp", 6)});
    write(data / "enUS/patch-enUS-2.MPQ", {plain("Textures\\E.blp", 7)});
    write(data / "patch-4.MPQ", {{"DBFilesClient\\CreatureModelData.dbc", model_table(), 0, 0},
                                 {"Creature\\Wolf\\Wolf.m2", wolf_model(), 0, 0},
                                 {"Creature\\Wolf\\Wolf00.skin", skin_bytes({{421, 0}}), 0, 0}});
    // A file list that is a delete marker: names come from the others.
    RawArchive raw;
    // The file list is only a delete marker. patch-5 therefore holds the skin without its name,
    // and the name has to come from patch-4.
    raw.add("(listfile)", {}, 0, mpq::FILE_EXISTS | mpq::FILE_DELETE_MARKER);
    const Bytes skin = skin_bytes({{1, 0}});
    raw.add("Creature\\Wolf\\Wolf00.skin", skin, static_cast<std::uint32_t>(skin.size()), mpq::FILE_EXISTS);
    write_bytes(data / "patch-5.MPQ", raw.bytes());
    // Not an archive at all, so the scan reports patch-6 as unreadable.
    write_bytes(data / "patch-6.MPQ", text_bytes("this is no archive at all, just some words"));
    // The texture the wolf model needs exists only in this switched-off archive and in base-enUS,
    // which is never looked at.
    write(data / "patch-7.MPQ.disabled", {plain("Creature\\Wolf\\WolfSkin.blp", 8)});
    write(data / "enUS/base-enUS.MPQ", {plain("Creature\\Wolf\\WolfSkin.blp", 9)});
    write_bytes(data / "readme.txt", text_bytes("not an archive"));
  }

  std::pair<PatchInspection, std::vector<InspectionProgress>> scan() const {
    std::vector<InspectionProgress> items;
    // Progress items are collected in arrival order, and errors are turned into display text by
    // core_error_display.
    auto result = inspect_client_patches(client, Locale::enUS, root, [&](InspectionProgress p) { items.push_back(p); },
                                         [](const Error& e) { return core_error_display(e); });
    EXPECT_TRUE(result.has_value());
    // A failed scan has already been recorded as a test failure, and an empty inspection is
    // returned in its place.
    return {result ? std::move(*result) : PatchInspection{}, std::move(items)};
  }
};

using Outcome = progress::Outcome;

// Per archive: its index and outcome, and its Reading counts.
struct Seen {
  std::string name;
  std::uint64_t index;
  Outcome outcome;
  std::vector<std::uint64_t> reads;
  bool operator==(const Seen&) const = default;
  friend void PrintTo(const Seen& s, std::ostream* os) {
    *os << s.name << " #" << s.index << " outcome " << int(s.outcome) << " reads";
    for (auto r : s.reads) *os << " " << r;
  }
};

// A Looking item opens a new entry marked Failed until its Looked item gives the real outcome.
// Every item must carry the expected total, and each later item must repeat the open entry's name
// and index.
std::vector<Seen> summarise(const std::vector<InspectionProgress>& items, std::uint64_t total) {
  std::vector<Seen> out;
  for (const auto& item : items) {
    EXPECT_EQ(item.total, total);
    if (std::holds_alternative<progress::Looking>(item.kind)) {
      out.push_back({item.name, item.index, Outcome::Failed, {}});
      continue;
    }
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.back().name, item.name);
    EXPECT_EQ(out.back().index, item.index);
    if (auto* r = std::get_if<progress::Reading>(&item.kind)) out.back().reads.push_back(r->reads);
    if (auto* l = std::get_if<progress::Looked>(&item.kind)) out.back().outcome = l->outcome;
  }
  return out;
}

TEST(PatchScan, GroupsAsideUnreadableUnmetAndProgress) {
  Client c;
  auto [inspection, items] = c.scan();

  // The nine loaded archives, each alone in its group, listed from the highest rank to the lowest.
  const std::vector<RankGroup> groups = {
      {{"Data/patch-5.MPQ"}, 70},        {{"Data/patch-4.MPQ"}, 69},    {{"Data/patch-3.MPQ"}, 68},
      {{"Data/patch-2.MPQ"}, 67},        {{"Data/enUS/patch-enUS-2.MPQ"}, 66}, {{"Data/patch.MPQ"}, 65},
      {{"Data/enUS/patch-enUS.MPQ"}, 64}, {{"Data/common.MPQ"}, 47},      {{"Data/enUS/locale-enUS.MPQ"}, 45}};
  EXPECT_EQ(inspection.groups, groups);

  // The set-aside archives come in path order: the base archive never looked at, the unreadable
  // one, and the switched-off one.
  ASSERT_EQ(inspection.aside.size(), 3u);
  EXPECT_EQ(inspection.aside[0].first, "Data/enUS/base-enUS.MPQ");
  EXPECT_EQ(inspection.aside[0].second.state, State::NeverLooked);
  EXPECT_EQ(inspection.aside[1].first, "Data/patch-6.MPQ");
  EXPECT_EQ(inspection.aside[1].second.state, State::Unreadable);
  EXPECT_NE(inspection.aside[1].second.error.find("isn't an MPQ archive"), std::string::npos);
  EXPECT_EQ(inspection.aside[2], (AsideEntry{"Data/patch-7.MPQ.disabled", {State::SwitchedOff, {}}}));
  ASSERT_EQ(inspection.unreadable.size(), 1u);
  EXPECT_EQ(inspection.unreadable[0].first, "Data/patch-6.MPQ");
  EXPECT_FALSE(inspection.complete);  // one loaded archive could not be read

  // The wolf model in patch-4 needs a texture that only the switched-off archive meets.
  const std::vector<UnmetNeed> unmet = {
      {"Data/patch-4.MPQ", "Data/patch-7.MPQ.disabled", {State::SwitchedOff, {}}, mpq::FileKind::models}};
  EXPECT_EQ(inspection.unmet, unmet);
  // All twelve listed entries are kept, but only the nine loaded archives are in the order, with
  // patch-5 first.
  EXPECT_EQ(inspection.listed.size(), 12u);
  ASSERT_TRUE(inspection.order);
  EXPECT_EQ(inspection.order->archives.size(), 9u);
  EXPECT_EQ(inspection.order->archives.front().path, "Data/patch-5.MPQ");

  // The archive without a file list learnt the skin's name from patch-4.
  const auto& deferred = *inspection.order->archives.front().facts;
  EXPECT_EQ(deferred.names.at(mpq::hash_mpq_name("Creature\\Wolf\\Wolf00.skin")), "Creature\\Wolf\\Wolf00.skin");

  // patch-4 reports Reading at 200 and 400 reads while its 421 texture names are read. patch-5,
  // the first in rank order, comes last with index 9, after the archives its names come from.
  const std::vector<Seen> first = {
      {"Data/patch-4.MPQ", 1, Outcome::Read, {200, 400}}, {"Data/patch-3.MPQ", 2, Outcome::Read, {}},
      {"Data/patch-2.MPQ", 3, Outcome::Read, {}},          {"Data/enUS/patch-enUS-2.MPQ", 4, Outcome::Read, {}},
      {"Data/patch.MPQ", 5, Outcome::Read, {}},            {"Data/enUS/patch-enUS.MPQ", 6, Outcome::Read, {}},
      {"Data/common.MPQ", 7, Outcome::Read, {}},           {"Data/enUS/locale-enUS.MPQ", 8, Outcome::Read, {}},
      {"Data/patch-5.MPQ", 9, Outcome::Read, {}}};
  EXPECT_EQ(summarise(items, 9), first);

  // Unchanged: every archive from the cache, the deferred one included.
  auto [again, items2] = c.scan();
  EXPECT_EQ(again.groups, groups);
  EXPECT_EQ(again.unmet, unmet);
  // On the second scan each archive is still announced and ends as FromCache, with no reads at
  // all.
  auto second = summarise(items2, 9);
  ASSERT_EQ(second.size(), 9u);
  for (const auto& s : second) {
    EXPECT_EQ(s.outcome, Outcome::FromCache) << s.name;
    EXPECT_TRUE(s.reads.empty());
  }
  // Even from the cache, the deferred archive keeps its place at the end.
  EXPECT_EQ(second.back().name, "Data/patch-5.MPQ");

  // A touched archive is read again; the others stay cached.
  set_time(c.client / "Data/patch-3.MPQ", 1700000000);
  auto [third, items3] = c.scan();
  // Only the touched archive ends as Read.
  for (const auto& s : summarise(items3, 9)) {
    EXPECT_EQ(s.outcome, s.name == "Data/patch-3.MPQ" ? Outcome::Read : Outcome::FromCache) << s.name;
  }
}

TEST(PatchScan, NewNamesReadTheDeferredArchiveAgainAndPruneTheCache) {
  Client c;
  c.scan();
  // A new archive raises the total to 10. It is read first, and the deferred patch-5 is read again
  // at the end because its pool of names changed.
  write(c.client / "Data/patch-8.MPQ", {plain("Sound\\New.ogg", 11)});
  auto [inspection, items] = c.scan();
  const auto seen = summarise(items, 10);
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_EQ(seen.front(), (Seen{"Data/patch-8.MPQ", 1, Outcome::Read, {}}));
  EXPECT_EQ(seen.back(), (Seen{"Data/patch-5.MPQ", 10, Outcome::Read, {}}));  // its pool changed

  fs::remove(c.client / "Data/patch-8.MPQ");
  // Removing patch-8 and scanning deletes its cache file. The switched-off archive, which the scan
  // read, keeps its own.
  c.scan();
  EXPECT_FALSE(fs::exists(archive_cache_path(c.root, c.client, "Data/patch-8.MPQ")));
  EXPECT_TRUE(fs::exists(archive_cache_path(c.root, c.client, "Data/patch-7.MPQ.disabled")));
}

TEST(PatchScan, EmptyAndFailingClients) {
  TempDir dir;
  fs::create_directories(dir / "client");
  std::vector<InspectionProgress> items;
  const auto sink = [&](InspectionProgress p) { items.push_back(p); };
  const auto text = [](const Error& e) { return core_error_display(e); };
  // An empty client is a complete result with an empty order rather than an error.
  auto empty = inspect_client_patches(dir / "client", Locale::enUS, dir / "cache", sink, text);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->groups.empty() && empty->aside.empty() && empty->unreadable.empty() && empty->unmet.empty());
  EXPECT_TRUE(empty->complete);
  ASSERT_TRUE(empty->order);
  EXPECT_TRUE(empty->order->archives.empty());

  // A missing client fails with text naming the path. No progress is reported and the cache root
  // is never created.
  auto failed = inspect_client_patches(dir / "missing", Locale::enUS, dir / "cache", sink, text);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("missing"), std::string::npos);
  EXPECT_TRUE(items.empty());
  EXPECT_FALSE(fs::exists(dir / "cache"));
}

TEST(PatchScan, TwinsAcrossDataVariants) {
  TempDir dir;
  const fs::path client = dir / "client";
  write(client / "Data/patch-4.MPQ", {plain("A.blp", 1)});
  write(client / "Data/PATCH-4.mpq", {plain("A.blp", 1)});
  write(client / "data/patch-4.MPQ", {plain("A.blp", 1)});
  write(client / "Data/patch-5.MPQ", {plain("A.blp", 1)});
  auto result = inspect_client_patches(client, Locale::enUS, dir / "cache", [](InspectionProgress) {},
                                       [](const Error& e) { return core_error_display(e); });
  ASSERT_TRUE(result);
  // Case variants of the same relative path, across the Data and data folders, form one twin group
  // in bytewise order. patch-5 has no twin.
  const std::vector<std::vector<std::string>> twins = {{"Data/PATCH-4.mpq", "Data/patch-4.MPQ", "data/patch-4.MPQ"}};
  EXPECT_EQ(result->twins, twins);
}

TEST(PatchScan, SetAsideNames) {
  struct Case {
    const char* name;
    std::optional<State> want;
  };
  // ".backup" with any case or suffix counts as backed up, and ".disabled" in any case counts as
  // switched off. Other names that mention mpq are never looked at, and a name without mpq is no
  // set-aside at all.
  const Case cases[] = {{"Data/patch-4.MPQ.backup", State::BackedUp},    {"Data/patch-4.mpq.BACKUP", State::BackedUp},
                        {"Data/patch-4.MPQ.backup2", State::BackedUp},   {"Data/patch-4.MPQ.backup-1", State::BackedUp},
                        {"Data/patch-4.MPQ.disabled", State::SwitchedOff}, {"Data/patch-4.MPQ.Disabled", State::SwitchedOff},
                        {"Data/patch-4.MPQ.old", State::NeverLooked},    {"Data/patch-4.MPQ.bak", State::NeverLooked},
                        {"Data/patch-45.MPQ", State::NeverLooked},       {"readme-mpq.txt", State::NeverLooked},
                        {"Data/patch-4.mpq.mpq.disabled", State::NeverLooked}, {"Data/notes.txt", std::nullopt}};
  for (const auto& c : cases) {
    auto got = classify_set_aside(c.name);
    EXPECT_EQ(got ? std::optional(got->state) : std::nullopt, c.want) << c.name;
  }
  // Base and backup archives in the locale folder aren't custom, whatever their case, while a
  // ".backup" copy is. An unreadable archive isn't custom.
  EXPECT_FALSE(is_custom_set_aside({"Data/enUS/base-enUS.MPQ", {State::NeverLooked, {}}}, Locale::enUS));
  EXPECT_FALSE(is_custom_set_aside({"data/ENUS/BACKUP-enus.mpq", {State::NeverLooked, {}}}, Locale::enUS));
  EXPECT_TRUE(is_custom_set_aside({"Data/enUS/base-enUS.MPQ.backup", {State::BackedUp, {}}}, Locale::enUS));
  EXPECT_FALSE(is_custom_set_aside({"Data/patch-9.MPQ", {State::Unreadable, "x"}}, Locale::enUS));
}

}  // namespace
}  // namespace tarnwick::core::patches
