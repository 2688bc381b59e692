// What a mod release would do to a client's patches, over hand-built load
// orders and facts: replacing and outranking overrides, the break warning,
// and the break texts' grouping and order, in English, Spanish and Catalan.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/mpq/hash.h"
#include "src/i18n.h"
#include "src/patches/breaks.h"
#include "src/patches/conflicts.h"

using namespace tarnwick;
namespace mpq = core::mpq;
using mpq::FileKind;

namespace {

// Dereferences the parse result unchecked, so it is only given fixed tags such as "en", "es" and
// "ca".
fluent::LanguageIdentifier lang(const char* tag) { return *fluent::parse_language_identifier(tag); }

// Every test starts and ends in English, so a test that switches to Spanish or Catalan cannot
// change the texts a later test expects.
struct Languages : ::testing::Test {
  void SetUp() override { apply_language(lang("en")); }
  void TearDown() override { apply_language(lang("en")); }
};

// Facts key files by the MPQ name hash of their path, so every lookup here must hash the same
// spelling that was added.
mpq::Print print(std::string_view name) { return mpq::hash_mpq_name(name); }

struct FactsBuilder {
  mpq::Facts facts;
  // Records the kind and deleted flag under the name's hash. With named false the hash has no
  // name, so the file can be counted by kind but never listed by name. Adding a name twice
  // overwrites the first entry. Returns the builder so calls chain.
  FactsBuilder& file(std::string_view name, FileKind kind, bool named = true, bool deleted = false) {
    facts.files[print(name)] = mpq::File{kind, deleted};
    if (named) facts.names[print(name)] = std::string(name);
    return *this;
  }
  // Copies the facts into a const shared object, so later file() calls leave archives already
  // built unchanged.
  mpq::SharedFacts shared() const { return std::make_shared<const mpq::Facts>(facts); }
};

// A 64-character digest made of one repeated letter; distinct letters give distinct digests, which
// link plan entries to release facts.
std::string digest(char c) { return std::string(64, c); }

// The client: Z, Y and W custom over a custom patch-4 and the shipped patch-3.
struct Scene {
  // Archives ranked and resolved below, with hand-set needs.
  mpq::LoadOrder order;
  // Facts of each release archive, keyed by digest.
  core::mods::ReleaseFacts release;
  core::mods::InstallPlan plan;
  core::mods::Mod mod;
  // Owner lookups use lower-case paths and mod ids; names map ids to display names.
  ModOwners owners;

