#pragma once
// The font database: every face the engine can use, by ID, with the names of
// the five generic families, CSS-style face matching, and the loading of
// faces from bytes in memory, font files and the system's installed fonts.
#include <expected>
#include <filesystem>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "quillery/attrs.h"
#include "quillery/font/face.h"

namespace quillery {

// CSS Fonts level 3 §5.2 matching among `candidates` (one family's faces, in
// database order): narrow by stretch, then by style, then choose the weight
// (with its rule for requested weights of 400 to 500). Returns the first
// candidate of the chosen stretch, style and weight, or nullptr when there
// are no candidates.
const FaceInfo* css_font_match(std::span<const FaceInfo* const> candidates, Weight weight, Stretch stretch,
                               Style style);

class Database {
 public:
  Database();

  // Number of faces.
  std::size_t len() const { return count_; }
  bool empty() const { return count_ == 0; }

  // The faces in database order (by slot index).
  auto faces() const {
    return slots_ | std::views::filter([](const Slot& s) { return s.info.has_value(); }) |
           std::views::transform([](const Slot& s) -> const FaceInfo& { return *s.info; });
  }

  // The face of `id`, or nullptr when the ID is stale.
  const FaceInfo* face(FaceId id) const;

  // Inserts one described face (its `id` is assigned) and returns its ID.
  FaceId push_face_info(FaceInfo info);
  // Removes a face; its ID becomes stale. False when it was already stale.
  bool remove_face(FaceId id);

  // Parses every face of the font bytes and adds it with the bytes as its
  // source; bytes that are no font add nothing.
  std::vector<FaceId> load_font_data(SharedFontData data);
  // Parses every face of a font file and adds it with the path as its
  // source (the bytes are not kept).
  std::vector<FaceId> load_font_file(const std::filesystem::path& path);

  // Loads the system's installed fonts: walks the font roots (the folders
  // fontconfig is configured with, unless `set_system_font_roots` replaced
  // them) following links, parses every font file found and adds its faces
  // with their paths as sources. Remembers the folders walked.
  void load_system_fonts();
  // Replaces the roots `load_system_fonts` walks.
  void set_system_font_roots(std::vector<std::filesystem::path> roots) { roots_ = std::move(roots); }
  // Every existing root and every folder walked under it by the last
  // `load_system_fonts`, in walk order.
  const std::vector<std::filesystem::path>& scanned_folders() const { return scanned_folders_; }

  // The family name configured for a generic family (for a `Name`, the name).
  std::string_view family_name(const Family& family) const;
  // Sets the name of a generic family; a `Name` kind is ignored.
  void set_generic_family(FamilyKind generic, std::string name);

  // CSS matching among the faces that have a family name equal to the
  // family's name (byte for byte).
  std::optional<FaceId> query(const Family& family, Weight weight, Stretch stretch, Style style) const;

  // Maps the file of a face whose source is only a path, and gives every
  // face with that same path the path-with-bytes source over the one
  // mapping. Other sources are left alone. Errors come from mapping.
  std::expected<void, std::error_code> make_shared_face_data(FaceId id);

 private:
  struct Slot {
    std::uint32_t generation = 0;
    std::optional<FaceInfo> info;
  };
  FaceId add(FontSource source, std::uint32_t index, FaceDescription d);
  std::vector<FaceId> add_faces(std::span<const std::uint8_t> bytes, const FontSource& source);

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_slots_;
  std::size_t count_ = 0;
  std::string generic_[5];  // serif, sans-serif, cursive, fantasy, monospace
  std::optional<std::vector<std::filesystem::path>> roots_;
  std::vector<std::filesystem::path> scanned_folders_;
};

}  // namespace quillery
