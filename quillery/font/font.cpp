/*
 * Turns a database face into a shared, immutable Font. build_font takes the face's in-memory
 * bytes, checks for a table directory with a head table, wraps the bytes in a HarfBuzz blob
 * holding its own reference, creates a face and a font at the normalised coordinates for the
 * weight, reads the metrics at that location, then freezes both objects. Each Font draws a fresh
 * key from a process-wide counter.
 */
#include "quillery/font/font.h"

#include <hb-ot.h>

#include <atomic>

#include "platform/log.h"
#include "quillery/font/database.h"
#include "quillery/font/sfnt.h"

namespace quillery {
namespace {

// Relaxed ordering is enough: only the uniqueness of the values matters.
std::atomic<std::uint64_t> g_raster_keys{0};

std::optional<float> metric(hb_font_t* font, hb_ot_metrics_tag_t tag) {
  hb_position_t pos = 0;
  if (hb_ot_metrics_get_position(font, tag, &pos)) return static_cast<float>(pos);
  return std::nullopt;
}

// Big-endian reads without bounds checks; callers test table sizes first. Bytes 0xFF 0x38 give
// -200 from s16 and 65336 from u16.
std::int16_t s16(sfnt::Bytes b, std::size_t o) { return static_cast<std::int16_t>((b[o] << 8) | b[o + 1]); }
std::uint16_t u16(sfnt::Bytes b, std::size_t o) { return static_cast<std::uint16_t>((b[o] << 8) | b[o + 1]); }

// Extents and slant come from HarfBuzz at the font's variation location; the other fields are read
// from the sfnt tables, each only when its table is long enough.
FontMetrics read_metrics(hb_face_t* face, hb_font_t* font, sfnt::Bytes file, std::uint32_t index) {
  FontMetrics m;
  m.units_per_em = static_cast<std::uint16_t>(hb_face_get_upem(face));
  m.glyph_count = static_cast<std::uint16_t>(hb_face_get_glyph_count(face));
  hb_font_extents_t ext{};
  if (hb_font_get_h_extents(font, &ext)) {
    m.ascent = static_cast<float>(ext.ascender);
    m.descent = static_cast<float>(ext.descender);
    m.leading = static_cast<float>(ext.line_gap);
  }
  m.italic_angle = hb_style_get_value(font, HB_STYLE_TAG_SLANT_ANGLE);
  m.cap_height = metric(font, HB_OT_METRICS_TAG_CAP_HEIGHT);
  m.x_height = metric(font, HB_OT_METRICS_TAG_X_HEIGHT);
  m.underline_position = metric(font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET);
  m.underline_thickness = metric(font, HB_OT_METRICS_TAG_UNDERLINE_SIZE);
  m.strikeout_position = metric(font, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET);
  m.strikeout_thickness = metric(font, HB_OT_METRICS_TAG_STRIKEOUT_SIZE);
  // The post table's isFixedPitch is a 32-bit field at offset 12; any nonzero byte sets the flag.
  if (auto post = sfnt::find_table(file, index, sfnt::tag("post")); post && post->size() >= 16) {
    m.is_fixed_pitch = (post->data()[12] | post->data()[13] | post->data()[14] | post->data()[15]) != 0;
  }
  // OS/2 xAvgCharWidth, signed, at offset 2.
  if (auto os2 = sfnt::find_table(file, index, sfnt::tag("OS/2")); os2 && os2->size() >= 4) {
    m.average_width = static_cast<float>(s16(*os2, 2));
  }
  // hhea advanceWidthMax, unsigned, at offset 10.
  if (auto hhea = sfnt::find_table(file, index, sfnt::tag("hhea")); hhea && hhea->size() >= 12) {
    m.max_width = static_cast<float>(u16(*hhea, 10));
  }
  // head xMin, yMin, xMax and yMax, signed, at offsets 36 to 42.
  if (auto head = sfnt::find_table(file, index, sfnt::tag("head")); head && head->size() >= 44) {
    m.bounding_box = FontMetrics::Box{static_cast<float>(s16(*head, 36)), static_cast<float>(s16(*head, 38)),
                                      static_cast<float>(s16(*head, 40)), static_cast<float>(s16(*head, 42))};
  }
  return m;
}

}  // namespace

// Returns the old value plus one, so the first key is 1 and no font gets 0.
std::uint64_t next_raster_key() { return g_raster_keys.fetch_add(1, std::memory_order_relaxed) + 1; }

std::vector<int> weight_coords(hb_face_t* face, Weight weight) {
  const unsigned axes = hb_ot_var_get_axis_count(face);
  if (axes == 0) return {};
  // Coordinates start at 0, the default; only wght is given, so every other axis stays at its
  // default.
  std::vector<int> coords(axes, 0);
  const hb_variation_t v{HB_TAG('w', 'g', 'h', 't'), static_cast<float>(weight.value)};
  hb_ot_var_normalize_variations(face, &v, 1, coords.data(), axes);
  return coords;
}

Font::~Font() {
  if (hb_font_) hb_font_destroy(hb_font_);
  if (hb_face_) hb_face_destroy(hb_face_);
}

SharedFont build_font(const Database& db, FaceId id, Weight weight) {
  const FaceInfo* info = db.face(id);
  if (!info) return nullptr;
  // Every other source kind carries a bytes pointer, so the dereference below is non-null.
  if (const auto* file = std::get_if<SourceFile>(&info->source)) {
    TLOG_WARN("quillery::font", "The face source '{}' is a file path without its bytes, which is not supported",
              file->path.string());
    return nullptr;
  }
  const SharedFontData data = *source_data(info->source);
  if (!data) return nullptr;
  const sfnt::Bytes bytes = data->bytes();

  // The face must have a table directory with a `head` table at its index.
  const auto offset = sfnt::table_offset(bytes, info->index);
  // Rejects a face index outside the file, or a face without a head table, before HarfBuzz sees
  // the bytes.
  if (!offset || !sfnt::find_table(bytes, info->index, sfnt::tag("head"))) return nullptr;

  // HarfBuzz keeps its own reference to the bytes for as long as the face
  // lives.
  auto* keep = new SharedFontData(data);
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, keep,
                                   [](void* p) { delete static_cast<SharedFontData*>(p); });
  hb_face_t* face = hb_face_create(blob, info->index);
  // The face holds its own reference to the blob, so this one is released at once.
  hb_blob_destroy(blob);
  if (face == hb_face_get_empty()) {
    hb_face_destroy(face);
    return nullptr;
  }
  hb_face_make_immutable(face);

  std::shared_ptr<Font> font(new Font());
  font->hb_face_ = face;
  // Coordinates are applied before the metrics are read and the font frozen, so the metrics
  // describe the chosen weight.
  font->coords_ = weight_coords(face, weight);
  font->hb_font_ = hb_font_create(face);
  if (!font->coords_.empty())
    hb_font_set_var_coords_normalized(font->hb_font_, font->coords_.data(),
                                      static_cast<unsigned>(font->coords_.size()));
  font->metrics_ = read_metrics(face, font->hb_font_, bytes, info->index);
  hb_font_make_immutable(font->hb_font_);
  font->id_ = id;
  font->face_index_ = info->index;
  font->data_ = data;
  font->table_offset_ = *offset;
  font->raster_key_ = next_raster_key();
  // Italic and oblique both count as slanted.
  font->slanted_ = info->style != Style::Normal;
  return font;
}

}  // namespace quillery
