// Installed mods against a client's patches, over a seeded release cache: the
// installed check's override texts, the release check, and the mods that get
// no entry.
#include <gtest/gtest.h>

#include <fstream>

#include "core/clients/marker.h"
#include "core/mpq/hash.h"
#include "core/patches/cache.h"
#include "src/i18n.h"
#include "src/patches/installed_mods.h"
#include "tests/support.h"

using namespace tarnwick;
namespace fs = std::filesystem;
namespace mpq = core::mpq;
namespace mods = core::mods;
using mpq::FileKind;

namespace {

// Facts are keyed by this hash, as in the release cache.
mpq::Print print(std::string_view name) { return mpq::hash_mpq_name(name); }

// A 64-character digest of one letter; each mod file's digest picks its cached facts, if any.
std::string digest(char c) { return std::string(64, c); }

// Builds a mod with one release holding the given version and archive-to-digest pairs.
mods::Mod make_mod(std::string id, std::string name, std::string version, std::vector<mods::FilePair> files) {
  mods::Mod mod;
  mod.id = std::move(id);
  mod.name = std::move(name);
  mods::Release release;
  release.version = std::move(version);
  release.url = "https://example.invalid/" + mod.id + ".zip";
  release.files = std::move(files);
  mod.releases.push_back(std::move(release));
  return mod;
}

struct Files {
  mpq::Facts facts;
  // Records a file under its name's hash; unnamed files have a hash but no name, and deleted files
  // keep their kind.
  Files& add(std::string_view name, FileKind kind, bool named = true, bool deleted = false) {
    facts.files[print(name)] = mpq::File{kind, deleted};
    if (named) facts.names[print(name)] = std::string(name);
    return *this;
  }
};

}  // namespace

