// The archive load order (slots, stock archives, ranks, the provider index),
// the needs of changed rows and models, and the findings over them.
#include <gtest/gtest.h>

#include "core/mpq/findings.h"
#include "core/mpq/inspect.h"
#include "core/mpq/load_order.h"
#include "core/mpq/needs.h"

namespace tarnwick::core::mpq {
namespace {

using Slot = ArchiveSlot;

// Files in these tests are identified by the hash of their name, which folds case and slash
// direction.
Print print(std::string_view name) { return hash_mpq_name(name); }

// Facts holding the named files (a leading '-' marks a delete marker).
std::shared_ptr<Facts> holding(std::initializer_list<std::string_view> names) {
  // A fresh Facts per call, so archives share entries only when a test shares the pointer.
  auto facts = std::make_shared<Facts>();
  for (std::string_view name : names) {
    // "-A.blp" marks A.blp as a delete marker; the name is stored without the dash.
    const bool deleted = name.starts_with('-');
    if (deleted) name.remove_prefix(1);
    // The kind comes from classify_file and the name is recorded, so every held file here is also
    // named.
    facts->files[print(name)] = File{classify_file(name), deleted};
    facts->names[print(name)] = std::string(name);
  }
  return facts;
}

// Archives by path, ranked as the scan ranks them, resolved for the locale.
LoadOrder order_of(std::vector<std::pair<std::string, SharedFacts>> archives, Locale locale = Locale::enUS) {
  std::vector<std::string> paths;
  for (const auto& [path, facts] : archives) paths.push_back(path);
  // rank_archives gives each path an optional rank, in input order; paths the client doesn't load
  // get none.
  const auto ranks = rank_archives(paths, locale);
  std::vector<RankedArchive> ranked;
  for (std::size_t i = 0; i < archives.size(); ++i) {
    // Unranked archives are dropped here, so a path such as patch-10 never reaches the load order.
    if (ranks[i]) ranked.push_back({archives[i].first, archives[i].second, *ranks[i]});
  }
  // The resolved order lists archives highest rank first and carries the provider index and the
  // needs.
  return resolve_load_order(ranked, locale);
}

std::vector<std::string> paths_of(const LoadOrder& order) {
  std::vector<std::string> out;
  for (const auto& a : order.archives) out.push_back(a.path);
  return out;
}

TEST(ArchiveSlots, ForAnEnUsClient) {
  const std::pair<std::string_view, Slot> loaded[] = {
      {"Data\\expansion.MPQ", Slot{Slot::Base{49}}},
      {"DATA/LICHKING.mpq", Slot{Slot::Base{48}}},
      {"Data\\enUS\\locale-enUS.MPQ", Slot{Slot::Base{45}}},
      {"Data/enUS/lichking-speech-enUS.MPQ", Slot{Slot::Base{40}}},
      {"Data\\enUS\\patch-enUS.MPQ", Slot{Slot::LocalePatch{}}},
      {"Data\\patch.MPQ", Slot{Slot::Patch{}}},
      {"Data\\patch-2.MPQ", Slot{Slot::Numbered{"data\\patch-2.mpq"}}},
      {"Data\\Patch-Z.MPQ", Slot{Slot::Numbered{"data\\patch-z.mpq"}}},
      {"Data\\enUS\\patch-enUS-4.MPQ", Slot{Slot::Numbered{"data\\enus\\patch-enus-4.mpq"}}},
      {"Data\\patch-\xC3\xA9.MPQ", Slot{Slot::Numbered{"data\\patch-\xC3\xA9.mpq"}}},
  };
  // Numbered keys are the path with ASCII letters lowered and backslashes kept; the two bytes of é
  // pass through unchanged.
  for (const auto& [path, slot] : loaded) EXPECT_EQ(archive_slot(path, Locale::enUS), slot) << path;
  // Rejected: two-digit or empty suffixes, locale archives outside their own locale folder or of
  // another locale, a deeper folder, a trailing extension, a missing or doubled Data folder, and
  // an empty base name.
  for (const std::string_view path :
       {"Data\\patch-10.MPQ", "Data\\patch-.MPQ", "Data\\patch-enUS.MPQ", "Data\\locale-enUS.MPQ",
        "Data\\enUS\\expansion.MPQ", "Data\\frFR\\patch-frFR-2.MPQ", "Data\\enUS\\sub\\patch-enUS-2.MPQ",
        "Data\\patch-2.MPQ.backup", "patch.MPQ", "Data\\\\patch.MPQ", "Other\\patch.MPQ", "Data\\.mpq"}) {
    EXPECT_EQ(archive_slot(path, Locale::enUS), Slot{Slot::NotLoaded{}}) << path;
  }
  // Slot order: by alternative, then priority or key; a non-ASCII key sorts
  // after every ASCII one.
  EXPECT_LT(Slot{Slot::Base{49}}, Slot{Slot::LocalePatch{}});
  // Within Base, a higher priority sorts later.
  EXPECT_LT(Slot{Slot::Base{40}}, Slot{Slot::Base{41}});
  EXPECT_LT(Slot{Slot::Patch{}}, Slot{Slot::Numbered{"data\\patch-2.mpq"}});
  // z is ASCII, while é starts with a byte of 0x80 or more, so the é key sorts after.
  EXPECT_LT(Slot{Slot::Numbered{"data\\patch-z.mpq"}}, Slot{Slot::Numbered{"data\\patch-\xC3\xA9.mpq"}});
}

TEST(StockArchives, TheSixteenTheGameShips) {
  // Matching folds case and slash direction, as the lower-case data/ENUS path shows.
  EXPECT_TRUE(is_stock_archive("Data\\patch-3.MPQ", Locale::enUS));
  EXPECT_TRUE(is_stock_archive("data/ENUS/Patch-enUS-3.mpq", Locale::enUS));
  EXPECT_TRUE(is_stock_archive("Data\\enUS\\lichking-speech-enUS.MPQ", Locale::enUS));
  EXPECT_TRUE(is_stock_archive("Data\\common-2.MPQ", Locale::enUS));
  // patch-4 is not among the shipped archives.
  EXPECT_FALSE(is_stock_archive("Data\\patch-4.MPQ", Locale::enUS));
  // The enGB patch is not stock for an enUS client, and patch.MPQ inside the locale folder is not
  // the shipped one.
  EXPECT_FALSE(is_stock_archive("Data\\enGB\\patch-enGB.MPQ", Locale::enUS));
  EXPECT_FALSE(is_stock_archive("Data\\enUS\\patch.MPQ", Locale::enUS));
}

TEST(LoadOrderTest, RanksAndOrderOfAnEnUsClient) {
  const std::vector<std::string> base = {
      "Data\\expansion.MPQ",          "Data\\lichking.MPQ",
      "Data\\common.MPQ",             "Data\\common-2.MPQ",
      "Data\\enUS\\locale-enUS.MPQ",  "Data\\enUS\\speech-enUS.MPQ",
      "Data\\enUS\\expansion-locale-enUS.MPQ", "Data\\enUS\\lichking-locale-enUS.MPQ",
      "Data\\enUS\\expansion-speech-enUS.MPQ", "Data\\enUS\\lichking-speech-enUS.MPQ"};
  const std::vector<std::string> patches = {"Data\\enUS\\patch-enUS.MPQ", "Data\\patch.MPQ",
                                            "Data\\enUS\\patch-enUS-2.MPQ", "Data\\enUS\\patch-enUS-3.MPQ",
                                            "Data\\patch-2.MPQ", "Data\\patch-3.MPQ", "Data\\patch-10.MPQ"};
  std::vector<std::string> all = patches;
  all.insert(all.end(), base.begin(), base.end());
  // Patches rank from 64 upward in slot order: the locale patch 64, patch.MPQ 65, then numbered
  // keys in byte order, enUS-2 66, enUS-3 67, patch-2 68, patch-3 69; patch-10 gets none.
  const auto ranks = rank_archives(all, Locale::enUS);
  EXPECT_EQ(std::vector<std::optional<std::uint32_t>>(ranks.begin(), ranks.begin() + 7),
            (std::vector<std::optional<std::uint32_t>>{64, 65, 66, 67, 68, 69, std::nullopt}));
  // Base archives take their priority as rank: expansion 49, lichking-speech 40.
  EXPECT_EQ(ranks[7], 49u);
  EXPECT_EQ(ranks[16], 40u);

  std::vector<std::pair<std::string, SharedFacts>> archives;
  for (const auto& path : all) {
    // patch-2 (rank 68) and patch-enUS-3 (rank 67) both hold the file, so the higher rank must
    // provide it.
    archives.push_back({path, path == "Data\\patch-2.MPQ" || path == "Data\\enUS\\patch-enUS-3.MPQ"
                                  ? holding({"Both\\File.blp"})
                                  : holding({})});
  }
  const LoadOrder order = order_of(archives);
  EXPECT_EQ(paths_of(order),
            (std::vector<std::string>{"Data\\patch-3.MPQ", "Data\\patch-2.MPQ", "Data\\enUS\\patch-enUS-3.MPQ",
                                      "Data\\enUS\\patch-enUS-2.MPQ", "Data\\patch.MPQ", "Data\\enUS\\patch-enUS.MPQ",
                                      "Data\\expansion.MPQ", "Data\\lichking.MPQ", "Data\\common.MPQ",
                                      "Data\\common-2.MPQ", "Data\\enUS\\locale-enUS.MPQ",
                                      "Data\\enUS\\speech-enUS.MPQ", "Data\\enUS\\expansion-locale-enUS.MPQ",
                                      "Data\\enUS\\lichking-locale-enUS.MPQ", "Data\\enUS\\expansion-speech-enUS.MPQ",
                                      "Data\\enUS\\lichking-speech-enUS.MPQ"}));
  // The print folds case and slashes, so this spelling finds Both\\File.blp.
  const Provider both = find_provider(plain_view(order), print("both/file.BLP"));
  EXPECT_EQ(both.state, ProviderState::Provided);
  // patch-2 sits at place 1, right after patch-3.
  EXPECT_EQ(order.archives[both.place].path, "Data\\patch-2.MPQ");
  // The first archive, patch-3, is one the game ships, so it is flagged stock.
  EXPECT_TRUE(order.archives[0].stock);
  EXPECT_EQ(order.locale, Locale::enUS);
  EXPECT_EQ(find_provider(plain_view(order), print("nothing")).state, ProviderState::NoProvider);
}

TEST(LoadOrderTest, LocalePatchKeysOfRuRuSortAfterDataPatches) {
  // The ruRU key "data\\ruru\\patch-ruru-2.mpq" passes "data\\patch-3.mpq" at the letter after the
  // first backslash ('r' after 'p'), so the locale patch ranks higher and comes first; enUS's 'e'
  // sorts before 'p', which put it lower.
  const LoadOrder order = order_of({{"Data\\patch-3.MPQ", holding({})}, {"Data\\ruRU\\patch-ruRU-2.MPQ", holding({})}},
                                   Locale::ruRU);
  EXPECT_EQ(paths_of(order), (std::vector<std::string>{"Data\\ruRU\\patch-ruRU-2.MPQ", "Data\\patch-3.MPQ"}));
}

TEST(LoadOrderTest, DeleteMarkersAndEqualRanks) {
  // patch-5's key sorts after patch-4's, so patch-5 ranks higher and its delete marker hides
  // patch-4's A.blp.
  const LoadOrder order = order_of({{"Data\\patch-5.MPQ", holding({"-A.blp"})}, {"Data\\patch-4.MPQ", holding({"A.blp"})}});
  const Provider a = find_provider(plain_view(order), print("A.blp"));
  EXPECT_EQ(a.state, ProviderState::Deleted);
  // place is the marker archive's, patch-5 at 0.
  EXPECT_EQ(a.place, 0u);
  EXPECT_FALSE(is_available(plain_view(order), a));
  // Equal ranks: the paths as given, byte by byte, so case counts.
  const std::vector<RankedArchive> same = {{"b.MPQ", holding({}), 70}, {"B.MPQ", holding({}), 70}, {"a.MPQ", holding({}), 70}};
  const LoadOrder tied = resolve_load_order(same, Locale::enUS);
  // Byte order puts 'B' (0x42) before 'a' (0x61) before 'b' (0x62).
  EXPECT_EQ(paths_of(tied), (std::vector<std::string>{"B.MPQ", "a.MPQ", "b.MPQ"}));
  EXPECT_EQ(tied.archives[0].slot, Slot{Slot::Base{70}});  // not loaded by the game: its rank as priority
  // The facts are shared, not copied.
  EXPECT_EQ(tied.archives[0].facts.get(), same[1].facts.get());
}

TEST(LoadOrderTest, OverlayView) {
  const LoadOrder base = order_of({{"Data\\patch-3.MPQ", holding({"A.blp"})}, {"Data\\patch.MPQ", holding({"B.blp"})}});
  // The view: a release archive first, then the base's patch.MPQ; patch-3 left out.
  LoadedArchive release;
  release.path = "Data\\patch-9.MPQ";
  release.facts = holding({"-B.blp", "C.blp"});
  // The view holds the release at 0 and the base's patch.MPQ, at place 1 in the base order, at 1.
  const std::vector<LoadedArchive> archives = {release, base.archives[1]};
  ProviderOverlay overlay;
  overlay.added_prints = {print("B.blp"), print("C.blp")};
  // places maps each base place to a view place: patch-3 (0) has none, patch.MPQ (1) is at 1.
  overlay.places = {std::nullopt, 1u};
  const ProviderView view{archives, &base.index, &overlay};
  // The release comes first and deletes B, so patch.MPQ's B is hidden.
  EXPECT_EQ(find_provider(view, print("B.blp")).state, ProviderState::Deleted);
  EXPECT_EQ(find_provider(view, print("C.blp")).state, ProviderState::Provided);
  EXPECT_EQ(find_provider(view, print("A.blp")).state, ProviderState::NoProvider);  // left out
  // An extra entry for a base place that doesn't exist changes nothing for A.
  overlay.places = {std::nullopt, std::nullopt, 1u};
  EXPECT_EQ(find_provider(view, print("A.blp")).state, ProviderState::NoProvider);
}

TEST(LoadOrderTest, AddonHeldAfterResolving) {
  const LoadOrder order = order_of({{"Data\\patch.MPQ", holding({"interface/addons/myaddon/MYADDON.TOC"})}});
  // The toc under interface/addons/myaddon/ matches the name MyAddon without regard to case.
  EXPECT_EQ(archives_hold_addon(&order, false, "MyAddon"), AddonHeld::Present);
  // For an addon no archive holds, the flag decides: set gives Absent, cleared gives Undecided;
  // with no order at all the answer is Undecided either way.
  EXPECT_EQ(archives_hold_addon(&order, true, "Other"), AddonHeld::Absent);
  EXPECT_EQ(archives_hold_addon(&order, false, "Other"), AddonHeld::Undecided);
  EXPECT_EQ(archives_hold_addon(nullptr, true, "MyAddon"), AddonHeld::Undecided);
}

TEST(ModelFileName, MdxAndMdlBecomeM2) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Creature\\Wolf\\Wolf.MDX", "Creature\\Wolf\\Wolf.m2"}, {"Wolf.mdl", "Wolf.m2"}, {"Wolf.m2", "Wolf.m2"},
      {"Wolf.mdx2", "Wolf.mdx2"}, {"Wolf.", "Wolf."}, {"Wolf", "Wolf"}, {"a.b\\Wolf", "a.b\\Wolf"},
  };
  // Only a final .mdx or .mdl, in any case, becomes .m2; .mdx2, a bare trailing dot, no extension
  // and a dot in a folder name pass unchanged.
  for (const auto& [name, file] : cases) EXPECT_EQ(model_file_name(name), file) << name;
}

