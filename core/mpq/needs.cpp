/*
 * Turns the display tables and models of archives not shipped with the game into needs. Each need
 * is a list of candidate file prints, marked with whether the load order provides one. Rows are
 * compared with the shipped version through row prints, which are hashes of their joined texts, so
 * an unchanged row adds nothing. resolve_needs picks each table's provider and hands non-shipped
 * ones to resolve_table_needs, which builds file names per table. It then adds the needs
 * read_model found for each non-shipped archive's own models. push_need appends every table need
 * and tries its candidates in order.
 */
#include "core/mpq/needs.h"

#include <fmt/format.h>

#include "core/text.h"

namespace tarnwick::core::mpq {
namespace {

// The item folders tried, in order, for an item model; push_need's returned index into this list
// picks the folder for that model's texture.
constexpr std::array<std::string_view, 7> ITEM_SLOT_FOLDERS = {"Head",   "Shoulder", "Weapon", "Shield",
                                                               "Quiver", "Ammo",     "Cape"};
// Each code is paired with M and F for head models, giving 22 more candidates.
constexpr std::array<std::string_view, 11> RACE_CODES = {"Hu", "Or", "Dw", "Ni", "Sc", "Ta",
                                                         "Gn", "Tr", "Go", "Be", "Dr"};
// Folders of an item's texture components, indexed by the component's position in the row.
constexpr std::array<std::string_view, 8> TEXTURE_REGIONS = {
    "ArmUpperTexture",   "ArmLowerTexture", "HandTexture",    "TorsoUpperTexture",
    "TorsoLowerTexture", "LegUpperTexture", "LegLowerTexture", "FootTexture"};

// Texts are joined with 0x01 before hashing, so ("ab", "c") and ("a", "bc") differ. Example:
// {"12", "a", "", ""} becomes "12\x01a\x01\x01".
Print joined_print(std::span<const std::string_view> texts) {
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined.push_back('\x01');
    joined.append(texts[i]);
  }
  return hash_mpq_name(joined);
}

// The folder of a model's path: up to its last separator; empty without one
// or with only one at the very start.
std::string_view folder_of(std::string_view model) {
  // Either slash counts. Example: Creature\Wolf\Wolf.m2 gives Creature\Wolf, while \Wolf.m2 and
  // Wolf.m2 give an empty folder.
  const std::size_t at = model.find_last_of("\\/");
  if (at == std::string_view::npos || at == 0) return {};
  return model.substr(0, at);
}

// Whether a row of a one-text table (or table 1 to 5 by its row print) is the
// game's own.
bool same_print(const PrintRows* stock, std::uint32_t id, Print print) {
  // With no shipped table, no row counts as the game's own, so every row is treated as changed.
  if (!stock) return false;
  const auto found = stock->find(id);
  return found != stock->end() && found->second == print;
}

const PrintRows* stock_rows(const std::optional<StockPrints>& stock, std::size_t table) {
  if (!stock) return nullptr;
  const Prints& prints = stock->get();
  // Table 0 has no row prints and its callers pass null instead; table 5 falls to the default.
  switch (table) {
    case 1: return &prints.creature_display_info;
    case 2: return &prints.creature_display_info_extra;
    case 3: return &prints.item_display_info;
    case 4: return &prints.game_object_display_info;
    default: return &prints.spell_visual_effect_name;
  }
}

bool stock_model_text_equal(const Facts* stock, std::uint32_t id, std::string_view text) {
  if (!stock) return false;
  const auto found = stock->tables.creature_model_data.find(id);
  // The texts are compared by their name hashes, not byte for byte.
  return found != stock->tables.creature_model_data.end() && hash_mpq_name(found->second) == hash_mpq_name(text);
}

}  // namespace

Print row_print(const CreatureDisplay& row) {
  // The model id is written in decimal as the first text.
  const std::string model = fmt::format("{}", row.model);
  const std::array<std::string_view, 4> texts = {model, row.textures[0], row.textures[1], row.textures[2]};
  return joined_print(texts);
}

