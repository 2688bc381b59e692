/*
 * Parses the mods list JSON in one pass with JsonReader. Each record type has a table of keys with
 * a flag each, and a read function whose callback gets the field's index in that table and reads
 * into the matching member. read_mods_list reads the top record and checks the reader's finish. It
 * then compares the format version with MODS_FORMAT and keeps, in order, only the mods keep_mod
 * accepts.
 */
#include "core/mods/list.h"

#include <algorithm>

#include "core/json_read.h"
#include "core/mods/filter.h"

namespace tarnwick::core::mods {
namespace {

// A key's position in its table is the field number its callback switches on. Reordering a table
// without its switch would read values into the wrong members.
constexpr JsonField MODS_FIELDS[] = {{"version", true}, {"mods", true}};
constexpr JsonRecord MODS{"struct Mods", "struct Mods with 2 elements", MODS_FIELDS};
constexpr JsonField MOD_FIELDS[] = {{"id", true},        {"name", true},      {"description", false},
                                    {"source", true},    {"releases", true},  {"settings", false},
                                    {"writes", false},   {"config", false},   {"platforms", false},
                                    {"requires", false}, {"excludes", false}, {"conflicts", false},
                                    {"alternatives", false}, {"version_in", false}};
// The quoted texts describe the expected record to the reader; the counts in them match the table
// sizes.
constexpr JsonRecord MOD{"struct Mod", "struct Mod with 14 elements", MOD_FIELDS};
constexpr JsonField SOURCE_FIELDS[] = {{"name", true}, {"page", true}};
constexpr JsonRecord SOURCE{"struct Source", "struct Source with 2 elements", SOURCE_FIELDS};
constexpr JsonField RELEASE_FIELDS[] = {{"version", true}, {"url", true},     {"updated", false},
                                        {"changes", false}, {"files", true},  {"from", false},
                                        {"inside", false},  {"setup", false}, {"languages", false}};
constexpr JsonRecord RELEASE{"struct Release", "struct Release with 9 elements", RELEASE_FIELDS};
constexpr JsonField VERSION_IN_FIELDS[] = {{"file", true}, {"after", true}};
constexpr JsonRecord VERSION_IN{"struct VersionIn", "struct VersionIn with 2 elements", VERSION_IN_FIELDS};
constexpr JsonField STEP_FIELDS[] = {{"run", true}, {"arguments", false}, {"creates", true}};
constexpr JsonRecord STEP{"struct Step", "struct Step with 3 elements", STEP_FIELDS};

JsonStatus read_strings(JsonReader& in, std::vector<std::string>& out) {
  // The element is added before it is read, so a failed read leaves a partial element;
  // read_mods_list then returns the error instead of the list.
  return in.read_array("a sequence", [&] { return in.read_string(out.emplace_back()); });
}

// A map of texts; a key given twice takes the later value.
JsonStatus read_text_map(JsonReader& in, std::map<std::string, std::string>& out) {
  // key is shared by both callbacks: it holds the key just read when the value callback stores its
  // value.
  std::string key;
  return in.read_map([&] { return in.read_key(key); },
                     [&]() -> JsonStatus {
                       std::string value;
                       if (auto s = in.read_string(value); !s) return s;
                       out.insert_or_assign(key, std::move(value));
                       return {};
                     });
}

JsonStatus read_file_pair(JsonReader& in, FilePair& out) {
  return in.read_tuple(2, "a tuple of size 2", [&](std::size_t i) {
    // Element 0 is the path and element 1 the digest.
    return in.read_string(i == 0 ? out.path : out.sha256);
  });
}

JsonStatus read_file_pairs(JsonReader& in, std::vector<FilePair>& out) {
  return in.read_array("a sequence", [&] { return read_file_pair(in, out.emplace_back()); });
}

// Keys are locale codes in any case; a key naming no locale is dropped with
// its list. Of two keys naming one locale the later wins when they are the
// same text, else the one greatest in byte order.
JsonStatus read_languages(JsonReader& in, std::map<Locale, std::vector<FilePair>>& out) {
  // key_of keeps the text key each locale was stored under. A later key replaces the stored list
  // unless it sorts below the earlier key in byte order. Example: if "deDE" and "dede" name one
  // locale, "dede" wins in either order, since 'D' sorts below 'd'.
  std::map<Locale, std::string> key_of;
  std::string key;
  return in.read_map([&] { return in.read_key(key); },
                     [&]() -> JsonStatus {
                       std::vector<FilePair> files;
                       // The list is read before its key is checked, so an unknown locale's list
                       // must still parse before it is dropped.
                       if (auto s = read_file_pairs(in, files); !s) return s;
                       const auto locale = parse_locale(key);
                       if (!locale) return {};
                       auto known = key_of.find(*locale);
                       if (known != key_of.end() && key < known->second) return {};
                       key_of.insert_or_assign(*locale, key);
                       out.insert_or_assign(*locale, std::move(files));
                       return {};
                     });
}

JsonStatus read_optional_text(JsonReader& in, std::optional<std::string>& out) {
  return in.read_optional_string(out);
}

JsonStatus read_source(JsonReader& in, Source& out) {
  return in.read_record(SOURCE, [&](std::size_t field) {
    return in.read_string(field == 0 ? out.name : out.page);
  });
}

JsonStatus read_version_in(JsonReader& in, VersionIn& out) {
  return in.read_record(VERSION_IN, [&](std::size_t field) {
    return in.read_string(field == 0 ? out.file : out.after);
  });
}

JsonStatus read_step(JsonReader& in, Step& out) {
  return in.read_record(STEP, [&](std::size_t field) -> JsonStatus {
    switch (field) {
      case 0: return in.read_string(out.run);
      case 1: return read_strings(in, out.arguments);
      default: return in.read_string(out.creates);
    }
  });
}

JsonStatus read_release(JsonReader& in, Release& out) {
  return in.read_record(RELEASE, [&](std::size_t field) -> JsonStatus {
    switch (field) {
      case 0: return in.read_string(out.version);
      case 1: return in.read_string(out.url);
      case 2: return read_optional_text(in, out.updated);
      case 3: return read_optional_text(in, out.changes);
      case 4: return read_file_pairs(in, out.files);
      case 5: return read_text_map(in, out.from);
      case 6: return read_optional_text(in, out.inside);
      case 7: return in.read_array("a sequence", [&] { return read_step(in, out.setup.emplace_back()); });
      default: return read_languages(in, out.languages);
    }
  });
}

JsonStatus read_optional_version_in(JsonReader& in, std::optional<VersionIn>& out) {
  // An explicit null leaves version_in empty; any other value is read as a VersionIn record.
  auto null = in.take_null();
  if (!null) return std::unexpected(std::move(null.error()));
  if (*null) {
    out.reset();
    return {};
  }
  return read_version_in(in, out.emplace());
}

JsonStatus read_mod(JsonReader& in, Mod& out) {
  return in.read_record(MOD, [&](std::size_t field) -> JsonStatus {
    switch (field) {
      case 0: return in.read_string(out.id);
      case 1: return in.read_string(out.name);
      case 2: return in.read_string(out.description);
      case 3: return read_source(in, out.source);
      case 4: return in.read_array("a sequence", [&] { return read_release(in, out.releases.emplace_back()); });
      case 5: return read_strings(in, out.settings);
      case 6: return read_strings(in, out.writes);
      case 7: return read_text_map(in, out.config);
      case 8: return read_strings(in, out.platforms);
      case 9: return read_strings(in, out.requires_);
      case 10: return read_strings(in, out.excludes);
      case 11: return read_strings(in, out.conflicts);
      case 12: return read_strings(in, out.alternatives);
      default: return read_optional_version_in(in, out.version_in);
    }
  });
}

JsonStatus read_mods(JsonReader& in, Mods& out) {
  return in.read_record(MODS, [&](std::size_t field) -> JsonStatus {
    // Field 0 is the format version; field 1 is the mods array.
    if (field == 0) return in.read_u32(out.version);
    return in.read_array("a sequence", [&] { return read_mod(in, out.mods.emplace_back()); });
  });
}

}  // namespace

// install_release passes the localized mod, so "{locale}" in settings is already filled when this
// compares.
bool is_mod_setting(const Mod& mod, std::string_view path) {
  return std::ranges::find(mod.settings, path) != mod.settings.end();
}

Result<Mods> read_mods_list(std::string_view bytes) {
  JsonReader in(bytes);
  Mods mods;
  if (auto s = read_mods(in, mods); !s) return std::unexpected(Error::mods(s.error().text()));
  // finish is checked after the top record, so a problem the reader reports at the end also fails
  // the read.
  if (auto s = in.finish(); !s) return std::unexpected(Error::mods(s.error().text()));
  // The version is checked only after the whole document parses, so a malformed document reports a
  // Mods error even when its version is wrong.
  if (mods.version != MODS_FORMAT) return std::unexpected(Error::mods_version(mods.version));
  std::vector<Mod> kept;
  kept.reserve(mods.mods.size());
  // Refused mods are dropped while the rest keep their listed order.
  for (auto& mod : mods.mods) {
    if (keep_mod(mod)) kept.push_back(std::move(mod));
  }
  mods.mods = std::move(kept);
  return mods;
}

}  // namespace tarnwick::core::mods
