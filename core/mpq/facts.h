#pragma once
// The patch facts of one MPQ archive: its files with their kinds and delete
// marks, the names its own file list and tables give them, the rows it carries
// of six display tables (or, for an archive the game ships, the rows' prints),
// what each of its models needs, and the problems met while reading it.
// Records hold no pointers: maps are keyed by print or row id.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/mpq/hash.h"
#include "core/mpq/m2.h"

namespace tarnwick::core::mpq {

// In this order; the names are also the written form.
enum class FileKind : std::uint8_t { tables, models, textures, sounds, interface, world, other };

inline constexpr std::array<std::string_view, 7> FILE_KIND_NAMES = {"tables", "models",    "textures", "sounds",
                                                                    "interface", "world", "other"};
inline std::string_view file_kind_name(FileKind kind) { return FILE_KIND_NAMES[static_cast<std::size_t>(kind)]; }

struct File {
  FileKind kind = FileKind::other;  // the kind of its name in `names`; other without one
  bool deleted = false;             // the archive's block is a delete marker
  bool operator==(const File&) const = default;
};

// What a model needs (its skins, separate animations and used textures), or
// why it could not be read.
using Model = std::variant<ModelNeeds, ModelUnloadable>;

struct CreatureDisplay {
  std::uint32_t model = 0;               // row id in creature_model_data
  std::array<std::string, 3> textures;  // columns 6 to 8
  bool operator==(const CreatureDisplay&) const = default;
};

struct ItemDisplay {
  std::array<std::string, 2> models;          // columns 1 and 2
  std::array<std::string, 2> model_textures;  // columns 3 and 4
  std::array<std::string, 2> icons;           // columns 5 and 6
  std::array<std::string, 8> components;      // columns 15 to 22
  bool operator==(const ItemDisplay&) const = default;
};

using TextRows = std::map<std::uint32_t, std::string>;

// The rows an archive carries of the six display tables, by row id. The four
// maps of texts hold only rows whose text is not empty.
struct Tables {
  TextRows creature_model_data;
  std::map<std::uint32_t, CreatureDisplay> creature_display_info;
  TextRows creature_display_info_extra;
  std::map<std::uint32_t, ItemDisplay> item_display_info;
  TextRows game_object_display_info;
  TextRows spell_visual_effect_name;
  bool operator==(const Tables&) const = default;
};

using PrintRows = std::map<std::uint32_t, Print>;

// Row prints standing for the rows of five tables (an archive the game ships).
struct Prints {
  PrintRows creature_display_info;
  PrintRows creature_display_info_extra;
  PrintRows item_display_info;
  PrintRows game_object_display_info;
  PrintRows spell_visual_effect_name;
  bool empty() const {
    return creature_display_info.empty() && creature_display_info_extra.empty() && item_display_info.empty() &&
           game_object_display_info.empty() && spell_visual_effect_name.empty();
  }
  bool operator==(const Prints&) const = default;
};

struct Facts {
  std::map<Print, File> files;         // every hash entry whose block exists
  std::map<Print, std::string> names;  // one known name per held print
  Tables tables;
  Prints prints;                       // only for archives the game ships
  std::map<Print, Model> models;
  std::vector<std::string> problems;   // in the order met
  bool operator==(const Facts&) const = default;
};

}  // namespace tarnwick::core::mpq