Print row_print(const ItemDisplay& row) {
  // Fills the 14 slots in order: models, model textures, icons, components.
  std::array<std::string_view, 14> texts;
  std::size_t at = 0;
  for (const auto& t : row.models) texts[at++] = t;
  for (const auto& t : row.model_textures) texts[at++] = t;
  for (const auto& t : row.icons) texts[at++] = t;
  for (const auto& t : row.components) texts[at++] = t;
  return joined_print(texts);
}

Print row_print(std::string_view text) { return hash_mpq_name(text); }

void add_row_prints(Prints& p, const Tables& t) {
  // insert_or_assign lets a row's print replace one already held for that id.
  for (const auto& [id, row] : t.creature_display_info) p.creature_display_info.insert_or_assign(id, row_print(row));
  for (const auto& [id, row] : t.creature_display_info_extra) p.creature_display_info_extra.insert_or_assign(id, row_print(row));
  for (const auto& [id, row] : t.item_display_info) p.item_display_info.insert_or_assign(id, row_print(row));
  for (const auto& [id, row] : t.game_object_display_info) p.game_object_display_info.insert_or_assign(id, row_print(row));
  for (const auto& [id, row] : t.spell_visual_effect_name) p.spell_visual_effect_name.insert_or_assign(id, row_print(row));
}

std::string model_file_name(std::string_view name) {
  // Only the text after the last dot counts, and only when it is exactly three characters with no
  // separator, so a dot in a folder name isn't an ending. Example: Foo.MDX gives Foo.m2; Foo.mdxx
  // and Foo.blp stay.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::string(name);
  const std::string_view ending = name.substr(dot + 1);
  if (ending.size() != 3 || ending.find_first_of("\\/") != std::string_view::npos) return std::string(name);
  const std::string lower = lower_ascii(ending);
  if (lower != "mdx" && lower != "mdl") return std::string(name);
  return fmt::format("{}.m2", name.substr(0, dot));
}

const Facts* find_stock_table(std::span<const LoadedArchive> archives, std::string_view table) {
  const Print print = hash_mpq_name(table);
  for (const auto& archive : archives) {
    // Only shipped archives with facts are searched; the first that lists the table and doesn't
    // delete it wins.
    if (!archive.stock || !archive.facts) continue;
    const auto found = archive.facts->files.find(print);
    if (found != archive.facts->files.end() && !found->second.deleted) return archive.facts.get();
  }
  return nullptr;
}

StockPrints stock_row_prints(const Facts& facts) {
  const Tables& t = facts.tables;
  // With no rows held, the stored prints are borrowed as they are, so the Facts must outlive the
  // StockPrints.
  if (t.creature_display_info.empty() && t.creature_display_info_extra.empty() && t.item_display_info.empty() &&
      t.game_object_display_info.empty() && t.spell_visual_effect_name.empty()) {
    return StockPrints{&facts.prints, {}};
  }
  // Otherwise a copy of the stored prints gets the rows' prints added over it.
  StockPrints out{nullptr, facts.prints};
  add_row_prints(out.owned, t);
  return out;
}

std::optional<std::size_t> push_need(std::vector<Need>& needs, const ProviderView& view, const NeedOwner& owner,
                                     std::uint32_t place, std::vector<Print> candidates, std::string_view name) {
  std::optional<std::size_t> provided;
  // Candidates are tried in order; the first whose provider is available is returned, and later
  // ones aren't looked at.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (is_available(view, find_provider(view, candidates[i]))) {
      provided = i;
      break;
    }
  }
  Need need;
  need.owner_name = owner.name;
  need.candidates = std::move(candidates);
  // A readable name is kept only for an unmet need; met needs, and callers passing an empty name,
  // keep none.
  if (!provided && !name.empty()) need.name = std::string(name);
  need.place = place;
  need.owner = owner.print;
  need.owner_kind = owner.kind;
  need.met = provided.has_value();
  needs.push_back(std::move(need));
  return provided;
}