TEST(InstalledModsAgainstPatches, OverridesAndReleaseChecks) {
  tests::TempDir dir;
  const fs::path client = dir.path / "client";
  const fs::path root = dir.path / "mpq";
  fs::create_directories(client / "Data/enUS");
  // Creates the three ranked archives as one-byte files in the client's Data folder.
  for (const char* a : {"Data/patch-H.MPQ", "Data/patch-Z.MPQ", "Data/patch-J.MPQ"}) std::ofstream(client / a) << "x";

  // hd's installed archive, as cached when its release was inspected.
  Files hd;
  hd.add("DBFilesClient\\Item.dbc", FileKind::tables)
      .add("Other\\Item.dbc", FileKind::tables)
      .add("DBFilesClient\\Hidden.dbc", FileKind::tables, false)
      .add("A\\One.blp", FileKind::textures)
      .add("A\\Two.blp", FileKind::textures)
      .add("A\\Own.blp", FileKind::textures)
      .add("A\\Gone.blp", FileKind::textures, true, true)
      .add("(listfile)", FileKind::other);
  Files lone;
  lone.add("A\\One.blp", FileKind::textures);
  // Only digests 'a', 'd' and 'f' get cache files. ui's 'c', the readme's 'b' and New's 'e' have
  // none.
  const std::pair<char, mpq::Facts> cached[] = {{'a', hd.facts}, {'d', lone.facts}, {'f', lone.facts}};
  for (const auto& [c, facts] : cached) {
    // Each cache file sits at the path derived from the root and digest, and holds the digest with
    // its facts.
    core::patches::write_cache_file(*core::patches::release_cache_path(root, digest(c)),
                                    core::patches::Release{1, digest(c), facts});
  }

  // Z (ui's) and J (nobody's) hold copies of hd's files above hd's archive.
  Files z;
  z.add("DBFilesClient\\Item.dbc", FileKind::tables).add("Other\\Item.dbc", FileKind::tables);
  z.add("DBFilesClient\\Hidden.dbc", FileKind::tables, false).add("A\\One.blp", FileKind::textures);
  z.add("A\\Gone.blp", FileKind::textures).add("(listfile)", FileKind::other);
  Files g;
  g.add("A\\Two.blp", FileKind::textures);
  // Z (72) and J (71) both outrank hd's archive (69); the list need not be in rank order.
  const std::vector<mpq::RankedArchive> archives = {
      {"Data/patch-Z.MPQ", std::make_shared<const mpq::Facts>(z.facts), 72},
      {"Data/patch-H.MPQ", std::make_shared<const mpq::Facts>(hd.facts), 69},
      {"Data/patch-J.MPQ", std::make_shared<const mpq::Facts>(g.facts), 71}};
  const mpq::LoadOrder order = mpq::resolve_load_order(archives, core::Locale::enUS);

  // Only mods whose every archive has cached facts can be checked.
  const std::vector<mods::Mod> list = {
      make_mod("hd", "HD", "2", {{"Data/patch-H.MPQ", digest('a')}}),
      make_mod("ui", "UI", "1", {{"Data/patch-Z.MPQ", digest('c')}}),
      make_mod("new", "New", "1", {{"Data/patch-N.MPQ", digest('d')}, {"Data/patch-M.MPQ", digest('e')}}),
      make_mod("lone", "Lone", "1", {{"Data/patch-L.MPQ", digest('f')}}),
      make_mod("plain", "Plain", "1", {{"Interface/readme.txt", digest('b')}}),
  };
  // Marks hd installed at release 2 and ui at 1.
  ASSERT_TRUE(core::update_client_marker(client, [](core::ClientMarker& m) {
    m.mods["hd"].version = "2";
    m.mods["ui"].version = "1";
  }));
  // Each status names a mod's current release. hd's matches its installed version, so hd gets no
  // release check.
  std::map<std::string, mods::Status> statuses;
  statuses["hd"].release = "2";
  statuses["ui"].release = "1";

  apply_language(*fluent::parse_language_identifier("en"));
  auto got = check_installed_mods_against_patches(client, list, statuses, order, core::Locale::enUS, {}, root);
  // Only hd and lone get entries: ui's digest is uncached, New has an uncached archive, and Plain
  // has no archive.
  ASSERT_EQ(got.size(), 2u);
  const ModPatchReport& report = got.at("hd");
  EXPECT_FALSE(report.conflicts);  // installed at its current release: no release check
  // J's copy of Two.blp gives one line. Z gives a named-tables line, then a counts line. Own.blp
  // is in no other archive, so it appears nowhere.
  EXPECT_EQ(report.overrides, (std::vector<std::string>{
                                  "Data/patch-J.MPQ overrides 1 texture it brings.",
                                  "“UI”'s Data/patch-Z.MPQ overrides the tables it brings: Item.dbc.",
                                  "“UI”'s Data/patch-Z.MPQ overrides 1 table and 1 texture it brings.",
                              }));
  // lone is not installed, so it gets only the release check. Z outranks its patch-L and holds
  // One.blp.
  ASSERT_TRUE(got.at("lone").conflicts);
  EXPECT_TRUE(got.at("lone").overrides.empty());
  EXPECT_EQ(got.at("lone").conflicts->lines,
            std::vector<std::string>{"“UI”'s Data/patch-Z.MPQ would override 1 texture “Lone” brings."});

  // At an older release both checks run; by hand, the installed check adds nothing.
  statuses["hd"].release = "1";
  got = check_installed_mods_against_patches(client, list, statuses, order, core::Locale::enUS, {}, root);
  EXPECT_TRUE(got.at("hd").conflicts.has_value());
  EXPECT_EQ(got.at("hd").overrides.size(), 3u);
  // Without statuses every mod gets the release check only.
  got = check_installed_mods_against_patches(client, list, {}, order, core::Locale::enUS, {}, root);
  EXPECT_TRUE(got.at("hd").overrides.empty());
  EXPECT_TRUE(got.at("hd").conflicts.has_value());
  EXPECT_FALSE(got.contains("new"));  // one of its archives has no cached facts
  EXPECT_FALSE(got.contains("plain"));
}