// A patch's needs over a stock archive and others.
struct ReferenceNeeds : ::testing::Test {
  std::vector<std::string> unmet(const LoadOrder& order) {
    std::vector<std::string> out;
    for (const auto& need : order.needs) {
      // A need with no name shows as "(print)", so tests can still count it.
      if (!need.met) out.push_back(need.name.value_or("(print)"));
    }
    return out;
  }
  std::vector<Print> met(const LoadOrder& order) {
    std::vector<Print> out;
    for (const auto& need : order.needs) {
      // A met need reports its first candidate.
      if (need.met) out.push_back(need.candidates.front());
    }
    return out;
  }
};

TEST_F(ReferenceNeeds, CreatureDisplayTextures) {
  auto patch = holding({"DBFilesClient\\CreatureModelData.dbc", "DBFilesClient\\CreatureDisplayInfo.dbc",
                        "Creature\\Wolf\\WolfSkin.blp"});
  // The expected names show textures looked up in the model's folder: Creature\\Wolf for Wolf.mdx,
  // and the top level for Bear.mdx, which has no folder.
  patch->tables.creature_model_data = {{1, "Creature\\Wolf\\Wolf.mdx"}, {2, "Bear.mdx"}};
  patch->tables.creature_display_info = {{7, CreatureDisplay{1, {"WolfSkin", "", "WolfSkinGrey"}}},
                                         {8, CreatureDisplay{2, {"BearSkin", "", ""}}},
                                         {9, CreatureDisplay{99, {"Nobody", "", ""}}}};
  const LoadOrder order = order_of({{"Data\\patch-4.MPQ", patch}});
  // Table 0 first: the two models (neither held), then the displays' textures.
  EXPECT_EQ(unmet(order), (std::vector<std::string>{"Creature\\Wolf\\Wolf.m2", "Bear.m2",
                                                    "Creature\\Wolf\\WolfSkinGrey.blp", "BearSkin.blp"}));
  // Only WolfSkin.blp is held, so it is the one met need.
  EXPECT_EQ(met(order), (std::vector<Print>{print("Creature\\Wolf\\WolfSkin.blp")}));
  // The first need belongs to the model table, at place 0, the patch's position in the order.
  const Need& first = order.needs[0];
  EXPECT_EQ(first.owner_name, std::optional<std::string>("DBFilesClient\\CreatureModelData.dbc"));
  EXPECT_EQ(first.owner, print("DBFilesClient\\CreatureModelData.dbc"));
  EXPECT_EQ(first.owner_kind, OwnerKind::DisplayTable);
  EXPECT_EQ(first.place, 0u);
}