void resolve_table_needs(std::vector<Need>& needs, const NeedOwner& owner, std::size_t table, std::uint32_t place,
                         const Facts& facts, const ProviderView& view) {
  // The shipped version of this table, if any, decides which rows are unchanged.
  const Facts* stock = find_stock_table(view.archives, DISPLAY_TABLE_NAMES[table]);
  std::optional<StockPrints> stock_prints;
  if (stock) stock_prints = stock_row_prints(*stock);
  // Table 0 is compared by text through stock, not by print.
  const PrintRows* stock_prints_of_table = table == 0 ? nullptr : stock_rows(stock_prints, table);
  // Appends a need with a single candidate, the print of that name.
  const auto one = [&](std::string name) { push_need(needs, view, owner, place, {hash_mpq_name(name)}, name); };
  const Tables& t = facts.tables;
  switch (table) {
    case 0:
      for (const auto& [id, text] : t.creature_model_data) {
        // A model row whose text hashes like the shipped one adds nothing; any other needs the
        // model file, with .mdx or .mdl turned to .m2.
        if (stock_model_text_equal(stock, id, text)) continue;
        one(model_file_name(text));
      }
      break;
    case 1: {
      // Creature displays name a model row by id, so the CreatureModelData the load order provides
      // must be available with facts, from whichever archive; otherwise this table adds nothing.
      const Provider models = find_provider(view, hash_mpq_name(DISPLAY_TABLE_NAMES[0]));
      if (!is_available(view, models) || !view.archives[models.place].facts) break;
      const TextRows& model_rows = view.archives[models.place].facts->tables.creature_model_data;
      const Facts* stock_models = find_stock_table(view.archives, DISPLAY_TABLE_NAMES[0]);
      for (const auto& [id, row] : t.creature_display_info) {
        const auto model = model_rows.find(row.model);
        if (model == model_rows.end()) continue;
        // A display is unchanged only when both its model row's text and its own print match the
        // shipped ones; a change to either needs its textures again.
        if (stock_model_text_equal(stock_models, row.model, model->second) &&
            same_print(stock_prints_of_table, id, row_print(row))) {
          continue;
        }
        const std::string_view folder = folder_of(model->second);
        for (const auto& texture : row.textures) {
          if (texture.empty()) continue;
          // Textures sit beside the model. Example: model Creature\Wolf\Wolf.mdx and texture
          // WolfSkin give Creature\Wolf\WolfSkin.blp; without a folder, just WolfSkin.blp.
          one(folder.empty() ? fmt::format("{}.blp", texture) : fmt::format("{}\\{}.blp", folder, texture));
        }
      }
      break;
    }
    case 2:
      for (const auto& [id, text] : t.creature_display_info_extra) {
        if (same_print(stock_prints_of_table, id, row_print(text))) continue;
        // The row names the baked texture in full, under one fixed folder.
        one(fmt::format("Textures\\BakedNpcTextures\\{}", text));
      }
      break;
    case 3:
      for (const auto& [id, row] : t.item_display_info) {
        if (same_print(stock_prints_of_table, id, row_print(row))) continue;
        for (std::size_t m = 0; m < 2; ++m) {
          if (row.models[m].empty()) continue;
          const std::string name = model_file_name(row.models[m]);
          // The stem drops .m2 in any case so race and gender can go before it. Example: Helm.mdx
          // becomes Helm.m2, with stem Helm and head candidates Helm_HuM.m2 to Helm_DrF.m2.
          const std::string_view stem =
              name.size() >= 3 && lower_ascii(std::string_view(name).substr(name.size() - 3)) == ".m2"
                  ? std::string_view(name).substr(0, name.size() - 3)
                  : std::string_view(name);
          std::vector<Print> candidates;
          std::string first;
          for (const auto folder : ITEM_SLOT_FOLDERS) {
            const std::string candidate = fmt::format("Item\\ObjectComponents\\{}\\{}", folder, name);
            // first is the Head folder candidate, kept as the need's name when none is provided.
            if (first.empty()) first = candidate;
            candidates.push_back(hash_mpq_name(candidate));
          }
          for (const auto race : RACE_CODES) {
            for (const auto gender : {"M", "F"}) {
              candidates.push_back(hash_mpq_name(fmt::format("Item\\ObjectComponents\\Head\\{}_{}{}.m2", stem, race, gender)));
            }
          }
          // One need with 29 candidates: 7 slot folders, then 22 race and gender heads.
          const auto slot = push_need(needs, view, owner, place, std::move(candidates), first);
          // The texture is needed only when its model was found, since its folder follows where
          // that was.
          if (slot && !row.model_textures[m].empty()) {
            // Indices 0 to 6 are slot folders; a race and gender head, at index 7 or more, puts
            // the texture in Head. Example: index 2 gives Item\ObjectComponents\Weapon\Tex.blp.
            const std::string_view folder = *slot < ITEM_SLOT_FOLDERS.size() ? ITEM_SLOT_FOLDERS[*slot] : "Head";
            one(fmt::format("Item\\ObjectComponents\\{}\\{}.blp", folder, row.model_textures[m]));
          }
        }
        for (const auto& icon : row.icons) {
          if (!icon.empty()) one(fmt::format("Interface\\Icons\\{}.blp", icon));
        }
        for (std::size_t c = 0; c < row.components.size(); ++c) {
          if (row.components[c].empty()) continue;
          std::vector<Print> candidates;
          std::string first;
          // Each component is one need with three candidates, suffix U, then M, then F.
          for (const auto suffix : {"U", "M", "F"}) {
            const std::string candidate =
                fmt::format("Item\\TextureComponents\\{}\\{}_{}.blp", TEXTURE_REGIONS[c], row.components[c], suffix);
            if (first.empty()) first = candidate;
            candidates.push_back(hash_mpq_name(candidate));
          }
          push_need(needs, view, owner, place, std::move(candidates), first);
        }
      }
      break;
    default: {
      // Tables 4 and 5 both hold one model name per row.
      const TextRows& rows = table == 4 ? t.game_object_display_info : t.spell_visual_effect_name;
      for (const auto& [id, text] : rows) {
        if (same_print(stock_prints_of_table, id, row_print(text))) continue;
        one(model_file_name(text));
      }
    }
  }
}

