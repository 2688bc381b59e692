/*
 * Inspects one archive in a fixed order. It builds the entry index, then follows the name lookup
 * for the list file and display tables so their entries are the blocks the lookup finds, and then
 * reads them. Candidate names from the list file, the caller and three text tables are kept only
 * when their print is in the index. Each index entry becomes a file classified by its chosen name,
 * and each named, undeleted .m2 is read for its needs. Every read failure appends a line to the
 * facts' problems, and the function itself never fails.
 */
#include "core/mpq/inspect.h"

#include <fmt/format.h>

#include "core/mpq/dbc.h"
#include "core/mpq/entry_index.h"
#include "core/mpq/load_order.h"
#include "core/mpq/m2.h"
#include "core/mpq/needs.h"
#include "core/text.h"

namespace tarnwick::core::mpq {
namespace {

constexpr std::string_view LISTFILE = "(listfile)";
constexpr std::string_view CREATURE_DISPLAY_INFO = "DBFilesClient\\CreatureDisplayInfo.dbc";
constexpr std::string_view ITEM_DISPLAY_INFO = "DBFilesClient\\ItemDisplayInfo.dbc";

// An absent or deleted list file gives no names and records nothing. An error, or a read that
// finds nothing, adds one problem line and also gives no names.
std::vector<std::string> read_listfile(const ArchiveAccess& archive, const EntryIndex& index, Problems& problems) {
  const auto listed = find_by_name(index, archive.archive(), LISTFILE);
  if (!listed || listed->deleted) return {};
  auto read = archive.read_file(LISTFILE);
  if (!read) {
    problems.push_back(fmt::format("{}: can't be read: {}", LISTFILE, core_error_display(read.error())));
    return {};
  }
  if (!read->has_value()) {
    problems.push_back(fmt::format("{}: can't be read: {}", LISTFILE, NOT_FOUND_TEXT));
    return {};
  }
  return split_listfile(**read);
}

std::map<std::uint32_t, CreatureDisplay> read_creature_displays(const ArchiveAccess& archive, const EntryIndex& index,
                                                                Problems& problems) {
  // Every row yields a display. A missing field 1 becomes model 0, and fields 6 to 8 give the
  // three textures.
  return read_display_table(index, archive, CREATURE_DISPLAY_INFO, 16, problems,
                            [](const DbcTable& table, std::uint64_t row, std::uint32_t& damaged) {
                              CreatureDisplay display;
                              display.model = read_dbc_u32(table, row, 1).value_or(0);
                              for (std::size_t i = 0; i < 3; ++i) display.textures[i] = read_dbc_text(table, row, 6 + i, damaged);
                              return std::optional<CreatureDisplay>(std::move(display));
                            });
}

std::map<std::uint32_t, ItemDisplay> read_item_displays(const ArchiveAccess& archive, const EntryIndex& index,
                                                        Problems& problems) {
  // A row is kept only when at least one of its text fields is non-empty. It reads fields 1–2 as
  // models, 3–4 as model textures, 5–6 as icons and 15–22 as components.
  return read_display_table(index, archive, ITEM_DISPLAY_INFO, 25, problems,
                            [](const DbcTable& table, std::uint64_t row, std::uint32_t& damaged) {
                              ItemDisplay display;
                              bool any = false;
                              const auto text = [&](std::uint64_t field) {
                                std::string t = read_dbc_text(table, row, field, damaged);
                                any = any || !t.empty();
                                return t;
                              };
                              for (std::size_t i = 0; i < 2; ++i) display.models[i] = text(1 + i);
                              for (std::size_t i = 0; i < 2; ++i) display.model_textures[i] = text(3 + i);
                              for (std::size_t i = 0; i < 2; ++i) display.icons[i] = text(5 + i);
                              for (std::size_t i = 0; i < 8; ++i) display.components[i] = text(15 + i);
                              return any ? std::optional<ItemDisplay>(std::move(display)) : std::nullopt;
                            });
}

// ".M2" matches too, and a name shorter than three bytes never does.
bool ends_with_m2(std::string_view name) {
  return name.size() >= 3 && lower_ascii(name.substr(name.size() - 3)) == ".m2";
}

}  // namespace

// Only the base name after the last '\' or '/' is looked at, so a dot in a folder name is ignored.
// "World\Maps\x.WMO" is world. "readme." and "Makefile" are other.
FileKind classify_file(std::string_view name) {
  const std::size_t slash = name.find_last_of("\\/");
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == base.size()) return FileKind::other;
  const std::string ext = lower_ascii(base.substr(dot + 1));
  if (ext == "dbc") return FileKind::tables;
  if (ext == "m2" || ext == "mdx" || ext == "mdl" || ext == "skin" || ext == "anim" || ext == "bone") {
    return FileKind::models;
  }
  if (ext == "blp") return FileKind::textures;
  if (ext == "wav" || ext == "mp3" || ext == "ogg") return FileKind::sounds;
  if (ext == "lua" || ext == "xml" || ext == "toc") return FileKind::interface;
  if (ext == "adt" || ext == "wdt" || ext == "wdl" || ext == "wmo") return FileKind::world;
  return FileKind::other;
}

