#pragma once
// The face records of the font database: what is known of one face without
// loading it, and where its bytes come from.
#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "quillery/attrs.h"
#include "quillery/font/data.h"

namespace quillery {

// A face's ID in its database: a slot index and a generation. IDs order by
// index first; equality and hashing use both.
struct FaceId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  friend constexpr auto operator<=>(const FaceId&, const FaceId&) = default;
};

struct FaceIdHash {
  std::size_t operator()(const FaceId& id) const noexcept {
    std::uint64_t x = (std::uint64_t{id.index} << 32) | id.generation;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<std::size_t>(x);
  }
};

// OpenType (Windows) language ID of a family name; names read back from the
// face cache carry the default, English (United States).
inline constexpr std::uint16_t kDefaultNameLanguage = 0x0409;

struct FamilyName {
  std::string name;
  std::uint16_t language = kDefaultNameLanguage;
  friend bool operator==(const FamilyName&, const FamilyName&) = default;
};

// Where a face's bytes come from.
struct SourceBytes {  // bytes in memory (fonts added from memory)
  SharedFontData data;
};
struct SourceFile {  // only a path; the bytes are not loaded
  std::filesystem::path path;
};
struct SourceSharedFile {  // a path and a read-only mapping of the whole file
  std::filesystem::path path;
  SharedFontData data;
};
using FontSource = std::variant<SourceBytes, SourceFile, SourceSharedFile>;

// The path of a file source, or nullptr for bytes in memory.
inline const std::filesystem::path* source_path(const FontSource& s) {
  if (const auto* f = std::get_if<SourceFile>(&s)) return &f->path;
  if (const auto* f = std::get_if<SourceSharedFile>(&s)) return &f->path;
  return nullptr;
}
// The shared bytes of a source, or nullptr for a path-only source.
inline const SharedFontData* source_data(const FontSource& s) {
  if (const auto* f = std::get_if<SourceBytes>(&s)) return &f->data;
  if (const auto* f = std::get_if<SourceSharedFile>(&s)) return &f->data;
  return nullptr;
}

// What a face's tables say about it.
struct FaceDescription {
  std::vector<FamilyName> families;  // English (United States) first
  std::string post_script_name;
  Style style = Style::Normal;
  Weight weight = Weight::NORMAL;
  Stretch stretch = Stretch::Normal;
  bool monospaced = false;
};

// One face of the database.
struct FaceInfo {
  FaceId id;
  FontSource source;
  std::uint32_t index = 0;  // the face's index within its file
  std::vector<FamilyName> families;
  std::string post_script_name;
  Style style = Style::Normal;
  Weight weight = Weight::NORMAL;
  Stretch stretch = Stretch::Normal;
  bool monospaced = false;

  bool has_family(std::string_view name) const {
    for (const auto& f : families)
      if (f.name == name) return true;
    return false;
  }
};

}  // namespace quillery