  Scene() {
    FactsBuilder four, z, y, w, three, five;
    // Seven tables, T1, t2, T3, t4, T5, t6, T7, with alternating case. The expected text lists T1,
    // t2, T3, t4, so names are ordered without regard to case, not by byte value. Past four names
    // it says "and 3 more".
    for (int i = 1; i <= 7; ++i) {
      const std::string t = "DBFilesClient\\" + std::string(i % 2 ? "T" : "t") + std::to_string(i) + ".dbc";
      four.file(t, FileKind::tables);
      five.file(t, FileKind::tables);
    }
    // Files of kind other appear in no expected text.
    four.file("(listfile)", FileKind::other);
    // The release deletes a file of patch-4 and wins: a replacing override.
    four.file("A\\Dropped.blp", FileKind::textures);
    // A deleted file still counts: the expected text reports it as "1 texture" patch-4 loses.
    five.file("A\\Dropped.blp", FileKind::textures, true, true);
    five.file("(listfile)", FileKind::other);
    // Z outranks the release, so these, the unnamed table and the five skins make Z's "2 models, 1
    // table and 5 textures" line.
    for (const char* m : {"A\\One.m2", "A\\Two.m2"}) {
      z.file(m, FileKind::models);
      five.file(m, FileKind::models);
    }
    z.file("DBFilesClient\\Secret.dbc", FileKind::tables, false);
    five.file("DBFilesClient\\Secret.dbc", FileKind::tables, false);
    for (int i = 0; i < 5; ++i) {
      const std::string t = "A\\Skin" + std::to_string(i) + ".blp";
      z.file(t, FileKind::textures);
      five.file(t, FileKind::textures);
    }
    // The release keeps Stock.blp and deletes Gone.blp. patch-3 gets no override line, but losing
    // Gone.blp breaks Y's need.
    three.file("A\\Stock.blp", FileKind::textures).file("T\\Gone.blp", FileKind::textures);
    five.file("A\\Stock.blp", FileKind::textures).file("T\\Gone.blp", FileKind::textures, true, true);
    y.file("M\\Model.m2", FileKind::models);
    w.file("T\\Kept.blp", FileKind::textures);

    // In the expected texts Z outranks the release's patch-5 and the release outranks patch-4.
    const std::vector<mpq::RankedArchive> archives = {
        {"Data/patch-Z.MPQ", z.shared(), 72}, {"Data/patch-Y.MPQ", y.shared(), 71},
        {"Data/patch-W.MPQ", w.shared(), 70}, {"Data/patch-4.MPQ", four.shared(), 69},
        {"Data/patch-3.MPQ", three.shared(), 68}};
    // The needs set next replace whatever the resolver found. The third need ends in false and
    // yields no break text.
    order = mpq::resolve_load_order(archives, core::Locale::enUS);
    // Y's model needs a texture W gives and one the shipped patch-3 gives.
    order.needs = {
        mpq::Need{std::nullopt, {print("T\\Kept.blp")}, std::nullopt, 1, print("M\\Model.m2"), mpq::OwnerKind::ModelFile, true},
        mpq::Need{std::nullopt, {print("T\\Gone.blp")}, std::nullopt, 1, print("M\\Model.m2"), mpq::OwnerKind::ModelFile, true},
        mpq::Need{std::nullopt, {print("T\\Never.blp")}, std::nullopt, 1, print("M\\Model.m2"), mpq::OwnerKind::ModelFile, false},
    };
    // Only patch-5's digest has facts. The readme's digest has none, and alone it changes nothing
    // loaded.
    release[digest('a')] = five.facts;
    plan.placed = {{"Data/patch-5.MPQ", digest('a')}, {"Interface/readme.txt", digest('b')}};
    // Differs in case from the loaded Data/patch-W.MPQ yet still matches it. That is why the break
    // text says W's content is left out.
    plan.replaced = {"Data/patch-w.mpq"};  // the release's older archive, in another case
    mod.id = "hd";
    mod.name = "HD";
    // W is owned by the mod being checked. Z's owner "ui" has no display name yet, so Z's line
    // names only the archive.
    owners.files = {{"data/patch-w.mpq", "hd"}, {"data/patch-z.mpq", "ui"}};
    owners.names = {{"hd", "HD"}};
  }
};

}  // namespace

