/*
 * Keeps faces in a vector of slots whose generation counters make the IDs of removed faces stale;
 * freed slots are reused lowest first. Faces enter through push_face_info, either directly or via
 * add after sfnt parsing of shared bytes, a mapped file, or each file found by walking the font
 * roots. A query turns a generic family into its configured name, collects the faces that carry
 * that name and picks one by stretch, then style, then weight. make_shared_face_data later
 * replaces the path-only sources of one file with a single shared mapping.
 */
#include "quillery/font/database.h"

#include <algorithm>
#include <array>

#include "platform/log.h"
#include "quillery/font/fontconfig.h"
#include "quillery/font/scan.h"
#include "quillery/font/sfnt.h"
#include "quillery/mapped_file.h"

namespace quillery {
namespace {

constexpr const char* kTarget = "quillery::font::system";

// Slots 0 to 4 index generic_; 5 means no slot, which set_generic_family uses to ignore Name.
std::size_t generic_slot(FamilyKind k) {
  switch (k) {
    case FamilyKind::Serif: return 0;
    case FamilyKind::SansSerif: return 1;
    case FamilyKind::Cursive: return 2;
    case FamilyKind::Fantasy: return 3;
    case FamilyKind::Monospace: return 4;
    case FamilyKind::Name: break;
  }
  return 5;
}

// The stretch to use among those present: the requested one; else, for a
// request at or below normal, the nearest narrower and then the nearest
// wider; above normal, the nearest wider and then the nearest narrower.
Stretch choose_stretch(std::span<const FaceInfo* const> faces, Stretch wanted) {
  const int w = static_cast<int>(wanted);
  // -1 and 100 mean no narrower or wider stretch was found; with a non-empty set and no exact
  // match, at least one of them is replaced.
  int best_narrower = -1, best_wider = 100;
  for (const FaceInfo* f : faces) {
    const int s = static_cast<int>(f->stretch);
    if (s == w) return wanted;
    if (s < w) best_narrower = std::max(best_narrower, s);
    if (s > w) best_wider = std::min(best_wider, s);
  }
  const bool narrow_first = wanted <= Stretch::Normal;
  // A request at or below normal with only wider stretches present gets the nearest wider one.
  if (narrow_first) return static_cast<Stretch>(best_narrower >= 0 ? best_narrower : best_wider);
  return static_cast<Stretch>(best_wider < 100 ? best_wider : best_narrower);
}

Style choose_style(std::span<const FaceInfo* const> faces, Stretch stretch, Style wanted) {
  // Italic falls back to oblique and oblique to italic, both then to normal; normal tries oblique
  // before italic.
  std::array<Style, 3> order{};
  switch (wanted) {
    case Style::Italic: order = {Style::Italic, Style::Oblique, Style::Normal}; break;
    case Style::Oblique: order = {Style::Oblique, Style::Italic, Style::Normal}; break;
    case Style::Normal: order = {Style::Normal, Style::Oblique, Style::Italic}; break;
  }
  for (Style s : order) {
    for (const FaceInfo* f : faces)
      if (f->stretch == stretch && f->style == s) return s;
  }
  return wanted;  // unreachable with a non-empty set
}

// CSS weight choice among the weights present.
std::uint16_t choose_weight(const std::vector<std::uint16_t>& weights, std::uint16_t w) {
  auto has = [&](auto pred) { return std::any_of(weights.begin(), weights.end(), pred); };
  if (has([&](std::uint16_t x) { return x == w; })) return w;
  // Nearest weight satisfying pred, going up (ascending) or down (descending).
  auto nearest = [&](auto pred, bool up) -> std::optional<std::uint16_t> {
    std::optional<std::uint16_t> best;
    for (std::uint16_t x : weights) {
      if (!pred(x)) continue;
      // Going up keeps the smallest qualifying weight, going down the largest.
      if (!best || (up ? x < *best : x > *best)) best = x;
    }
    return best;
  };
  // Example: with weights {300, 600}, 400 finds nothing in (400, 500], so it takes 300 below; 450
  // with {500, 600} gets 500.
  if (w >= 400 && w <= 500) {
    if (auto x = nearest([&](std::uint16_t v) { return v > w && v <= 500; }, true)) return *x;
    if (auto x = nearest([&](std::uint16_t v) { return v < w; }, false)) return *x;
    if (auto x = nearest([&](std::uint16_t v) { return v > 500; }, true)) return *x;
  } else if (w < 400) {
    // Light requests look down first: 300 with {200, 400} gets 200, and with {400} alone gets 400.
    if (auto x = nearest([&](std::uint16_t v) { return v < w; }, false)) return *x;
    if (auto x = nearest([&](std::uint16_t v) { return v > w; }, true)) return *x;
  } else {
    // Bold requests look up first: 700 with {600, 900} gets 900.
    if (auto x = nearest([&](std::uint16_t v) { return v > w; }, true)) return *x;
    if (auto x = nearest([&](std::uint16_t v) { return v < w; }, false)) return *x;
  }
  return w;  // unreachable with a non-empty set
}

}  // namespace

const FaceInfo* css_font_match(std::span<const FaceInfo* const> candidates, Weight weight, Stretch stretch,
                               Style style) {
  if (candidates.empty()) return nullptr;
  // choose_stretch returns a stretch that some candidate has, and choose_style a style present at
  // that stretch, so the weight list below is never empty.
  const Stretch s = choose_stretch(candidates, stretch);
  const Style st = choose_style(candidates, s, style);
  std::vector<std::uint16_t> weights;
  for (const FaceInfo* f : candidates)
    if (f->stretch == s && f->style == st) weights.push_back(f->weight.value);
  const std::uint16_t w = choose_weight(weights, weight.value);
  // Among faces with equal stretch, style and weight, the first in candidate order wins.
  for (const FaceInfo* f : candidates)
    if (f->stretch == s && f->style == st && f->weight.value == w) return f;
  return nullptr;
}

Database::Database() {
  // Default names of the five generic families, in the slot order of generic_slot.
  generic_[0] = "Times New Roman";
  generic_[1] = "Arial";
  generic_[2] = "Comic Sans MS";
  generic_[3] = "Impact";
  generic_[4] = "Courier New";
}

const FaceInfo* Database::face(FaceId id) const {
  if (id.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.index];
  // Removal bumps the slot's generation, so an old ID fails this check even after the slot is
  // reused.
  if (!s.info || s.generation != id.generation) return nullptr;
  return &*s.info;
}

FaceId Database::push_face_info(FaceInfo info) {
  std::uint32_t index;
  if (!free_slots_.empty()) {
    // The slot keeps its bumped generation: removing {2, 0} makes slot 2 generation 1, so the next
    // push returns {2, 1}.
    index = free_slots_.back();
    free_slots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  // Any id already in info is overwritten.
  info.id = FaceId{index, s.generation};
  s.info = std::move(info);
  ++count_;
  return s.info->id;
}

bool Database::remove_face(FaceId id) {
  if (!face(id)) return false;
  Slot& s = slots_[id.index];
  s.info.reset();
  ++s.generation;
  --count_;
  // Reuse the lowest free slot first, so database order stays predictable.
  free_slots_.push_back(id.index);
  // Sorting in descending order puts the lowest free index at the back, where push_face_info takes
  // it.
  std::sort(free_slots_.begin(), free_slots_.end(), std::greater<>());
  return true;
}

FaceId Database::add(FontSource source, std::uint32_t index, FaceDescription d) {
  FaceInfo info;
  info.source = std::move(source);
  info.index = index;
  info.families = std::move(d.families);
  info.post_script_name = std::move(d.post_script_name);
  info.style = d.style;
  info.weight = d.weight;
  info.stretch = d.stretch;
  info.monospaced = d.monospaced;
  return push_face_info(std::move(info));
}

std::vector<FaceId> Database::add_faces(std::span<const std::uint8_t> bytes, const FontSource& source) {
  std::vector<FaceId> ids;
  // Bytes that are no font give a count of 0; faces that sfnt cannot describe are skipped, and the
  // rest keep their index within the file.
  const std::uint32_t n = sfnt::face_count(bytes);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (auto d = sfnt::describe(bytes, i)) ids.push_back(add(source, i, std::move(*d)));
  }
  return ids;
}

std::vector<FaceId> Database::load_font_data(SharedFontData data) {
  if (!data) return {};
  // The span stays valid because data is moved into the source and kept alive with the faces.
  const auto bytes = data->bytes();
  return add_faces(bytes, SourceBytes{std::move(data)});
}

std::vector<FaceId> Database::load_font_file(const std::filesystem::path& path) {
  // The mapping lives only while the faces are parsed; the faces keep just the path.
  auto file = MappedFile::open(path);
  if (!file) {
    TLOG_WARN(kTarget, "Failed to load font file '{}': {}", path.string(), file.error().message());
    return {};
  }
  return add_faces(file->bytes(), SourceFile{path});
}

void Database::load_system_fonts() {
  // Roots set by set_system_font_roots replace the ones fontconfig gives.
  const auto roots = roots_ ? *roots_ : fontconfig::font_roots();
  FontScan scan = walk_font_roots(roots);
  for (const auto& file : scan.files) load_font_file(file);
  // Only the folder list is replaced; faces already in the database stay and the new ones are
  // added to them.
  scanned_folders_ = std::move(scan.folders);
}

std::string_view Database::family_name(const Family& family) const {
  if (family.kind == FamilyKind::Name) return family.name;
  return generic_[generic_slot(family.kind)];
}

void Database::set_generic_family(FamilyKind generic, std::string name) {
  const std::size_t slot = generic_slot(generic);
  // Name maps to slot 5 and is ignored.
  if (slot < 5) generic_[slot] = std::move(name);
}

std::optional<FaceId> Database::query(const Family& family, Weight weight, Stretch stretch, Style style) const {
  const std::string_view name = family_name(family);
  std::vector<const FaceInfo*> candidates;
  // Every query scans all faces; the matching names decide the candidates, in database order.
  for (const FaceInfo& f : faces())
    if (f.has_family(name)) candidates.push_back(&f);
  if (const FaceInfo* f = css_font_match(candidates, weight, stretch, style)) return f->id;
  return std::nullopt;
}

std::expected<void, std::error_code> Database::make_shared_face_data(FaceId id) {
  const FaceInfo* info = face(id);
  // A stale ID and a source that is not a bare path both succeed without doing anything.
  if (!info) return {};
  const auto* file = std::get_if<SourceFile>(&info->source);
  if (!file) return {};
  // The path is copied because the loop below replaces the source that file points into.
  const std::filesystem::path path = file->path;
  auto mapped = MappedFile::open(path);
  if (!mapped) return std::unexpected(mapped.error());
  SharedFontData data = FontData::from_mapping(std::move(*mapped));
  // Every face with the same path, in any slot, gets the same shared data, so the file is mapped
  // once.
  for (Slot& s : slots_) {
    if (!s.info) continue;
    if (const auto* f = std::get_if<SourceFile>(&s.info->source); f && f->path == path)
      s.info->source = SourceSharedFile{path, data};
  }
  return {};
}

}  // namespace quillery