TEST_F(ReferenceNeeds, CreatureDisplaysNeedAProviderOfTheModelTable) {
  auto patch = holding({"DBFilesClient\\CreatureDisplayInfo.dbc"});
  patch->tables.creature_display_info = {{7, CreatureDisplay{1, {"WolfSkin", "", ""}}}};
  // With no archive providing the model table, the display row adds no need.
  EXPECT_TRUE(order_of({{"Data\\patch-4.MPQ", patch}}).needs.empty());
}

TEST_F(ReferenceNeeds, RowsEqualToTheShippedRowsNeedNothing) {
  // The shipped patch-3, slimmed as the scan slims it.
  Facts shipped = *holding({"DBFilesClient\\CreatureModelData.dbc", "DBFilesClient\\CreatureDisplayInfo.dbc",
                            "DBFilesClient\\GameObjectDisplayInfo.dbc"});
  shipped.tables.creature_model_data = {{1, "Creature\\Wolf\\Wolf.mdx"}};
  shipped.tables.creature_display_info = {{7, CreatureDisplay{1, {"WolfSkin", "", ""}}}};
  shipped.tables.game_object_display_info = {{1, "World\\Door.mdx"}, {2, "World\\Gate.mdx"}};
  // Slimming patch-3 keeps the model table's rows and turns the other tables into prints, which
  // the comparison below still matches.
  auto stock = std::make_shared<Facts>(slim_stock_facts("Data\\patch-3.MPQ", shipped, Locale::enUS));
  auto patch = holding({"DBFilesClient\\CreatureModelData.dbc", "DBFilesClient\\CreatureDisplayInfo.dbc",
                        "DBFilesClient\\GameObjectDisplayInfo.dbc"});
  patch->tables.creature_model_data = {{1, "creature/wolf/WOLF.MDX"}};                         // same but for case
  patch->tables.creature_display_info = {{7, CreatureDisplay{1, {"wolfskin", "", ""}}}};        // same
  patch->tables.game_object_display_info = {{1, "World/Door.mdx"}, {2, "World\\Gate2.mdx"}};  // 2 changed
  // patch-4 ranks above patch-3, so its tables are the first providers, and each row is compared
  // with the shipped one.
  const LoadOrder order = order_of({{"Data\\patch-3.MPQ", stock}, {"Data\\patch-4.MPQ", patch}});
  // Only Gate2 differs once case and slashes are folded, so only its model is needed.
  EXPECT_EQ(unmet(order), (std::vector<std::string>{"World\\Gate2.m2"}));

  // A table whose first provider is shipped adds nothing, whatever a lower patch carries.
  const LoadOrder shadowed = order_of({{"Data\\patch-3.MPQ", stock}, {"Data\\patch-2.MPQ", patch}});
  EXPECT_TRUE(shadowed.needs.empty());
}

