/*
 * Writes Facts as one JSON object and reads it back. Writing walks each map in key order and
 * leaves out empty tables, print groups, models and problems, as well as a false delete mark.
 * Reading hands each record to JsonReader::read_record with a table of member names, and a lambda
 * receives the matching field index. Maps are read by print key or by decimal row id, and a
 * repeated key keeps the later value. facts_from_json also refuses anything that follows the
 * value.
 */
#include "core/mpq/facts_json.h"

#include <fmt/format.h>

namespace tarnwick::core::mpq {
namespace {

// ---- Writing

void write_print_key(JsonWriter& out, Print print) { out.key(format_print(print)); }

// An empty map writes neither its key nor an object, so the member is simply absent and the reader
// keeps its default empty map.
void write_text_rows(JsonWriter& out, std::string_view name, const TextRows& rows) {
  if (rows.empty()) return;
  out.key(name);
  out.begin_object();
  for (const auto& [id, text] : rows) {
    // Row ids become decimal keys, so row 42 is written "42". Map order is numeric, so "9" comes
    // before "10" even though text order would put "10" first.
    out.key(fmt::format("{}", id));
    out.string(text);
  }
  out.end_object();
}

void write_print_rows(JsonWriter& out, std::string_view name, const PrintRows& rows) {
  if (rows.empty()) return;
  out.key(name);
  out.begin_object();
  for (const auto& [id, print] : rows) {
    out.key(fmt::format("{}", id));
    out.string(format_print(print));
  }
  out.end_object();
}

// Every slot is written, empty strings included, so the array always has N entries, which is what
// read_texts requires on the way back.
template <std::size_t N>
void write_texts(JsonWriter& out, std::string_view name, const std::array<std::string, N>& texts) {
  out.key(name);
  out.begin_array();
  for (const auto& text : texts) out.string(text);
  out.end_array();
}

void write_tables(JsonWriter& out, const Tables& tables) {
  out.begin_object();
  write_text_rows(out, "creature_model_data", tables.creature_model_data);
  if (!tables.creature_display_info.empty()) {
    out.key("creature_display_info");
    out.begin_object();
    for (const auto& [id, row] : tables.creature_display_info) {
      out.key(fmt::format("{}", id));
      out.begin_object();
      out.key("model");
      out.number(row.model);
      write_texts(out, "textures", row.textures);
      out.end_object();
    }
    out.end_object();
  }
  write_text_rows(out, "creature_display_info_extra", tables.creature_display_info_extra);
  if (!tables.item_display_info.empty()) {
    out.key("item_display_info");
    out.begin_object();
    for (const auto& [id, row] : tables.item_display_info) {
      out.key(fmt::format("{}", id));
      out.begin_object();
      write_texts(out, "models", row.models);
      write_texts(out, "model_textures", row.model_textures);
      write_texts(out, "icons", row.icons);
      write_texts(out, "components", row.components);
      out.end_object();
    }
    out.end_object();
  }
  write_text_rows(out, "game_object_display_info", tables.game_object_display_info);
  write_text_rows(out, "spell_visual_effect_name", tables.spell_visual_effect_name);
  out.end_object();
}

// ---- Reading

constexpr JsonField FILE_FIELDS[] = {{"kind", true}, {"deleted", false}};
// Each name's position in these arrays is the field index passed to its reader's switch, so the
// order must match the cases in read_tables, read_prints and the other record readers.
constexpr JsonField TABLES_FIELDS[] = {{"creature_model_data", false},      {"creature_display_info", false},
                                       {"creature_display_info_extra", false}, {"item_display_info", false},
                                       {"game_object_display_info", false}, {"spell_visual_effect_name", false}};
constexpr JsonField PRINTS_FIELDS[] = {{"creature_display_info", false},
                                       {"creature_display_info_extra", false},
                                       {"item_display_info", false},
                                       {"game_object_display_info", false},
                                       {"spell_visual_effect_name", false}};
constexpr JsonField CREATURE_DISPLAY_FIELDS[] = {{"model", true}, {"textures", true}};
constexpr JsonField ITEM_DISPLAY_FIELDS[] = {
    {"models", true}, {"model_textures", true}, {"icons", true}, {"components", true}};
constexpr JsonField UNLOADABLE_FIELDS[] = {{"unloadable", true}};

constexpr JsonField FACTS_FIELDS[] = {{"files", true},   {"names", true},   {"tables", false},
                                               {"prints", false}, {"models", false}, {"problems", false}};
constexpr JsonRecord FACTS{"struct Facts", "struct Facts with 6 elements", FACTS_FIELDS};
constexpr JsonRecord FILE_RECORD{"struct File", "struct File with 2 elements", FILE_FIELDS};
constexpr JsonRecord TABLES{"struct Tables", "struct Tables with 6 elements", TABLES_FIELDS};
constexpr JsonRecord PRINTS{"struct Prints", "struct Prints with 5 elements", PRINTS_FIELDS};
constexpr JsonRecord CREATURE_DISPLAY{"struct CreatureDisplay", "struct CreatureDisplay with 2 elements",
                                      CREATURE_DISPLAY_FIELDS};
constexpr JsonRecord ITEM_DISPLAY{"struct ItemDisplay", "struct ItemDisplay with 4 elements", ITEM_DISPLAY_FIELDS};
constexpr JsonRecord UNLOADABLE{"struct variant Model::Unloadable", "struct variant Model::Unloadable with 1 element",
                                UNLOADABLE_FIELDS};

// A text that parse_print refuses gives an error quoting the text itself.
JsonStatus print_from(JsonReader& in, const std::string& text, Print& out) {
  const auto print = parse_print(text);
  if (!print) return std::unexpected(in.error(fmt::format("{} is not sixteen hexadecimal digits", text)));
  out = *print;
  return {};
}

JsonStatus read_print_key(JsonReader& in, std::string& scratch, Print& out) {
  if (auto s = in.read_key(scratch); !s) return s;
  return print_from(in, scratch, out);
}

JsonStatus read_print_value(JsonReader& in, std::string& scratch, Print& out) {
  if (auto s = in.read_string(scratch, "a print"); !s) return s;
  return print_from(in, scratch, out);
}

// A map by print or row id whose values `value(V&)` reads; a repeated key
// takes the later value.
template <typename Map, typename ReadValue>
JsonStatus read_print_map(JsonReader& in, Map& out, ReadValue&& value) {
  // The key lambda stores into `key` and the value lambda then inserts under it, so each value is
  // filed under the key read just before it.
  Print key;
  std::string scratch;
  return in.read_map([&] { return read_print_key(in, scratch, key); },
                     [&]() -> JsonStatus {
                       // Each value goes into a fresh default and is stored only after it reads
                       // without error, so a failed value never replaces an earlier entry under
                       // the same key.
                       typename Map::mapped_type v{};
                       if (auto s = value(v); !s) return s;
                       out.insert_or_assign(key, std::move(v));
                       return {};
                     });
}

template <typename Map, typename ReadValue>
JsonStatus read_row_map(JsonReader& in, Map& out, ReadValue&& value) {
  // Row-id keys are parsed by read_u32_key; the same pairing of key lambda and value lambda as in
  // read_print_map applies.
  std::uint32_t key = 0;
  return in.read_map([&] { return in.read_u32_key(key); },
                     [&]() -> JsonStatus {
                       typename Map::mapped_type v{};
                       if (auto s = value(v); !s) return s;
                       out.insert_or_assign(key, std::move(v));
                       return {};
                     });
}

JsonStatus read_text_rows(JsonReader& in, TextRows& out) {
  return read_row_map(in, out, [&](std::string& v) { return in.read_string(v); });
}

JsonStatus read_print_rows(JsonReader& in, PrintRows& out) {
  // One scratch string is shared by every value of the map, since the parsed print is copied into
  // `v`.
  std::string scratch;
  return read_row_map(in, out, [&](Print& v) { return read_print_value(in, scratch, v); });
}

template <std::size_t N>
JsonStatus read_texts(JsonReader& in, std::array<std::string, N>& out) {
  // Built once for each array length, for example "an array of length 8" for components, and
  // quoted in length errors.
  static const std::string expecting = fmt::format("an array of length {}", N);
  return in.read_tuple(N, expecting, [&](std::size_t i) { return in.read_string(out[i]); });
}

JsonStatus unknown_kind(JsonReader& in, std::string_view name) {
  return std::unexpected(in.error(fmt::format(
      "unknown variant `{}`, expected one of `tables`, `models`, `textures`, `sounds`, `interface`, `world`, `other`",
      name)));
}

JsonStatus kind_named(JsonReader& in, std::string_view name, FileKind& out) {
  // Names are matched in enum order, so the index found is the enum value: "world" sits at index 5
  // and gives FileKind::world.
  for (std::size_t i = 0; i < FILE_KIND_NAMES.size(); ++i) {
    if (FILE_KIND_NAMES[i] == name) {
      out = static_cast<FileKind>(i);
      return {};
    }
  }
  return unknown_kind(in, name);
}

// "tables", or {"tables":null}.
JsonStatus read_kind(JsonReader& in, FileKind& out) {
  // The first character picks the form: a quote means a plain name, a brace means the single-key
  // object form, and anything else is refused.
  const auto c = in.peek();
  if (!c) return std::unexpected(in.peek_error("EOF while parsing a value"));
  std::string name;
  if (*c == '"') {
    if (auto s = in.read_string(name); !s) return s;
    return kind_named(in, name, out);
  }
  if (*c != '{') return std::unexpected(in.peek_error("expected value"));
  // The object form needs a kind name as its key, a null value, and then the closing brace.
  // {"models":null} reads as models, {"models":1} fails as not a unit, and a second member fails
  // with "expected value".
  if (auto s = in.begin_object("variant identifier"); !s) return s;
  if (in.peek() != '"') return std::unexpected(in.invalid_type("variant identifier"));
  if (auto s = in.read_key(name); !s) return s;
  if (auto s = kind_named(in, name, out); !s) return s;
  if (auto s = in.read_colon(); !s) return s;
  auto null = in.take_null();
  if (!null) return std::unexpected(std::move(null.error()));
  if (!*null) return std::unexpected(in.invalid_type("unit"));
  const auto after = in.peek();
  if (!after) return std::unexpected(in.error("EOF while parsing an object"));
  if (*after != '}') return std::unexpected(in.error("expected value"));
  return in.end_object();
}

JsonStatus read_file(JsonReader& in, File& out) {
  return in.read_record(FILE_RECORD, [&](std::size_t field) -> JsonStatus {
    // Field 0 is the kind; the only other field is the delete mark.
    return field == 0 ? read_kind(in, out.kind) : in.read_bool(out.deleted);
  });
}

JsonStatus read_creature_display(JsonReader& in, CreatureDisplay& out) {
  return in.read_record(CREATURE_DISPLAY, [&](std::size_t field) -> JsonStatus {
    // Field 0 is the model row id; the other field is the three-text array.
    return field == 0 ? in.read_u32(out.model) : read_texts(in, out.textures);
  });
}

JsonStatus read_item_display(JsonReader& in, ItemDisplay& out) {
  return in.read_record(ITEM_DISPLAY, [&](std::size_t field) -> JsonStatus {
    switch (field) {
      case 0: return read_texts(in, out.models);
      case 1: return read_texts(in, out.model_textures);
      case 2: return read_texts(in, out.icons);
      // Field 3, components, is taken by default as the last of the four.
      default: return read_texts(in, out.components);
    }
  });
}

JsonStatus read_tables(JsonReader& in, Tables& out) {
  return in.read_record(TABLES, [&](std::size_t field) -> JsonStatus {
    switch (field) {
      case 0: return read_text_rows(in, out.creature_model_data);
      // The two record-valued tables read each row through their own record readers; the other
      // four are plain text maps.
      case 1: return read_row_map(in, out.creature_display_info, [&](CreatureDisplay& v) { return read_creature_display(in, v); });
      case 2: return read_text_rows(in, out.creature_display_info_extra);
      case 3: return read_row_map(in, out.item_display_info, [&](ItemDisplay& v) { return read_item_display(in, v); });
      case 4: return read_text_rows(in, out.game_object_display_info);
      default: return read_text_rows(in, out.spell_visual_effect_name);
    }
  });
}

JsonStatus read_prints(JsonReader& in, Prints& out) {
  return in.read_record(PRINTS, [&](std::size_t field) -> JsonStatus {
    switch (field) {
      case 0: return read_print_rows(in, out.creature_display_info);
      case 1: return read_print_rows(in, out.creature_display_info_extra);
      case 2: return read_print_rows(in, out.item_display_info);
      case 3: return read_print_rows(in, out.game_object_display_info);
      default: return read_print_rows(in, out.spell_visual_effect_name);
    }
  });
}

// A model has no tag: an array of print strings is Needs, an object with
// "unloadable" Unloadable; anything else fits neither.
JsonStatus read_model(JsonReader& in, Model& out) {
  // The start is marked so that a failed array attempt can rewind and the object attempt can begin
  // again from the same place.
  const auto start = in.mark();
  const auto c = in.peek();
  if (c == '[') {
    ModelNeeds needs;
    std::string scratch;
    // Each print is appended before it is read; on failure the whole `needs` is dropped, so a
    // half-read list never reaches `out`.
    const auto read = in.read_array("a sequence", [&] { return read_print_value(in, scratch, needs.prints.emplace_back()); });
    if (read) {
      out = std::move(needs);
      return {};
    }
    in.reset(start);
  }
  // The value must pass check_value first, so broken JSON is reported as its own error rather than
  // as a variant mismatch.
  if (auto s = in.check_value(); !s) return s;
  const auto end = in.mark();
  if (c == '{') {
    in.reset(start);
    ModelUnloadable unloadable;
    // Any field index reads the lone "unloadable" string; a failed record read falls through to
    // the mismatch error.
    if (in.read_record(UNLOADABLE, [&](std::size_t) { return in.read_string(unloadable.reason); })) {
      out = std::move(unloadable);
      return {};
    }
  }
  // The mismatch error is raised from the position check_value left, not from wherever a failed
  // attempt stopped.
  in.reset(end);
  return std::unexpected(in.error("data did not match any variant of untagged enum Model"));
}

}  // namespace

Result<void> write_facts_json(JsonWriter& out, const Facts& facts) {
  out.begin_object();
  out.key("files");
  out.begin_object();
  // "files" and "names" are always written, even when empty, while the later members are written
  // only when they hold something.
  for (const auto& [print, file] : facts.files) {
    write_print_key(out, print);
    out.begin_object();
    out.key("kind");
    out.string(file_kind_name(file.kind));
    // A false mark is left out; the reader then keeps File's default of false.
    if (file.deleted) {
      out.key("deleted");
      out.boolean(true);
    }
    out.end_object();
  }
  out.end_object();
  out.key("names");
  out.begin_object();
  for (const auto& [print, name] : facts.names) {
    write_print_key(out, print);
    out.string(name);
  }
  out.end_object();
  out.key("tables");
  // "tables" is always written, as {} when all six maps are empty.
  write_tables(out, facts.tables);
  if (!facts.prints.empty()) {
    out.key("prints");
    out.begin_object();
    write_print_rows(out, "creature_display_info", facts.prints.creature_display_info);
    write_print_rows(out, "creature_display_info_extra", facts.prints.creature_display_info_extra);
    write_print_rows(out, "item_display_info", facts.prints.item_display_info);
    write_print_rows(out, "game_object_display_info", facts.prints.game_object_display_info);
    write_print_rows(out, "spell_visual_effect_name", facts.prints.spell_visual_effect_name);
    out.end_object();
  }
  if (!facts.models.empty()) {
    out.key("models");
    out.begin_object();
    for (const auto& [print, model] : facts.models) {
      write_print_key(out, print);
      // A model is written untagged: a list of print strings for needs, or an object with
      // "unloadable" for the reason it could not be read.
      if (const auto* needs = std::get_if<ModelNeeds>(&model)) {
        out.begin_array();
        for (const Print need : needs->prints) out.string(format_print(need));
        out.end_array();
      } else {
        out.begin_object();
        out.key("unloadable");
        out.string(std::get<ModelUnloadable>(model).reason);
        out.end_object();
      }
    }
    out.end_object();
  }
  if (!facts.problems.empty()) {
    out.key("problems");
    out.begin_array();
    for (const auto& problem : facts.problems) out.string(problem);
    out.end_array();
  }
  out.end_object();
  // The writer's error is fetched only when it reports a failure; otherwise the result is plain
  // success.
  return out.failed() ? out.finish() : Result<void>();
}

JsonResult<Facts> read_facts_json(JsonReader& in) {
  Facts facts;
  // Facts starts empty, so any member the record leaves out keeps its default.
  auto read = in.read_record(FACTS, [&](std::size_t field) -> JsonStatus {
    switch (field) {
      case 0: return read_print_map(in, facts.files, [&](File& v) { return read_file(in, v); });
      case 1: return read_print_map(in, facts.names, [&](std::string& v) { return in.read_string(v); });
      case 2: return read_tables(in, facts.tables);
      case 3: return read_prints(in, facts.prints);
      case 4: return read_print_map(in, facts.models, [&](Model& v) { return read_model(in, v); });
      // The problems keep their array order; each string is added before it is read.
      default: return in.read_array("a sequence", [&] { return in.read_string(facts.problems.emplace_back()); });
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return facts;
}

std::string facts_to_json(const Facts& facts) {
  JsonWriter out;
  (void)write_facts_json(out, facts);
  return out.text();
}

JsonResult<Facts> facts_from_json(std::string_view text) {
  JsonReader in(text);
  auto facts = read_facts_json(in);
  if (!facts) return facts;
  // After the value, finish must also succeed, so trailing text fails the whole read even though
  // the Facts were already parsed.
  if (auto s = in.finish(); !s) return std::unexpected(std::move(s.error()));
  return facts;
}

}  // namespace tarnwick::core::mpq
