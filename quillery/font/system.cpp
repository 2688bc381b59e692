/*
 * Construction fixes the locale, generic families, monospace face list and fallback lists once.
 * get_font_matches ranks every database face for a request and caches the shared, immutable result
 * under a MatchKey. get_font builds a Font per face and weight and caches it, failures included.
 * db_mut empties the ranking caches and the scratch walks before handing out the database, so
 * rankings are rebuilt after changes made through it.
 */
#include "quillery/font/system.h"

#include <algorithm>

#include "platform/log.h"
#include "quillery/font/locale.h"

namespace quillery {
namespace {

constexpr const char* kTarget = "quillery::font::system";

// This is a case-sensitive substring test: "NotoColorEmoji" counts, "notoemoji" doesn't.
bool has_emoji_name(const FaceInfo& f) { return f.post_script_name.find("Emoji") != std::string::npos; }

std::uint8_t style_distance(Style wanted, Style face) {
  if (wanted == face) return 0;
  switch (wanted) {
    case Style::Italic: return face == Style::Oblique ? 1 : 2;
    case Style::Oblique: return face == Style::Italic ? 1 : 2;
    case Style::Normal: return 2;
  }
  return 2;
}

// Takes the absolute difference without a signed type: distance(300, 700) = 400.
std::uint16_t distance(std::uint16_t a, std::uint16_t b) { return a > b ? a - b : b - a; }

// Formats with three significant digits, e.g. 1.23456 ms prints as "1.23ms".
std::string elapsed_text(std::chrono::steady_clock::duration d) {
  return fmt::format("{:.3}ms", std::chrono::duration<double, std::milli>(d).count());
}

}  // namespace

MatchKey MatchKey::of(const Family& family, Weight weight, Style style, Stretch stretch) {
  MatchKey k;
  k.kind = family.kind;
  // The name is copied only for named families, so two requests for the same generic family
  // compare and hash equal.
  if (family.kind == FamilyKind::Name) k.name = std::string(family.name);
  k.weight = weight.value;
  k.style = style;
  k.stretch = stretch;
  return k;
}

std::size_t MatchKeyHash::operator()(const MatchKey& k) const noexcept {
  // FNV-1a over the fields: fast, and the same in every process.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto mix = [&](std::uint8_t b) {
    h ^= b;
    h *= 0x100000001b3ULL;
  };
  mix(static_cast<std::uint8_t>(k.kind));
  for (char c : k.name) mix(static_cast<std::uint8_t>(c));
  // The weight goes in as two bytes, low first; style and stretch go in as one byte each.
  mix(static_cast<std::uint8_t>(k.weight));
  mix(static_cast<std::uint8_t>(k.weight >> 8));
  mix(static_cast<std::uint8_t>(k.style));
  mix(static_cast<std::uint8_t>(k.stretch));
  return static_cast<std::size_t>(h);
}

FaceMatch rank_face(const FaceInfo& face, Weight weight, Style style, Stretch stretch) {
  FaceMatch m;
  m.no_emoji = !has_emoji_name(face);
  m.weight_distance = distance(face.weight.value, weight.value);
  m.stretch_distance = distance(stretch_number(face.stretch), stretch_number(stretch));
  m.style_distance = style_distance(style, face.style);
  m.face_weight = face.weight.value;
  m.face_stretch = stretch_number(face.stretch);
  m.face_id = face.id;
  return m;
}

FontSystem::FontSystem(Database db, Options options)
    : db_(std::move(db)), platform_fallback_(options.fallback) {
  if (options.locale) {
    locale_ = std::move(*options.locale);
  } else if (auto l = user_locale()) {
    locale_ = std::move(*l);
  } else {
    TLOG_WARN(kTarget, "failed to get system locale, falling back to en-US");
    locale_ = "en-US";
  }
  TLOG_DEBUG(kTarget, "Locale: {}", locale_);

  db_.set_generic_family(FamilyKind::Monospace, "Noto Sans Mono");
  db_.set_generic_family(FamilyKind::SansSerif, "Open Sans");
  db_.set_generic_family(FamilyKind::Serif, "DejaVu Serif");

  for (const FaceInfo& f : db_.faces())
    if (f.monospaced && !has_emoji_name(f)) monospace_face_ids_.push_back(f.id);
  std::sort(monospace_face_ids_.begin(), monospace_face_ids_.end());

  const auto common = platform_fallback_.common_families();
  const auto excluded = platform_fallback_.excluded_families();
  // Common and excluded names share one vector, common first: with 5 common and 2 excluded names,
  // common_range is (0, 5) and excluded_range is (5, 7).
  fallback_lists_.families.assign(common.begin(), common.end());
  fallback_lists_.families.insert(fallback_lists_.families.end(), excluded.begin(), excluded.end());
  fallback_lists_.common_range = {0, common.size()};
  fallback_lists_.excluded_range = {common.size(), common.size() + excluded.size()};
  fallback_lists_.locale = locale_;
}