TEST_F(ReferenceNeeds, ItemDisplays) {
  auto patch = holding({"DBFilesClient\\ItemDisplayInfo.dbc", "Item\\ObjectComponents\\Head\\Helm_Plate_D_01_HuM.m2",
                        "Item\\TextureComponents\\TorsoUpperTexture\\Chest_F.blp"});
  ItemDisplay row;
  row.models = {"Helm_Plate_D_01.mdx", "Missing.mdx"};
  row.model_textures = {"HelmTex", "MissingTex"};
  row.icons = {"INV_Helm", ""};
  row.components[3] = "Chest";
  row.components[4] = "Legs";
  patch->tables.item_display_info = {{3, row}};
  const LoadOrder order = order_of({{"Data\\patch-4.MPQ", patch}});
  // Six needs, in this order: the helm model, its texture, the missing model, the icon, then the
  // chest and legs components; the empty icon adds none.
  ASSERT_EQ(order.needs.size(), 6u);
  EXPECT_TRUE(order.needs[0].met);  // the helm, through its race model
  // Any one of these candidates meets the need, and the patch holds the HuM one.
  EXPECT_EQ(order.needs[0].candidates.size(), 29u);
  EXPECT_EQ(order.needs[1].name, std::optional<std::string>("Item\\ObjectComponents\\Head\\HelmTex.blp"));
  EXPECT_EQ(order.needs[2].name, std::optional<std::string>("Item\\ObjectComponents\\Head\\Missing.m2"));
  EXPECT_EQ(order.needs[3].name, std::optional<std::string>("Interface\\Icons\\INV_Helm.blp"));
  // Chest_F.blp is held, so the chest need is met; the legs need, named Legs_U.blp, is not.
  EXPECT_TRUE(order.needs[4].met);  // only its F variant is there
  EXPECT_EQ(order.needs[5].name,
            std::optional<std::string>("Item\\TextureComponents\\TorsoLowerTexture\\Legs_U.blp"));
}

