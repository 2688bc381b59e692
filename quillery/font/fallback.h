#pragma once
// Font fallback: the walk that yields the fonts to try for one run of text,
// in a fixed order of preference: monospaced faces (for monospace
// attributes), the requested family, the families of the run's scripts under
// the user's locale, the common families, and finally every face in ranking
// order.
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "quillery/attrs.h"
#include "quillery/font/system.h"
#include "quillery/script.h"

namespace quillery {

// The walk's own copy of a run's scripts: inline for the usual handful, on
// the heap only beyond that, so that walks over ordinary text allocate
// nothing.
class WalkScripts {
 public:
  void assign(std::span<const Script> scripts) {
    size_ = scripts.size();
    if (size_ <= kInline) {
      std::copy(scripts.begin(), scripts.end(), inline_.begin());
      spilled_.clear();
    } else {
      spilled_.assign(scripts.begin(), scripts.end());
    }
  }
  std::span<const Script> view() const {
    return size_ <= kInline ? std::span<const Script>(inline_).first(size_) : std::span<const Script>(spilled_);
  }

 private:
  static constexpr std::size_t kInline = 16;
  std::array<Script, kInline> inline_{};
  std::size_t size_ = 0;
  std::vector<Script> spilled_;
};

// The state of one walk. It holds the font system exclusively for its whole
// life, and borrows the family name of the default family and of `attrs`:
// both must outlive the walk. It keeps its own copy of the script list, so
// callers may pass a temporary one.
class FallbackIter {
 public:
  // The next font to try, or nullptr when nothing is left (then `ended`).
  SharedFont next();

  bool ended() const { return ended_; }
  // One past the common family last tried.
  std::size_t common_index() const { return common_index_; }
  // One past the `FaceMatch` last tried in the last stage.
  std::size_t other_index() const { return other_index_; }
  std::span<const Script> scripts() const { return scripts_.view(); }
  const FaceMatches& matches() const { return matches_; }
  std::span<const std::string_view> common_families() const { return font_system_->fallback_lists().common(); }
  const FontSystem& font_system() const { return *font_system_; }

 private:
  friend FallbackIter prepare_fallback(FontSystem&, FaceMatches, Family, std::span<const Script>,
                                       std::string_view, Weight, const Attrs&);
  FallbackIter() = default;

  // Tries the faces of `matches` named `name` that accept the weight.
  SharedFont try_family(std::string_view name);

  FontSystem* font_system_ = nullptr;
  FaceMatches matches_;
  Family default_family_;
  WalkScripts scripts_;
  Attrs attrs_;
  Weight weight_;
  std::size_t default_index_ = 0;
  std::size_t script_index_ = 0;
  std::size_t script_family_index_ = 0;
  std::size_t common_index_ = 0;
  std::size_t other_index_ = 0;
  MonospaceCandidates monospace_candidates_;
  std::size_t monospace_index_ = 0;
  bool ended_ = false;
};

// Readies the fallback lists for the scripts of one word (asking the
// platform provider once per script for the life of the font system) and
// returns the initial state of a walk over `matches` (from
// `get_font_matches`) for `default_family`, loading every font at `weight`.
// `scripts` are the word's scripts in first-seen order, without Common,
// Inherited, Unknown and Latin; the word's text plays no part in the walk.
FallbackIter prepare_fallback(FontSystem& fs, FaceMatches matches, Family default_family,
                              std::span<const Script> scripts, std::string_view word, Weight weight,
                              const Attrs& attrs);

// The first `FaceMatch` of `matches` whose face (still in the database) has a
// family name equal to the family's (a generic family's configured name),
// byte for byte, and accepts the weight.
std::optional<FaceMatch> find_family_match(FontSystem& fs, const std::vector<FaceMatch>& matches,
                                           const Family& family, Weight weight);

// Whether a face serves a weight: exactly its own weight, or within the
// range of its variable `wght` axis (read from its file once and kept).
bool accepts_weight(FontSystem& fs, const FaceMatch& match, Weight weight);

// The faces to try for monospace attributes: the monospace family's default
// match first (when there is one), then every other monospaced face, nearest
// weight first, lighter first at equal distance. Cached per (weight, style,
// stretch); the cache is emptied at 256 entries.
MonospaceCandidates monospace_candidates(FontSystem& fs, const Attrs& attrs);

}  // namespace quillery
