/*
 * Builds and drives the fallback walk. prepare_fallback appends each new script's family names
 * from the platform provider to the font system's shared fallback lists, as a per-script range
 * into one flat vector, and returns a walk holding the matches and a copy of the scripts. next()
 * then moves through its stages with a separate cursor for each, so every call resumes where the
 * last stopped and returns at most one font. accepts_weight and monospace_candidates keep their
 * results in caches on the font system.
 */
#include "quillery/font/fallback.h"

#include <algorithm>

#include "platform/log.h"
#include "quillery/font/sfnt.h"
#include "quillery/mapped_file.h"

namespace quillery {
namespace {

constexpr const char* kTarget = "quillery::font::fallback";

}  // namespace

FallbackIter prepare_fallback(FontSystem& fs, FaceMatches matches, Family default_family,
                              std::span<const Script> scripts, std::string_view /*word*/, Weight weight,
                              const Attrs& attrs) {
  // The lists belong to the font system and only grow; the ranges index into `families`, so
  // earlier ranges stay valid as later scripts are appended.
  FallbackLists& lists = fs.fallback_lists_;
  lists.families.reserve(lists.families.size() + scripts.size());
  for (Script s : scripts) {
    // A script seen before is skipped, so the provider is asked once per script; an empty answer
    // is still recorded, as an empty range, and never asked again.
    if (lists.script_ranges.contains(s.code)) continue;
    const auto names = fs.platform_fallback_.script_families(s, lists.locale);
    // The range brackets the insert: with 5 names stored and 2 returned, the script gets [5, 7).
    const std::size_t start = lists.families.size();
    lists.families.insert(lists.families.end(), names.begin(), names.end());
    lists.script_ranges.emplace(s.code, std::pair{start, lists.families.size()});
  }

  FallbackIter it;
  it.font_system_ = &fs;
  it.matches_ = std::move(matches);
  it.default_family_ = default_family;
  it.scripts_.assign(scripts);
  it.attrs_ = attrs;
  it.weight_ = weight;
  return it;
}

// A face at zero weight distance is taken without touching its file. Otherwise its wght range is
// read once and cached by face ID, an absent result included, so a static or unreadable face is
// not reread.
bool accepts_weight(FontSystem& fs, const FaceMatch& match, Weight weight) {
  if (match.weight_distance == 0) return true;
  auto it = fs.weight_axis_cache_.find(match.face_id);
  if (it == fs.weight_axis_cache_.end()) {
    std::optional<std::pair<float, float>> range;
    if (const FaceInfo* f = fs.db_.face(match.face_id)) {
      if (const SharedFontData* data = source_data(f->source)) {
        if (*data) range = sfnt::weight_axis((*data)->bytes(), f->index);
      } else if (const auto* path = source_path(f->source)) {
        // Mapped for this test only.
        if (auto file = MappedFile::open(*path)) range = sfnt::weight_axis(file->bytes(), f->index);
      }
    }
    it = fs.weight_axis_cache_.emplace(match.face_id, range).first;
  }
  // No range (a static face at another weight, a stale ID, or an unreadable file) rejects the
  // face.
  if (!it->second) return false;
  // Inclusive test: an axis of 100 to 900 accepts 900 and rejects 950.
  const float w = static_cast<float>(weight.value);
  return it->second->first <= w && w <= it->second->second;
}

std::optional<FaceMatch> find_family_match(FontSystem& fs, const std::vector<FaceMatch>& matches,
                                           const Family& family, Weight weight) {
  // family_name gives a generic family's configured name; the first match in the given order that
  // carries it and accepts the weight wins.
  const std::string name(fs.db_.family_name(family));
  for (const FaceMatch& m : matches) {
    const FaceInfo* f = fs.db_.face(m.face_id);
    if (!f || !f->has_family(name)) continue;
    if (accepts_weight(fs, m, weight)) return m;
  }
  return std::nullopt;
}

MonospaceCandidates monospace_candidates(FontSystem& fs, const Attrs& attrs) {
  auto& cache = fs.monospace_font_matches_cache_;
  // Emptied before the lookup once 256 entries are held; the key always uses the monospace family,
  // whatever family attrs names.
  if (cache.size() >= 256) {
    cache.clear();
    TLOG_TRACE("quillery::font::system", "clear monospace font matches cache");
  }
  MatchKey key = MatchKey::of(Family::monospace(), attrs.weight, attrs.style, attrs.stretch);
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  Attrs mono = attrs;
  mono.family = Family::monospace();
  const FaceMatches matches = fs.get_font_matches(mono);
  const auto default_match = find_family_match(fs, *matches, Family::monospace(), attrs.weight);
  std::vector<FaceMatch> others;
  for (const FaceMatch& m : *matches) {
    // The default match is left out here because it goes first in the result; the binary search
    // needs monospace_face_ids_ sorted.
    if (default_match && m.face_id == default_match->face_id) continue;
    if (std::binary_search(fs.monospace_face_ids_.begin(), fs.monospace_face_ids_.end(), m.face_id))
      others.push_back(m);
  }
  // Ties on distance go to the lighter face, then the lower ID: at distance 100, a 300 face
  // precedes a 500 face.
  std::sort(others.begin(), others.end(), [](const FaceMatch& a, const FaceMatch& b) {
    return std::tie(a.weight_distance, a.face_weight, a.face_id) < std::tie(b.weight_distance, b.face_weight, b.face_id);
  });
  auto ids = std::make_shared<std::vector<FaceId>>();
  if (default_match) ids->push_back(default_match->face_id);
  for (const FaceMatch& m : others) ids->push_back(m.face_id);
  MonospaceCandidates shared = std::move(ids);
  cache.emplace(std::move(key), shared);
  return shared;
}

// A face whose font fails to build does not end the search; the next match carrying the name is
// tried.
SharedFont FallbackIter::try_family(std::string_view name) {
  FontSystem& fs = *font_system_;
  for (const FaceMatch& m : *matches_) {
    const FaceInfo* f = fs.db_.face(m.face_id);
    if (!f || !f->has_family(name)) continue;
    if (accepts_weight(fs, m, attrs_.weight)) {
      if (SharedFont font = fs.get_font(m.face_id, weight_)) return font;
    }
  }
  return nullptr;
}

// Each cursor moves past its entry before the font is built, so a failed entry is not retried;
// once `ended_` is set every call returns nullptr.
SharedFont FallbackIter::next() {
  if (ended_) return nullptr;
  FontSystem& fs = *font_system_;

  // Monospace: monospaced faces, closest weight first; no default stage.
  if (default_index_ == 0 && default_family_.kind == FamilyKind::Monospace &&
      attrs_.family.kind == FamilyKind::Monospace) {
    // Reached only when both the default family and attrs are monospace; candidates are fetched
    // once per walk.
    if (!monospace_candidates_) monospace_candidates_ = monospace_candidates(fs, attrs_);
    while (monospace_index_ < monospace_candidates_->size()) {
      const FaceId id = (*monospace_candidates_)[monospace_index_++];
      if (SharedFont font = fs.get_font(id, weight_)) return font;
    }
    // Marks the default stage done, so the monospace default match is not tried again on its own.
    default_index_ = 1;
  }

  // The requested family: one face, the first that accepts the weight.
  if (default_index_ == 0) {
    // Set before trying, so the requested family gets one attempt even if its font fails to build.
    default_index_ = 1;
    if (auto m = find_family_match(fs, *matches_, default_family_, attrs_.weight)) {
      if (SharedFont font = fs.get_font(m->face_id, weight_)) return font;
    } else {
      TLOG_DEBUG(kTarget, "No default font match for {} at weight {}", default_family_, weight_.value);
    }
  }

  // The families of the run's scripts.
  const std::span<const Script> scripts = scripts_.view();
  // A script without a recorded range contributes nothing; script_family_index_ counts within the
  // current range and resets on the next script.
  while (script_index_ < scripts.size()) {
    const Script script = scripts[script_index_];
    const auto& lists = fs.fallback_lists_;
    if (auto r = lists.script_ranges.find(script.code); r != lists.script_ranges.end()) {
      const std::size_t count = r->second.second - r->second.first;
      while (script_family_index_ < count) {
        const std::string_view name = lists.families[r->second.first + script_family_index_++];
        if (SharedFont font = try_family(name)) return font;
        TLOG_DEBUG(kTarget, "failed to find family '{}' for script {} and locale '{}'", name, script, fs.locale());
      }
    }
    ++script_index_;
    script_family_index_ = 0;
  }

  // The common families.
  {
    const auto& lists = fs.fallback_lists_;
    const std::size_t count = lists.common_range.second - lists.common_range.first;
    while (common_index_ < count) {
      const std::string_view name = lists.families[lists.common_range.first + common_index_++];
      if (SharedFont font = try_family(name)) return font;
      TLOG_DEBUG(kTarget, "failed to find family '{}'", name);
    }
  }

  // Every face in ranking order, except the excluded families.
  while (other_index_ < matches_->size()) {
    // Every match in ranking order, filtered only by the excluded families.
    const FaceMatch& m = (*matches_)[other_index_++];
    const auto excluded = fs.fallback_lists_.excluded();
    if (!excluded.empty()) {
      const FaceInfo* f = fs.db_.face(m.face_id);
      if (f && std::any_of(excluded.begin(), excluded.end(), [&](std::string_view n) { return f->has_family(n); }))
        continue;
    }
    if (SharedFont font = fs.get_font(m.face_id, weight_)) return font;
  }

  ended_ = true;
  return nullptr;
}

}  // namespace quillery