TEST_F(ReferenceNeeds, OtherTablesAndModels) {
  auto patch = holding({"DBFilesClient\\CreatureDisplayInfoExtra.dbc", "DBFilesClient\\SpellVisualEffectName.dbc",
                        "Spells\\Fire.m2", "Creature\\A.m2", "Creature\\B.m2"});
  // The expected name shows the baked texture looked for under Textures\\BakedNpcTextures.
  patch->tables.creature_display_info_extra = {{5, "Baked.blp"}};
  patch->tables.spell_visual_effect_name = {{1, "Spells\\Fire.mdl"}};
  patch->models[print("Creature\\A.m2")] = ModelNeeds{{print("Creature\\A00.skin"), print("Spells\\Fire.m2")}};
  patch->models[print("Creature\\B.m2")] = ModelNeeds{{print("Creature\\B00.skin")}};
  patch->models[print("Spells\\Fire.m2")] = ModelUnloadable{"MD21"};
  // patch-5 ranks above patch-4, so B.m2 comes from patch-5, whose facts list no needs for it.
  auto higher = holding({"Creature\\B.m2"});  // overrides B: its needs are not the lower patch's
  const LoadOrder order = order_of({{"Data\\patch-4.MPQ", patch}, {"Data\\patch-5.MPQ", higher}});
  // The unnamed A00.skin print shows as "(print)"; Fire.m2 is held by patch-4 even though it can't
  // be loaded, so the effect's need is met.
  EXPECT_EQ(unmet(order), (std::vector<std::string>{"Textures\\BakedNpcTextures\\Baked.blp", "(print)"}));
  const Need& model = order.needs.back();
  EXPECT_EQ(model.owner_kind, OwnerKind::ModelFile);
  EXPECT_EQ(model.owner, print("Creature\\A.m2"));
  // A's need sits at place 1, patch-4's position after patch-5.
  EXPECT_EQ(model.place, 1u);
  EXPECT_EQ(model.owner_name, std::nullopt);
  EXPECT_TRUE(order.needs[order.needs.size() - 1].met);  // Spells\Fire.m2 is held
  EXPECT_EQ(order.needs.size(), 4u);                      // the baked texture, the effect, A's two needs
}

