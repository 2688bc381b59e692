// What an addon card works out before drawing: version line, links, folders
// line, missing dependencies and made-for groups.
#include <gtest/gtest.h>

#include "src/addons/card_facts.h"
#include "src/i18n.h"

using namespace tarnwick;
using Names = std::vector<std::string>;

namespace {

// Builds an installed folder whose raw name equals its name and whose toc is always engaged, so
// callers can later set author, dependencies or version through f.toc without checking it first.
core::InstalledFolder folder(std::string name, std::optional<std::string> version = {},
                             std::optional<std::uint32_t> interface = {}) {
  core::InstalledFolder f;
  f.name = std::move(name);
  f.raw_name = f.name;
  // The toc must exist before the next two lines assign into it; an empty optional here would make
  // those dereferences undefined.
  f.toc = core::Toc{};
  f.toc->version = std::move(version);
  f.toc->interface = interface;
  return f;
}

// Builds a download from a source id, a name and its folders; its page and links stay empty until
// a test assigns them.
core::Download download(std::string source, std::string name, std::vector<core::Folder> folders) {
  core::Download d;
  d.source = std::move(source);
  d.name = std::move(name);
  d.folders = std::move(folders);
  return d;
}

// Each test switches to English first because every expected string, such as "Installed 1.0 ·
// ...", is the English text.
struct CardFactsTest : ::testing::Test {
  void SetUp() override { apply_language(*fluent::parse_language_identifier("en")); }
};

}  // namespace

TEST_F(CardFactsTest, VersionLineNamesAFolderOnlyWhenItIsNotTheMainOne) {
  // Both folders are installed at 1.0, while the download offers DBM-Core at 1.0 and DBM-GUI at
  // 2.0. Only the second folder is behind, so the expected line names DBM-GUI in parentheses after
  // the new version.
  core::InstalledFolder main = folder("DBM-Core", "1.0"), second = folder("DBM-GUI", "1.0");
  core::InstalledAddon addon{{&main, &second}, nullptr};
  core::Entry entry{"DBM", "", {download("gh", "DBM", {{"DBM-Core", "1.0", {}, {}}, {"DBM-GUI", "2.0", {}, {}}})}, {}, {}};
  CardFacts facts;
  derive_card_facts(facts, {&entry, &addon}, nullptr);
  EXPECT_EQ(card_version_line(facts), "Installed 1.0 · New version 2.0 available (DBM-GUI)");
  // With DBM-Core offered at 0.5, the installed 1.0 is ahead, and the line says so instead of
  // offering an update.
  entry.downloads[0].folders = {{"DBM-Core", "0.5", {}, {}}};
  CardFacts behind;
  derive_card_facts(behind, {&entry, &addon}, nullptr);
  EXPECT_EQ(card_version_line(behind),
            "Installed 1.0 · Your version is newer than the 0.5 available to download");
  // Offered only: the download's first folder; with an author, joined by a middle dot.
  CardFacts offered;
  entry.downloads[0].folders = {{"DBM-Core", "3.0", {}, {}}};
  // The pair is the entry and then the installed addon. With no installed addon, the version comes
  // from the download's first folder, giving "Version 3.0".
  derive_card_facts(offered, {&entry, nullptr}, nullptr);
  EXPECT_EQ(card_version_line(offered), "Version 3.0");
  // With an author set and the main folder's version removed, the local-only line shows only the
  // author part.
  main.toc->author = "Tandanu";
  main.toc->version.reset();
  CardFacts local;
  derive_card_facts(local, {nullptr, &addon}, nullptr);
  EXPECT_EQ(card_version_line(local), "by Tandanu");
}