void resolve_needs(LoadOrder& order) {
  // All needs are judged against this one view of the order.
  const ProviderView view = plain_view(order);
  for (std::size_t table = 0; table < DISPLAY_TABLE_NAMES.size(); ++table) {
    const NeedOwner owner{std::string(DISPLAY_TABLE_NAMES[table]), hash_mpq_name(DISPLAY_TABLE_NAMES[table]),
                          OwnerKind::DisplayTable};
    const Provider provider = find_provider(view, owner.print);
    if (!is_available(view, provider)) continue;
    const LoadedArchive& archive = order.archives[provider.place];
    // A table whose provider is shipped adds nothing, nor does one whose provider has no facts.
    if (archive.stock || !archive.facts) continue;
    resolve_table_needs(order.needs, owner, table, provider.place, *archive.facts, view);
  }
  for (std::uint32_t place = 0; place < order.archives.size(); ++place) {
    const LoadedArchive& archive = order.archives[place];
    if (archive.stock || !archive.facts) continue;
    for (const auto& [print, model] : archive.facts->models) {
      const auto* needs = std::get_if<ModelNeeds>(&model);
      if (!needs) continue;
      const Provider provider = find_provider(view, print);
      // A model counts only where its own archive is its provider; one provided elsewhere, or not
      // at all, is skipped here.
      if (provider.state != ProviderState::Provided || provider.place != place) continue;
      for (const Print need : needs->prints) {
        Need made;
        // Model needs carry no name, only the one print, with the model's print as owner.
        made.candidates = {need};
        made.place = place;
        made.owner = print;
        made.owner_kind = OwnerKind::ModelFile;
        made.met = is_available(view, find_provider(view, need));
        order.needs.push_back(std::move(made));
      }
    }
  }
}

}  // namespace tarnwick::core::mpq
