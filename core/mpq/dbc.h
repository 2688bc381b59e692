#pragma once
// The game's client database tables (DBC): parsing a table held in memory,
// reading a row's text, and reading a whole display table out of an archive
// into a map from row id to a value, recording what goes wrong as problems.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/mpq/archive.h"
#include "core/mpq/file.h"
#include "core/mpq/entry_index.h"

namespace tarnwick::core::mpq {

// A parsed table borrowing the file's bytes.
struct DbcTable {
  std::span<const std::uint8_t> records;
  std::span<const std::uint8_t> strings;
  std::uint64_t record_size = 0;
  std::uint64_t record_count = 0;
};

// The table; nothing when its record size is not four bytes per field (no
// problem); or the reason it is damaged.
std::expected<std::optional<DbcTable>, std::string> parse_dbc(std::span<const std::uint8_t> bytes,
                                                              std::uint32_t expected_fields);

// The text of `field` in `row` (empty when there is none); an offset past the
// string block adds one to `damaged`.
std::string read_dbc_text(const DbcTable& table, std::uint64_t row, std::uint64_t field, std::uint32_t& damaged);
// The u32 of `field` in `row`, nothing when it lies outside the records.
std::optional<std::uint32_t> read_dbc_u32(const DbcTable& table, std::uint64_t row, std::uint64_t field);

// The table's file read whole out of the archive and parsed: nothing when the
// index does not list it, lists it deleted, or it can't be read or parsed
// (then a problem is recorded). `table` borrows `bytes`.
struct LoadedTable {
  LoadedTable() = default;
  LoadedTable(LoadedTable&&) = default;  // the bytes' buffer moves along
  LoadedTable& operator=(LoadedTable&&) = default;
  LoadedTable(const LoadedTable&) = delete;
  LoadedTable& operator=(const LoadedTable&) = delete;
  std::vector<std::uint8_t> bytes;
  DbcTable table;
};
std::optional<LoadedTable> load_display_table(const EntryIndex& index, const ArchiveAccess& archive, std::string_view name,
                                              std::uint32_t fields, Problems& problems);

// Records "{name}: {count} names point outside its strings" when damaged > 0.
void note_damaged_texts(std::string_view name, std::uint32_t damaged, Problems& problems);

// Reads every row through `reader` (table, row, damaged counter -> value or
// nothing) into a map by row id; a later row with the same id replaces an
// earlier one.
template <typename Reader>
auto read_display_table(const EntryIndex& index, const ArchiveAccess& archive, std::string_view name, std::uint32_t fields,
                        Problems& problems, Reader&& reader) {
  using Value = typename std::invoke_result_t<Reader&, const DbcTable&, std::uint64_t, std::uint32_t&>::value_type;
  std::map<std::uint32_t, Value> rows;
  auto loaded = load_display_table(index, archive, name, fields, problems);
  if (!loaded) return rows;
  std::uint32_t damaged = 0;
  for (std::uint64_t row = 0; row < loaded->table.record_count; ++row) {
    auto value = reader(loaded->table, row, damaged);
    if (!value) continue;
    rows.insert_or_assign(read_dbc_u32(loaded->table, row, 0).value_or(0), std::move(*value));
  }
  note_damaged_texts(name, damaged, problems);
  return rows;
}

// A row reader giving the text of one column, nothing when it is empty.
struct TextColumn {
  std::uint64_t field;
  std::optional<std::string> operator()(const DbcTable& table, std::uint64_t row, std::uint32_t& damaged) const {
    std::string text = read_dbc_text(table, row, field, damaged);
    if (text.empty()) return std::nullopt;
    return text;
  }
};

// The four display tables whose rows are one text.
struct TextTable {
  std::string_view name;
  std::uint32_t fields;
  std::uint64_t column;
};
inline constexpr TextTable CREATURE_MODEL_DATA{"DBFilesClient\\CreatureModelData.dbc", 28, 2};
inline constexpr TextTable CREATURE_DISPLAY_INFO_EXTRA{"DBFilesClient\\CreatureDisplayInfoExtra.dbc", 21, 20};
inline constexpr TextTable GAME_OBJECT_DISPLAY_INFO{"DBFilesClient\\GameObjectDisplayInfo.dbc", 19, 1};
inline constexpr TextTable SPELL_VISUAL_EFFECT_NAME{"DBFilesClient\\SpellVisualEffectName.dbc", 7, 2};

inline std::map<std::uint32_t, std::string> read_text_table(const EntryIndex& index, const ArchiveAccess& archive,
                                                            const TextTable& table, Problems& problems) {
  return read_display_table(index, archive, table.name, table.fields, problems, TextColumn{table.column});
}

}  // namespace tarnwick::core::mpq