TEST(Findings, UnmetNeedsThatSetAsideArchivesHold) {
  auto patch = holding({"DBFilesClient\\SpellVisualEffectName.dbc", "Creature\\A.m2"});
  patch->tables.spell_visual_effect_name = {{1, "Spells\\Fire.mdx"}, {2, "Spells\\Ice.mdx"}, {3, "Spells\\Held.mdx"}};
  patch->models[print("Creature\\A.m2")] = ModelNeeds{{print("Creature\\A.blp")}};
  auto held = holding({"Spells\\Held.m2"});
  const LoadOrder order = order_of({{"Data\\patch-4.MPQ", patch}, {"Data\\patch-5.MPQ", held}});
  // With nothing set aside, no archive can hold the unmet files, so there are no findings.
  EXPECT_TRUE(list_unmet_needs(order, {}).empty());

  // Fire is held by both set-aside archives, Ice only as a marker, Held is already met through
  // patch-5, and A.blp is held only by patch-7.
  const std::vector<SetAsideArchive> aside = {
      {"Data\\patch-6.MPQ.bak", holding({"Spells\\Fire.m2", "-Spells\\Ice.m2", "Spells\\Held.m2"})},
      {"Data\\Off\\patch-7.MPQ", holding({"Spells\\Fire.m2", "Creature\\A.blp"})},
  };
  const auto findings = list_unmet_needs(order, aside);
  ASSERT_EQ(findings.size(), 2u);  // Ice only as a delete marker, Held met by a loaded archive
  EXPECT_EQ(findings[0].archive, "Data\\patch-4.MPQ");
  EXPECT_EQ(findings[0].owner, (NamedFile{"DBFilesClient\\SpellVisualEffectName.dbc",
                                          print("DBFilesClient\\SpellVisualEffectName.dbc"), FileKind::tables}));
  // The effect's .mdx name becomes the wanted model's .m2 name.
  EXPECT_EQ(findings[0].wanted, (NamedFile{"Spells\\Fire.m2", print("Spells\\Fire.m2"), FileKind::models}));
  EXPECT_EQ(findings[0].holders, (std::vector<std::string>{"Data\\patch-6.MPQ.bak", "Data\\Off\\patch-7.MPQ"}));
  EXPECT_EQ(findings[1].owner, (NamedFile{"Creature\\A.m2", print("Creature\\A.m2"), FileKind::models}));
  // A.blp is known only by print here, so the wanted file has no name and kind other.
  EXPECT_EQ(findings[1].wanted, (NamedFile{std::nullopt, print("Creature\\A.blp"), FileKind::other}));
  EXPECT_EQ(findings[1].holders, (std::vector<std::string>{"Data\\Off\\patch-7.MPQ"}));
}