TEST_F(Languages, OverridesAndBreaksOfARelease) {
  Scene s;
  // Captures the scene by reference, so each call sees the owners and language as changed since
  // the last.
  const auto run = [&] { return check_release_against_patches(s.owners, s.mod, s.plan, s.order, s.release); };
  auto got = run();
  ASSERT_TRUE(got);
  // The seven tables are named, four then "3 more". The deleted texture is counted, not named, on
  // its own line.
  EXPECT_EQ(got->lines, (std::vector<std::string>{
                            "Installing “HD” would override the tables your custom Data/patch-4.MPQ replaces: "
                            "T1.dbc, t2.dbc, T3.dbc, t4.dbc and 3 more.",
                            "Installing “HD” would override 1 texture your custom Data/patch-4.MPQ replaces.",
                            "Data/patch-Z.MPQ would override 2 models, 1 table and 5 textures “HD” brings.",
                        }));
  // The would_break pair is a title and a body; the body has one sentence per broken need.
  ASSERT_TRUE(got->would_break);
  EXPECT_EQ(got->would_break->first, "This mod would break one of your patches.");
  EXPECT_EQ(got->would_break->second,
            "Your custom Data/patch-Y.MPQ's models need Data/patch-3.MPQ, which installing “HD” would override. "
            "Your custom Data/patch-Y.MPQ's models need what Data/patch-W.MPQ has now, which this release leaves out.");

  // Owned by an installed mod of the list: the owner's name.
  s.owners.names["ui"] = "Big UI";
  // Once "ui" has a display name, Z's line is prefixed with it.
  EXPECT_EQ(run()->lines[2], "“Big UI”'s Data/patch-Z.MPQ would override 2 models, 1 table and 5 textures “HD” brings.");
  // Restores the nameless owner so the Spanish and Catalan lines match the English ones.
  s.owners.names.erase("ui");

  apply_language(lang("es"));
  got = run();
  EXPECT_EQ(got->lines, (std::vector<std::string>{
                            "Instalar “HD” sobrescribiría las tablas que reemplaza tu Data/patch-4.MPQ personalizado: "
                            "T1.dbc, t2.dbc, T3.dbc, t4.dbc y 3 más.",
                            "Instalar “HD” sobrescribiría 1 textura que reemplaza tu Data/patch-4.MPQ personalizado.",
                            "Data/patch-Z.MPQ sobrescribiría 2 modelos, 1 tabla y 5 texturas que trae “HD”.",
                        }));
  EXPECT_EQ(got->would_break->first, "Este mod rompería uno de tus parches.");
  apply_language(lang("ca"));
  got = run();
  EXPECT_EQ(got->lines, (std::vector<std::string>{
                            "Instal·lar “HD” sobreescriuria les taules que substitueix el teu Data/patch-4.MPQ "
                            "personalitzat: T1.dbc, t2.dbc, T3.dbc, t4.dbc i 3 més.",
                            "Instal·lar “HD” sobreescriuria 1 textura que substitueix el teu Data/patch-4.MPQ "
                            "personalitzat.",
                            "Data/patch-Z.MPQ sobreescriuria 2 models, 1 taula i 5 textures que porta “HD”.",
                        }));
  EXPECT_EQ(got->would_break->second,
            "Els fitxers (models) del teu Data/patch-Y.MPQ personalitzat necessiten Data/patch-3.MPQ, que se "
            "sobreescriuria en instal·lar “HD”. Els fitxers (models) del teu Data/patch-Y.MPQ personalitzat "
            "necessiten el que Data/patch-W.MPQ té ara i que aquesta versió deixa fora.");
}

TEST_F(Languages, PlansThatChangeNothingLoaded) {
  Scene s;
  // An empty placed list gives no result at all, even while replaced still names W.
  s.plan.placed.clear();
  EXPECT_FALSE(check_release_against_patches(s.owners, s.mod, s.plan, s.order, s.release));
  // Clearing replaced as well keeps W's texture, so no need breaks.
  s.plan.placed = {{"Interface/readme.txt", digest('b')}};
  s.plan.replaced.clear();
  auto got = check_release_against_patches(s.owners, s.mod, s.plan, s.order, s.release);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->lines.empty());
  EXPECT_FALSE(got->would_break);
  // A release archive named like a shipped one makes no line but can break needs.
  s.plan.placed = {{"Data/patch-3.MPQ", digest('a')}};
  // patch-3's content now comes from the release facts, which delete Gone.blp, so only that need
  // breaks.
  got = check_release_against_patches(s.owners, s.mod, s.plan, s.order, s.release);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->lines.empty());
  ASSERT_TRUE(got->would_break);
  EXPECT_EQ(got->would_break->second,
            "Your custom Data/patch-Y.MPQ's models need Data/patch-3.MPQ, which installing “HD” would override.");
}

