#pragma once
// The font system: the engine's one store of everything font-related (the
// font database, the user's locale, loaded fonts, face rankings and their
// caches, the fallback family lists). Every shaping, layout and rasterising
// operation takes it exclusively; the program keeps exactly one, behind the
// lock of the shared font system.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quillery/attrs.h"
#include "quillery/font/database.h"
#include "quillery/font/font.h"
#include "quillery/font/platform_fallback.h"
#include "quillery/script.h"
#include "quillery/shaping_scratch.h"

namespace quillery {

class FallbackIter;

// How well one face suits one request. Records order by these fields in
// this order, each ascending: faces whose PostScript name contains "Emoji"
// (`no_emoji` false) come first, then the nearest weight, stretch and style.
struct FaceMatch {
  bool no_emoji = true;
  std::uint16_t weight_distance = 0;
  std::uint16_t stretch_distance = 0;
  // 0 equal; italic asked: oblique 1, normal 2; oblique asked: italic 1,
  // normal 2; normal asked: italic or oblique 2.
  std::uint8_t style_distance = 0;
  std::uint16_t face_weight = 0;
  std::uint16_t face_stretch = 0;  // 1 to 9
  FaceId face_id;

  friend constexpr auto operator<=>(const FaceMatch&, const FaceMatch&) = default;
};

// The ranked faces of one request, shared and immutable: callers keep their
// reference while they walk it, even when the cache is emptied meanwhile.
using FaceMatches = std::shared_ptr<const std::vector<FaceMatch>>;

// The face to try first for monospace attributes, then every other
// monospaced face.
using MonospaceCandidates = std::shared_ptr<const std::vector<FaceId>>;

// The key of the ranking caches: family, weight, style and stretch.
struct MatchKey {
  FamilyKind kind = FamilyKind::SansSerif;
  std::string name;  // for FamilyKind::Name
  std::uint16_t weight = 400;
  Style style = Style::Normal;
  Stretch stretch = Stretch::Normal;

  static MatchKey of(const Family& family, Weight weight, Style style, Stretch stretch);
  friend bool operator==(const MatchKey&, const MatchKey&) = default;
};

struct MatchKeyHash {
  std::size_t operator()(const MatchKey& k) const noexcept;
};

// The family names a fallback walk consults: the common names, the excluded
// names, and per-script lists appended on first use. Ranges are (start, end)
// positions in `families`.
struct FallbackLists {
  std::vector<std::string_view> families;
  std::unordered_map<std::uint8_t, std::pair<std::size_t, std::size_t>> script_ranges;  // by Script::code
  std::string locale;
  std::pair<std::size_t, std::size_t> common_range{0, 0};
  std::pair<std::size_t, std::size_t> excluded_range{0, 0};

  std::span<const std::string_view> range(std::pair<std::size_t, std::size_t> r) const {
    return std::span(families).subspan(r.first, r.second - r.first);
  }
  std::span<const std::string_view> common() const { return range(common_range); }
  std::span<const std::string_view> excluded() const { return range(excluded_range); }
};

class FontSystem {
 public:
  struct Options {
    // The locale to use instead of the user's.
    std::optional<std::string> locale;
    PlatformFallback fallback = linux_fallback();
  };

  // Builds the font system over a filled database: takes the user's locale
  // (else warns and takes "en-US"), sets the generic families monospace,
  // sans-serif and serif to "Noto Sans Mono", "Open Sans" and "DejaVu
  // Serif", collects the monospaced faces and fills the fallback lists from
  // the platform provider.
  explicit FontSystem(Database db, Options options);
  explicit FontSystem(Database db) : FontSystem(std::move(db), Options{}) {}

  FontSystem(const FontSystem&) = delete;
  FontSystem& operator=(const FontSystem&) = delete;
  FontSystem(FontSystem&&) = default;
  FontSystem& operator=(FontSystem&&) = default;

  // The user's first preferred language ("en-US" when none).
  const std::string& locale() const { return locale_; }
  const Database& db() const { return db_; }
  // The database, for changes (adding a font, setting a generic family).
  // Empties the two ranking caches first; every change goes through here.
  Database& db_mut();

  // Every face flagged monospaced whose PostScript name lacks "Emoji",
  // ascending by ID, as at construction.
  const std::vector<FaceId>& monospace_face_ids() const { return monospace_face_ids_; }
  const FallbackLists& fallback_lists() const { return fallback_lists_; }
  const PlatformFallback& platform_fallback() const { return platform_fallback_; }

  // Every face of the database ranked for the attributes' family, weight,
  // style and stretch, with the face CSS matching picks from the requested
  // family (if any) moved to the front. Cached per request; the cache is
  // emptied wholesale once it holds more than 255 entries.
  FaceMatches get_font_matches(const Attrs& attrs);

  // The `Font` of a face at a weight, or nullptr when the face can't be
  // loaded. Built once per (face, weight); failures are remembered too.
  SharedFont get_font(FaceId id, Weight weight);

  // Working storage that shaping and layout borrow for one call.
  ShapingScratch& shaping_scratch() { return shaping_scratch_; }

  // Number of entries in the ranking cache (for tests and diagnostics).
  std::size_t font_matches_cache_len() const { return font_matches_cache_.size(); }

 private:
  friend class FallbackIter;
  friend FallbackIter prepare_fallback(FontSystem&, FaceMatches, Family, std::span<const Script>,
                                       std::string_view, Weight, const Attrs&);
  friend std::optional<FaceMatch> find_family_match(FontSystem&, const std::vector<FaceMatch>&, const Family&,
                                                    Weight);
  friend bool accepts_weight(FontSystem&, const FaceMatch&, Weight);
  friend MonospaceCandidates monospace_candidates(FontSystem&, const Attrs&);

  struct FontKey {
    FaceId id;
    std::uint16_t weight;
    friend bool operator==(const FontKey&, const FontKey&) = default;
  };
  struct FontKeyHash {
    std::size_t operator()(const FontKey& k) const noexcept {
      return FaceIdHash{}(k.id) ^ (std::size_t{k.weight} * 0x9E3779B97F4A7C15ULL);
    }
  };

  std::string locale_;
  Database db_;
  std::unordered_map<FontKey, SharedFont, FontKeyHash> font_cache_;
  std::vector<FaceId> monospace_face_ids_;
  std::unordered_map<FaceId, std::optional<std::pair<float, float>>, FaceIdHash> weight_axis_cache_;
  std::unordered_map<MatchKey, FaceMatches, MatchKeyHash> font_matches_cache_;
  // The cache entry handed out last (none after the cache was emptied).
  MatchKey last_match_key_;
  FaceMatches last_matches_;
  std::unordered_map<MatchKey, MonospaceCandidates, MatchKeyHash> monospace_font_matches_cache_;
  PlatformFallback platform_fallback_;
  FallbackLists fallback_lists_;
  ShapingScratch shaping_scratch_;
};

// Builds the one font system from a filled database.
inline FontSystem new_font_system(Database db) { return FontSystem(std::move(db)); }

// Ranks one face for a request (the record `get_font_matches` sorts).
FaceMatch rank_face(const FaceInfo& face, Weight weight, Style style, Stretch stretch);

}  // namespace quillery