Facts inspect_archive(const ArchiveAccess& archive, std::span<const std::string> extra_names) {
  Facts facts;
  MpqArchive& mpq = archive.archive();
  EntryIndex index = build_entry_index(mpq);

  // Files known by name are read through the lookup by name, so their entries
  // are the blocks that lookup finds: the list file and the tables now, skins
  // as the model reader meets them, every named file before `files` is made.
  follow_lookup(index, mpq, LISTFILE);
  for (const auto name : DISPLAY_TABLE_NAMES) follow_lookup(index, mpq, name);
  const std::vector<std::string> listed = read_listfile(archive, index, facts.problems);
  Tables& tables = facts.tables;
  tables.creature_model_data = read_text_table(index, archive, CREATURE_MODEL_DATA, facts.problems);
  tables.creature_display_info = read_creature_displays(archive, index, facts.problems);
  tables.creature_display_info_extra = read_text_table(index, archive, CREATURE_DISPLAY_INFO_EXTRA, facts.problems);
  tables.item_display_info = read_item_displays(archive, index, facts.problems);
  tables.game_object_display_info = read_text_table(index, archive, GAME_OBJECT_DISPLAY_INFO, facts.problems);
  tables.spell_visual_effect_name = read_text_table(index, archive, SPELL_VISUAL_EFFECT_NAME, facts.problems);

  // The name is kept only when the index holds its print. When several names share a print, for
  // instance differing only in case or separator, the bytewise smallest wins whatever order the
  // names arrive in. try_emplace leaves `name` intact when the print already exists, so the
  // comparison after it reads the whole string.
  const auto consider = [&](std::string name) {
    const Print print = hash_mpq_name(name);
    if (!index.find(print)) return;
    auto [it, fresh] = facts.names.try_emplace(print, std::move(name));
    if (!fresh && name < it->second) it->second = std::move(name);
  };
  for (const auto& name : listed) consider(name);
  for (const auto& name : extra_names) consider(name);
  for (const TextRows* rows : {&tables.creature_model_data, &tables.game_object_display_info, &tables.spell_visual_effect_name}) {
    for (const auto& [id, text] : *rows) consider(model_file_name(text));
  }

  for (const auto& [print, name] : facts.names) follow_lookup(index, mpq, name);
  // Entries without a chosen name are classed as other. The deleted flag comes from the entry
  // whether or not the entry is named.
  for (const auto& [print, file] : index.entries) {
    const auto named = facts.names.find(print);
    facts.files.emplace_hint(facts.files.end(), print,
                             File{named == facts.names.end() ? FileKind::other : classify_file(named->second), file.deleted});
  }

  // Only names ending in .m2 whose entry exists and is not deleted are read. Needs and unloadable
  // outcomes are both stored under the print, and any other outcome becomes a problem line tagged
  // with the name.
  for (const auto& [print, name] : facts.names) {
    if (!ends_with_m2(name)) continue;
    const IndexedFile* file = index.find(print);
    if (!file || file->deleted) continue;
    auto outcome = read_model(archive, index, name, file->file_size, facts.problems);
    if (auto* needs = std::get_if<ModelNeeds>(&outcome)) {
      facts.models.emplace(print, std::move(*needs));
    } else if (auto* unloadable = std::get_if<ModelUnloadable>(&outcome)) {
      facts.models.emplace(print, std::move(*unloadable));
    } else {
      add_problem(facts.problems, name, std::get<ModelProblem>(outcome).message);
    }
  }
  return facts;
}

Facts slim_stock_facts(std::string_view path, Facts facts, Locale locale) {
  if (!is_stock_archive(path, locale)) return facts;
  Tables& t = facts.tables;
  // Row prints are taken while the five tables are still full, because the next lines replace
  // them.
  add_row_prints(facts.prints, t);
  facts.models.clear();
  // A default Tables object that receives only creature_model_data, so every other table ends up
  // empty.
  Tables kept;
  kept.creature_model_data = std::move(t.creature_model_data);
  t = std::move(kept);
  return facts;
}

Error not_in_release_error(const std::map<std::string, std::string>& names, std::string_view file,
                           std::error_code error) {
  (void)error;
  // The lookup uses the exact string with no case folding. An unlisted file is named as given.
  const auto found = names.find(std::string(file));
  return Error::not_in_release(found != names.end() ? found->second : std::string(file));
}

}  // namespace tarnwick::core::mpq
