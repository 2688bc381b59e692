// The Addons page's list: offers mixed with installed addons, status tests
// and counts, search, origin, both orders and leftover saved settings.
#include <gtest/gtest.h>

#include "core/mpq/load_order.h"
#include "core/text.h"
#include "src/addons/list_model.h"

using namespace tarnwick;
using core::Marker;

namespace {

using Names = std::vector<std::string>;

core::InstalledFolder folder(std::string name, std::optional<Marker> marker = {}, std::optional<std::string> version = {},
                             bool toc = true) {
  core::InstalledFolder f;
  f.name = std::move(name);
  f.raw_name = f.name;
  if (toc) {
    f.toc = core::Toc{};
    f.toc->version = std::move(version);
  }
  f.marker = std::move(marker);
  return f;
}

core::Entry entry(std::string name, std::string source, std::optional<std::string> updated = {},
                  std::optional<std::string> version = {}) {
  core::Download download;
  download.source = std::move(source);
  download.name = name;
  download.updated = std::move(updated);
  download.folders.push_back({name, std::move(version), std::nullopt, std::nullopt});
  return {name, "about " + name, {download}, std::nullopt, std::nullopt};
}

Names names(std::span<const AddonListItem> items) {
  Names out;
  for (const auto& item : items) out.push_back(item_display_name(item) + (is_offered(item) ? "" : is_local(item) ? "*" : "+"));
  return out;
}

std::size_t count_of(const StatusCounts& counts, StatusFilter filter) {
  for (const auto& [f, n] : counts) {
    if (f == filter) return n;
  }
  return 0;
}

// A catalog of three entries; a client with one of them installed (older),
// one entry's addon claimed by two entries, a marker of an unknown entry and
// a hand-installed folder without a `.toc`.
struct AddonsList : ::testing::Test {
  core::Catalog catalog;
  core::AddonScan scan;
  std::vector<core::InstalledAddon> installed;

  void SetUp() override {
    catalog.sources = {{"gh", "beta", ""}, {"wa", "Alpha", ""}, {"xx", "alpha", ""}};
    catalog.entries = {entry("Deadly Boss Mods", "gh", "2023-12-31", "2.0"), entry("Bagnon", "wa", "2024-05-01"),
                       entry("Atlas", "gh"), entry("Zeta", "gh", "2024-05-01")};
    catalog.entries[3].downloads[0].name = "Deadly Boss Mods";  // claims the same addon
    for (auto i : {0, 3}) catalog.entries[i].downloads[0].folders[0] = {"DBM-Core", "2.0", std::nullopt, std::nullopt};
    scan.folders = {folder("DBM-Core", Marker{"gh", "Deadly Boss Mods", ""}, "1.0"),
                    folder("Gone", Marker{"wa", "Removed Entry", ""}), folder("Handmade"),
                    folder("NoToc", std::nullopt, {}, false)};
    installed = core::group_installed_folders(scan);
  }
};

}  // namespace

TEST_F(AddonsList, ItemsOrdersAndCounts) {
  const auto items = build_addon_list(catalog, installed);
  // A folder without `.toc` is no addon until a complete index says the game lacks it.
  EXPECT_EQ(names(items), (Names{"Deadly Boss Mods+", "Bagnon", "Atlas", "Zeta+", "Handmade*", "Removed Entry*"}));

  const auto all = visible_items(items, {}, {}, &scan);
  EXPECT_EQ(names(all), (Names{"Atlas", "Bagnon", "Deadly Boss Mods+", "Handmade*", "Removed Entry*", "Zeta+"}));
  ListSettings by_date{StatusFilter::All, core::AnySource{}, SortOrder::Updated};
  EXPECT_EQ(names(visible_items(items, by_date, {}, &scan)),
            (Names{"Bagnon", "Zeta+", "Deadly Boss Mods+", "Atlas", "Handmade*", "Removed Entry*"}));

  const auto counts = count_statuses(items, &scan, core::AnySource{}, {}, 0);
  EXPECT_EQ(count_of(counts, StatusFilter::All), 6u);
  EXPECT_EQ(count_of(counts, StatusFilter::Installed), 4u);
  EXPECT_EQ(count_of(counts, StatusFilter::Updatable), 2u);  // both claims of the older DBM
  EXPECT_EQ(count_of(counts, StatusFilter::NotInstalled), 2u);
  // Without an archive index a folder without `.toc` needs no attention.
  EXPECT_EQ(count_of(counts, StatusFilter::Attention), 0u);

  // Origins: the unknown marker matches its source, not Manual; the hand-made folder only Manual.
  EXPECT_EQ(names(visible_items(items, {StatusFilter::All, core::InstalledManually{}, SortOrder::Name}, {}, &scan)),
            (Names{"Handmade*"}));
  EXPECT_EQ(names(visible_items(items, {StatusFilter::Installed, core::OneSource{"wa"}, SortOrder::Name}, {}, &scan)),
            (Names{"Removed Entry*"}));
  EXPECT_EQ(origin_options(catalog),
            (std::vector<core::OriginFilter>{core::AnySource{}, core::OneSource{"wa"}, core::OneSource{"xx"},
                                             core::OneSource{"gh"}, core::InstalledManually{}}));
}