TEST(Findings, NamingFilesByPrint) {
  const LoadOrder order = order_of({{"Data\\patch-4.MPQ", holding({"Tex\\A.blp"})}});
  const Print table = print("DBFilesClient\\ItemDisplayInfo.dbc");
  // The table's name is found even though no archive in the order holds it.
  EXPECT_EQ(file_name_for_print(order.archives, table, std::nullopt, {}, std::nullopt),
            (NamedFile{"DBFilesClient\\ItemDisplayInfo.dbc", table, FileKind::tables}));
  // The name held in the order wins, and the kind comes from that name, not from the sounds
  // fallback.
  EXPECT_EQ(file_name_for_print(order.archives, print("tex/a.BLP"), std::nullopt, {}, FileKind::sounds).name,
            std::optional<std::string>("Tex\\A.blp"));
  const std::vector<SharedFacts> further = {holding({"Other\\B.wav"})};
  // Facts passed as further are searched too.
  EXPECT_EQ(file_name_for_print(order.archives, print("Other\\B.wav"), std::nullopt, further, std::nullopt).kind,
            FileKind::sounds);
  // With no name anywhere, the fallback kind is used.
  EXPECT_EQ(file_name_for_print(order.archives, print("x"), std::nullopt, {}, FileKind::world),
            (NamedFile{std::nullopt, print("x"), FileKind::world}));
  // A given name sets the kind by its extension, overriding the fallback.
  EXPECT_EQ(file_name_for_print(order.archives, print("x"), "given.lua", {}, FileKind::world).kind, FileKind::interface);
  // name_in_archives looks up by print, so any case or slash spelling finds the stored name.
  EXPECT_EQ(name_in_archives(order.archives, print("TEX\\A.BLP")), std::optional<std::string>("Tex\\A.blp"));
  EXPECT_EQ(name_in_archives(order.archives, print("none")), std::nullopt);

  // A need's own name stands for a wanted file nobody names.
  Need need;
  need.candidates = {print("Textures\\X.blp")};
  need.name = "Textures\\X.blp";
  need.place = 5;
  need.owner = print("Creature\\A.m2");
  need.owner_kind = OwnerKind::ModelFile;
  const UnmetNeed described = describe_file(order.archives, need);
  // Place 5 lies past the order's one archive, and the archive text comes back empty.
  EXPECT_EQ(described.archive, "");
  // The need's own name names the wanted file, and its kind is textures by extension.
  EXPECT_EQ(described.wanted, (NamedFile{"Textures\\X.blp", print("Textures\\X.blp"), FileKind::textures}));
  EXPECT_EQ(described.owner, (NamedFile{std::nullopt, print("Creature\\A.m2"), FileKind::models}));

  // The file, named nowhere, keeps the kind it is given; the second path is kept as given.
  const OverriddenFile overridden =
      make_finding(order.archives, print("Z"), {}, File{FileKind::textures, false}, "Data\\patch-4.MPQ", "mod.MPQ");
  EXPECT_EQ(overridden.file, (NamedFile{std::nullopt, print("Z"), FileKind::textures}));
  EXPECT_EQ(overridden.second, "mod.MPQ");
  // path_key folds case and slash direction.
  EXPECT_EQ(path_key("Data\\EnUS\\Patch-enUS-4.MPQ"), path_key("data/enus/patch-enus-4.mpq"));
}