Database& FontSystem::db_mut() {
  font_matches_cache_.clear();
  last_matches_.reset();
  shaping_scratch_.walks.clear();
  monospace_font_matches_cache_.clear();
  return db_;
}

FaceMatches FontSystem::get_font_matches(const Attrs& attrs) {
  // This check runs before any lookup, so once 256 entries are cached, the next call empties the
  // cache even if it would have been a hit.
  if (font_matches_cache_.size() > 255) {
    font_matches_cache_.clear();
    last_matches_.reset();
    TLOG_TRACE(kTarget, "clear font mache cache");
  }
  // Runs in a row mostly ask for the same ranking.
  if (last_matches_ && last_match_key_.kind == attrs.family.kind &&
      (attrs.family.kind != FamilyKind::Name || last_match_key_.name == attrs.family.name) &&
      last_match_key_.weight == attrs.weight.value && last_match_key_.style == attrs.style &&
      last_match_key_.stretch == attrs.stretch) {
    // The key is compared field by field, so a repeat costs no MatchKey construction or string
    // copy.
    return last_matches_;
  }
  MatchKey key = MatchKey::of(attrs.family, attrs.weight, attrs.style, attrs.stretch);
  if (auto it = font_matches_cache_.find(key); it != font_matches_cache_.end()) {
    // Records the hit so an immediate repeat takes the fast path above.
    last_match_key_ = it->first;
    last_matches_ = it->second;
    return it->second;
  }

  const auto started = std::chrono::steady_clock::now();
  auto list = std::make_shared<std::vector<FaceMatch>>();
  list->reserve(db_.len());
  for (const FaceInfo& f : db_.faces()) list->push_back(rank_face(f, attrs.weight, attrs.style, attrs.stretch));
  // The defaulted ordering puts emoji faces first, then sorts by the distances, with face weight,
  // stretch and ID as tie-breaks.
  std::sort(list->begin(), list->end());

  // rotate moves the queried face to index 0 and shifts the faces before it down one, keeping
  // their order; if no face is chosen or it is not in the list, the ranking is unchanged.
  if (auto chosen = db_.query(attrs.family, attrs.weight, attrs.stretch, attrs.style)) {
    auto it = std::find_if(list->begin(), list->end(), [&](const FaceMatch& m) { return m.face_id == *chosen; });
    if (it != list->end()) std::rotate(list->begin(), it, it + 1);
  }
  TLOG_DEBUG(kTarget, "font matches for {} in {}", attrs, elapsed_text(std::chrono::steady_clock::now() - started));

  FaceMatches shared = std::move(list);
  last_match_key_ = key;
  last_matches_ = shared;
  font_matches_cache_.emplace(std::move(key), shared);
  return shared;
}

SharedFont FontSystem::get_font(FaceId id, Weight weight) {
  const FontKey key{id, weight.value};
  if (auto it = font_cache_.find(key); it != font_cache_.end()) return it->second;

  if (const FaceInfo* f = db_.face(id); f && std::holds_alternative<SourceFile>(f->source)) {
    // A mapping error leaves the face with its path only; building then
    // fails for it and says why.
    (void)db_.make_shared_face_data(id);
  }
  // Runs for every face, including faces that aren't file-backed or whose mapping failed; a
  // nullptr result is cached like a font.
  SharedFont font = build_font(db_, id, weight);
  if (!font) {
    if (const FaceInfo* f = db_.face(id)) TLOG_WARN(kTarget, "failed to load font '{}'", f->post_script_name);
  }
  font_cache_.emplace(key, font);
  return font;
}

}  // namespace quillery