TEST_F(AddonsList, NoClientOffersEverything) {
  const auto items = build_addon_list(catalog, {});
  const auto counts = count_statuses(items, nullptr, core::AnySource{}, {}, leftover_addons(nullptr, {}).size());
  EXPECT_EQ(count_of(counts, StatusFilter::All), 4u);
  EXPECT_EQ(count_of(counts, StatusFilter::NotInstalled), 4u);
  for (auto f : {StatusFilter::Installed, StatusFilter::Updatable, StatusFilter::Attention, StatusFilter::Leftover}) {
    EXPECT_EQ(count_of(counts, f), 0u);
  }
}

TEST_F(AddonsList, SearchTermsMustAllOccur) {
  const auto terms = search_terms("  Deadly \t  BOSS ");
  EXPECT_EQ(terms, (Names{"deadly", "boss"}));
  EXPECT_TRUE(search_terms(" \u3000 ").empty());
  EXPECT_EQ(search_terms("ΟΔΟΣ"), (Names{"οδος"}));  // the final sigma
  const auto items = build_addon_list(catalog, installed);
  // An installed entry is searched by the entry's texts, not its addon's.
  EXPECT_EQ(names(visible_items(items, {}, terms, &scan)), (Names{"Deadly Boss Mods+"}));
  EXPECT_EQ(names(visible_items(items, {}, search_terms("deadly atlas"), &scan)), (Names{}));
  EXPECT_TRUE(filters_active(terms, core::AnySource{}));
  EXPECT_TRUE(filters_active({}, core::InstalledManually{}));
  EXPECT_FALSE(filters_active({}, core::AnySource{}));
}

TEST_F(AddonsList, LeftoversNeedACompleteIndexAndMatchByName) {
  scan.saved["myaddon"] = {"WTF/Account/X/SavedVariables/MyAddon.lua", "WTF/Account/X/SavedVariables/MyAddon.lua.bak"};
  scan.saved["dbm-core"] = {"WTF/Account/X/SavedVariables/DBM-Core.lua"};
  EXPECT_TRUE(leftover_addons(&scan, {}).empty());
  auto index = std::make_shared<core::mpq::LoadOrder>();
  scan.archives = index;
  EXPECT_TRUE(leftover_addons(&scan, {}).empty()) << "an incomplete index can't tell";
  scan.complete = true;
  const auto leftovers = leftover_addons(&scan, {});
  ASSERT_EQ(leftovers.size(), 1u);
  EXPECT_EQ(core::lower_ascii(leftovers[0].name), "myaddon");
  EXPECT_EQ(leftovers[0].files->size(), 2u);
  EXPECT_TRUE(leftover_addons(&scan, search_terms("bagnon")).empty());
  // With a complete index lacking its `.toc`, the folder without one is an addon that needs attention.
  installed = core::group_installed_folders(scan);
  const auto items = build_addon_list(catalog, installed);
  EXPECT_EQ(names(visible_items(items, {StatusFilter::Attention, core::AnySource{}, SortOrder::Name}, {}, &scan)),
            (Names{"NoToc*"}));
}