TEST(Findings, SortingAndDroppingRepeats) {
  const auto named = [](std::string_view name) { return NamedFile{std::string(name), print(name), FileKind::other}; };
  std::vector<BrokenNeed> list = {
      {"b.MPQ", "p1", named("o"), named("w")}, {"a.MPQ", "p2", named("o"), named("w")},
      {"a.MPQ", "p1", named("o"), named("w")}, {"a", "p1", named("o"), named("w")},
      {"b.MPQ", "p1", named("o"), named("w")},
  };
  // "a" sorts before "a.MPQ" as its prefix; a.MPQ p2 staying ahead of p1 shows that the provider
  // is not part of the sort key.
  sort_findings(list);
  EXPECT_EQ(list[0].archive, "a");
  EXPECT_EQ(list[1].provider, "p2");  // equal keys keep their order
  EXPECT_EQ(list[2].provider, "p1");
  std::vector<BrokenNeed> kept;
  for (const auto& f : list) {
    // Only neighbours are compared, which is enough because sorting brings the two identical b.MPQ
    // records together.
    if (kept.empty() || !same_finding(kept.back(), f)) kept.push_back(f);
  }
  EXPECT_EQ(kept.size(), 4u);  // the two identical b.MPQ records became one
}

}  // namespace
}  // namespace tarnwick::core::mpq