TEST_F(CardFactsTest, LinksLabelsAndFoldersLine) {
  // Two known sources. The "zz" download below matches neither, so it yields no link.
  const std::vector<core::Source> sources{{"gh", "GitHub", "https://github.com"}, {"wa", "Wago", "https://wago.io"}};
  core::Entry entry{"Bagnon", "", {download("gh", "Bagnon", {}), download("gh", "Bagnon-Classic", {}), download("zz", "x", {}),
                                   download("wa", "Bagnon", {})},
                    "wa", {}};
  entry.downloads[0].page = "https://github.com/tullamods/Bagnon";
  entry.downloads[0].links = {{"Wiki", "https://wiki"}, {"Page", "https://github.com/tullamods/Bagnon"}};
  entry.downloads[3].links = {{"Wiki again", "https://wiki"}, {"Forum", "https://forum"}};
  // The fourth download is passed as the picked one. The three expected links are the "wa" source
  // first, then one per GitHub download labelled "source · name". The "zz" download is skipped.
  const auto links = source_links(entry, &entry.downloads[3], sources);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].label, "Wago");
  EXPECT_EQ(links[0].address, "https://wago.io");
  EXPECT_EQ(links[1].label, "GitHub · Bagnon");
  // A download with a page uses that page as its link address; the second GitHub download has
  // none.
  EXPECT_EQ(links[1].address, "https://github.com/tullamods/Bagnon");
  EXPECT_EQ(links[2].label, "GitHub · Bagnon-Classic");
  Names labels;
  // The expected labels show that web_links drops "Page", whose address is already among the
  // source links, and "Wiki again", whose address repeats the first "Wiki".
  for (const auto& link : web_links(entry, links)) labels.push_back(link.label);
  EXPECT_EQ(labels, (Names{"Wiki", "Forum"}));
  EXPECT_EQ(local_link_label("https://www.example.com/addon/"), "example.com/addon");
  EXPECT_EQ(local_link_label("example.com"), "example.com");

  // The only folder is named in lowercase, so the line depends on how the display name compares
  // with it.
  core::InstalledFolder one = folder("bagnon");
  core::InstalledAddon addon{{&one}, nullptr};
  CardFacts facts;
  derive_card_facts(facts, {nullptr, &addon}, nullptr);
  facts.display_name = "Bagnon";
  // "Bagnon" and "bagnon" differ only in case, and that difference alone is expected to show the
  // folders line.
  EXPECT_TRUE(shows_folders_line(facts)) << "differs in case";
  facts.display_name = "bagnon";
  EXPECT_FALSE(shows_folders_line(facts));
}

TEST_F(CardFactsTest, MissingDependenciesAndMadeFor) {
  core::AddonScan scan;
  // The interfaces are 30300, 30000, 40000 and 30100. Only folders A and B get dependencies.
  scan.folders = {folder("A", {}, 30300), folder("B", {}, 30000), folder("C", {}, 40000), folder("D", {}, 30100)};
  scan.folders[0].toc->dependencies = {"LibA", "liba", "LibB"};
  scan.folders[1].toc->dependencies = {"LibA"};
  // The scan gets an empty load order and is marked complete, so none of the listed libraries can
  // be found in it.
  scan.archives = std::make_shared<core::mpq::LoadOrder>();
  scan.complete = true;
  core::InstalledAddon addon{{&scan.folders[0], &scan.folders[1]}, nullptr};
  // A lists LibA, liba and LibB, and B lists LibA. The expected result drops "liba" as a
  // case-insensitive repeat within A but keeps B's LibA, so repeats are removed per folder, not
  // across the addon.
  EXPECT_EQ(missing_dependency_names(scan, addon), (Names{"LibA", "LibB", "LibA"}));

  // The folders are given as A, B, D, C, yet the groups come out as 30000, 30100, 40000. They are
  // ordered by interface, and A's 30300 contributes no group.
  core::InstalledAddon many{{&scan.folders[0], &scan.folders[1], &scan.folders[3], &scan.folders[2]}, nullptr};
  CardFacts facts;
  derive_card_facts(facts, {nullptr, &many}, &scan);
  const auto groups = made_for_groups(facts);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].version, "WotLK 3.0");
  EXPECT_EQ(groups[1].version, "WotLK 3.1");
  EXPECT_EQ(groups[2].version, "Cataclysm");
  // Only 3.3.5a's own interface: nothing.
  core::InstalledAddon own{{&scan.folders[0]}, nullptr};
  CardFacts own_facts;
  derive_card_facts(own_facts, {nullptr, &own}, &scan);
  EXPECT_TRUE(made_for_groups(own_facts).empty());
  // An offered entry: the picked download's interfaces; two of one version group together.
  core::Entry entry{"X", "", {download("gh", "X", {{"X", {}, 20400, {}}, {"Y", {}, 20300, {}}})}, {}, {}};
  CardFacts offered;
  derive_card_facts(offered, {&entry, nullptr}, nullptr);
  const auto tbc = made_for_groups(offered);
  ASSERT_EQ(tbc.size(), 1u);
  EXPECT_EQ(tbc[0].interfaces, (std::vector<std::uint32_t>{20300, 20400}));
}
