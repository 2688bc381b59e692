#pragma once
// A `Font`: one face of the font database, parsed once, instantiated at one
// weight (the `wght` axis of a variable font), immutable and shared by
// reference counting. Shaping, decoration and rasterising all work from it.
#include <hb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "quillery/attrs.h"
#include "quillery/font/data.h"
#include "quillery/font/face.h"

namespace quillery {

class Database;

// Global metrics of a face at its variation location, in font units (the
// italic angle in degrees).
struct FontMetrics {
  std::uint16_t units_per_em = 0;
  std::uint16_t glyph_count = 0;
  bool is_fixed_pitch = false;  // the `post` table's flag
  float ascent = 0.0F;          // above the baseline, positive
  float descent = 0.0F;         // below the baseline, negative
  float leading = 0.0F;
  float italic_angle = 0.0F;
  std::optional<float> cap_height;
  std::optional<float> x_height;
  std::optional<float> average_width;
  std::optional<float> max_width;
  std::optional<float> underline_position;
  std::optional<float> underline_thickness;
  std::optional<float> strikeout_position;
  std::optional<float> strikeout_thickness;
  struct Box {
    float x_min, y_min, x_max, y_max;
  };
  std::optional<Box> bounding_box;
};

class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The face's database ID.
  FaceId id() const { return id_; }
  // The face's index inside its file.
  std::uint32_t face_index() const { return face_index_; }
  // The whole font file's bytes (for a collection, the whole collection):
  // the same shared bytes as the face's source, never a copy.
  const SharedFontData& data() const { return data_; }
  // Offset of this face's table directory inside `data`.
  std::uint32_t table_offset() const { return table_offset_; }
  // The rasteriser's cache key for this font, unique in the process.
  std::uint64_t raster_key() const { return raster_key_; }
  // The face is italic or oblique (no synthetic slant is needed).
  bool slanted() const { return slanted_; }

  // The shaping face: HarfBuzz's face and a font at the face's variation
  // location (its scale is the units per em), kept alive with `data`.
  hb_face_t* hb_face() const { return hb_face_; }
  hb_font_t* hb_font() const { return hb_font_; }
  // Normalised variation coordinates (F2Dot14), one per `fvar` axis; empty
  // for a face without variations.
  std::span<const int> variation_coords() const { return coords_; }
  const FontMetrics& metrics() const { return metrics_; }

 private:
  friend std::shared_ptr<const Font> build_font(const Database&, FaceId, Weight);
  Font() = default;

  FaceId id_;
  std::uint32_t face_index_ = 0;
  SharedFontData data_;
  std::uint32_t table_offset_ = 0;
  std::uint64_t raster_key_ = 0;
  bool slanted_ = false;
  hb_face_t* hb_face_ = nullptr;
  hb_font_t* hb_font_ = nullptr;
  std::vector<int> coords_;
  FontMetrics metrics_;
};

using SharedFont = std::shared_ptr<const Font>;

// The next value of the process-wide rasteriser key counter.
std::uint64_t next_raster_key();

// Builds the `Font` of face `id` at `weight`, or nullptr when the face is
// stale, its source is only a path (logged), or its bytes don't parse.
SharedFont build_font(const Database& db, FaceId id, Weight weight);

// Normalised coordinates (F2Dot14, one per `fvar` axis) of a face with its
// `wght` axis at `weight` and every other axis at its default, by the
// OpenType rules: clamp to the axis range, map to -1..0..+1 around the
// default, apply `avar`. Empty when the face has no `fvar` axes.
std::vector<int> weight_coords(hb_face_t* face, Weight weight);

}  // namespace quillery
