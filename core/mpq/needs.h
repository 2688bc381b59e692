#pragma once
// What the changed display-table rows and the models of the archives the game
// does not ship need (the textures a creature display names, the models,
// textures and icons of an item display, a model's skins, animations and
// textures), and whether the load order provides each. Rows equal to the
// game's own version of the row need nothing new.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/mpq/facts.h"
#include "core/mpq/load_order.h"

namespace tarnwick::core::mpq {

// The six display tables, in table order (0 to 5).
inline constexpr std::array<std::string_view, 6> DISPLAY_TABLE_NAMES = {
    "DBFilesClient\\CreatureModelData.dbc",        "DBFilesClient\\CreatureDisplayInfo.dbc",
    "DBFilesClient\\CreatureDisplayInfoExtra.dbc", "DBFilesClient\\ItemDisplayInfo.dbc",
    "DBFilesClient\\GameObjectDisplayInfo.dbc",    "DBFilesClient\\SpellVisualEffectName.dbc"};

// The print of a row's content: its texts (a creature display's model id in
// decimal first) joined by the byte 0x01 and hashed as a name.
Print row_print(const CreatureDisplay& row);
Print row_print(const ItemDisplay& row);
Print row_print(std::string_view text);

// Adds the row print of every row of the five tables that have prints.
void add_row_prints(Prints& prints, const Tables& tables);

// A model name as the game loads it: a .mdx or .mdl ending becomes .m2.
std::string model_file_name(std::string_view name);

// The facts of the first shipped archive, in load order, that provides the
// table (a shipped archive that deletes it is passed over); none without one.
const Facts* find_stock_table(std::span<const LoadedArchive> archives, std::string_view table);

// A shipped archive's row prints: its own `prints` (borrowed) or, when it still
// holds table rows, a copy with their prints added.
struct StockPrints {
  const Prints* borrowed = nullptr;
  Prints owned;
  const Prints& get() const { return borrowed ? *borrowed : owned; }
};
StockPrints stock_row_prints(const Facts& facts);

// Who has the needs being made: a table file (name and print) or a model.
struct NeedOwner {
  std::optional<std::string> name;
  Print print;
  OwnerKind kind = OwnerKind::DisplayTable;
};

// Appends one need; gives the index of the first candidate provided.
std::optional<std::size_t> push_need(std::vector<Need>& needs, const ProviderView& view, const NeedOwner& owner,
                                     std::uint32_t place, std::vector<Print> candidates, std::string_view name);

// Appends the needs of the changed rows of `table` (0 to 5) that the archive at
// `place` provides.
void resolve_table_needs(std::vector<Need>& needs, const NeedOwner& owner, std::size_t table, std::uint32_t place,
                         const Facts& facts, const ProviderView& view);

// Fills the order's needs: the tables whose provider the game does not ship,
// in table order, then the models of each such archive that it provides itself.
void resolve_needs(LoadOrder& order);

}  // namespace tarnwick::core::mpq