TEST_F(Languages, BreakTextsGroupByArchiveOwnershipAndKinds) {
  core::mods::Mod mod;
  mod.id = "hd";
  mod.name = "HD";
  // mine.mpq belongs to the mod checked; b.mpq belongs to "ui", shown as "Big UI".
  ModOwners owners{{{"data/mine.mpq", "hd"}, {"data/b.mpq", "ui"}}, {{"ui", "Big UI"}}};
  // Fills only the fields the break texts read: the needing archive, the provider, and the owner's
  // kind.
  const auto record = [](std::string archive, std::string provider, FileKind kind) {
    mpq::BrokenNeed b;
    b.archive = std::move(archive);
    b.provider = std::move(provider);
    b.owner.kind = kind;
    return b;
  };
  std::vector<mpq::BrokenNeed> records = {
      record("Data/a.MPQ", "Data/p1.MPQ", FileKind::tables), record("Data/a.MPQ", "Data/p1.MPQ", FileKind::models),
      record("Data/a.MPQ", "Data/Mine.MPQ", FileKind::models), record("Data/b.MPQ", "Data/p5.MPQ", FileKind::models),
      record("Data/b.MPQ", "Data/p4.MPQ", FileKind::models),  record("Data/b.MPQ", "Data/p3.MPQ", FileKind::models),
      record("Data/b.MPQ", "Data/p2.MPQ", FileKind::models),  record("Data/b.MPQ", "Data/p1.MPQ", FileKind::models),
      record("Data/A.MPQ", "Data/p1.MPQ", FileKind::textures)};
  // Grouping by archive is case-sensitive: A.MPQ and a.MPQ get separate sentences, A first. Needs
  // sharing an archive and provider merge their kinds as "models and tables". A provider owned by
  // the mod itself gives the "leaves out" wording. An owned archive is named by its owner, with up
  // to four providers listed in order, then "and 1 more".
  const std::vector<std::string> want = {
      "Your custom Data/A.MPQ's textures need Data/p1.MPQ, which installing “HD” would override.",
      "Your custom Data/a.MPQ's models and tables need Data/p1.MPQ, which installing “HD” would override.",
      "Your custom Data/a.MPQ's models need what Data/Mine.MPQ has now, which this release leaves out.",
      "The models of “Big UI” need Data/p1.MPQ, Data/p2.MPQ, Data/p3.MPQ, Data/p4.MPQ and 1 more, which installing "
      "“HD” would override.",
  };
  EXPECT_EQ(patch_break_texts(records, owners, mod), want);
  // A fixed seed keeps the shuffles repeatable. Five shuffles check that the texts do not depend
  // on record order.
  std::mt19937 shuffle(7);
  for (int i = 0; i < 5; ++i) {
    std::shuffle(records.begin(), records.end(), shuffle);
    EXPECT_EQ(patch_break_texts(records, owners, mod), want);
  }
  EXPECT_TRUE(patch_break_texts({}, owners, mod).empty());
}

TEST_F(Languages, SmallTexts) {
  // Kinds come out as models, tables, textures whatever the input order, singular for a count of
  // 1.
  EXPECT_EQ(kind_counts_text({{FileKind::textures, 5}, {FileKind::tables, 1}, {FileKind::models, 2}}),
            "2 models, 1 table and 5 textures");
  // No counts give no text at all, not an empty string.
  EXPECT_FALSE(kind_counts_text({}));
  EXPECT_EQ(table_names_text({"b.dbc", "A.dbc", "a.dbcx"}), "A.dbc, a.dbcx and b.dbc");
  ArchiveSummary summary;
  // Of three table files only the DBFilesClient one is named, by its bare file name. The three
  // together add just 1 to the tables count.
  tally_overridden_file(summary, "DBFilesClient\\Item.dbc", FileKind::tables);
  tally_overridden_file(summary, "Other/Item.dbc", FileKind::tables);
  tally_overridden_file(summary, std::nullopt, FileKind::tables);
  tally_overridden_file(summary, "A.blp", FileKind::textures);
  EXPECT_EQ(summary.tables, std::vector<std::string>{"Item.dbc"});
  EXPECT_EQ(summary.counts, (std::map<FileKind, std::uint64_t>{{FileKind::tables, 1}, {FileKind::textures, 1}}));
  ModOwners owners{{{"data/x.mpq", "gone"}}, {}};
  // Path case is ignored, but an owner id with no listed mod counts as not owned.
  EXPECT_EQ(describe_owner(owners, "Data/X.MPQ").owned, "no");  // an id without a listed mod
}
