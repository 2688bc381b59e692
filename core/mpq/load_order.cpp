/*
 * Decides where the game loads each archive. A path is folded and split, then matched against the
 * ten base archives, patch.MPQ, patch-<locale>.MPQ and single-character numbered patches. Ranks
 * come from base priorities or from a counter that starts at 64 and runs in slot order.
 * resolve_load_order sorts archives by rank and builds a print index in which the earliest place
 * wins, then resolves needs. find_provider answers lookups against that index, optionally through
 * an overlay that remaps places and adds prints.
 */
#include "core/mpq/load_order.h"

#include <algorithm>
#include <array>
#include <map>

#include <fmt/format.h>

#include "core/mpq/needs.h"
#include "core/text.h"

namespace tarnwick::core::mpq {
namespace {

struct BaseArchive {
  std::string_view name;  // "{l}" stands for the locale code in lower case
  bool in_locale;
  std::uint32_t priority;
};

// The priorities fall from 49 to 40 in list order, and "{l}" is replaced by the folded locale code
// before matching.
constexpr std::array<BaseArchive, 10> BASE_ARCHIVES = {{
    {"expansion", false, 49},
    {"lichking", false, 48},
    {"common", false, 47},
    {"common-2", false, 46},
    {"locale-{l}", true, 45},
    {"speech-{l}", true, 44},
    {"expansion-locale-{l}", true, 43},
    {"lichking-locale-{l}", true, 42},
    {"expansion-speech-{l}", true, 41},
    {"lichking-speech-{l}", true, 40},
}};

// The archives the game ships; those with "{locale}" lie in Data/<locale>.
constexpr std::array<std::string_view, 16> STOCK_ARCHIVES = {
    "expansion",        "lichking",          "common",          "common-2",
    "patch",            "patch-2",           "patch-3",         "locale-{locale}",
    "speech-{locale}",  "expansion-locale-{locale}", "lichking-locale-{locale}", "expansion-speech-{locale}",
    "lichking-speech-{locale}", "patch-{locale}", "patch-{locale}-2", "patch-{locale}-3"};

// Replaces left to right without overlap. For example, ("locale-{l}", "{l}", "xx") gives
// "locale-xx".
std::string replace_all(std::string_view text, std::string_view what, std::string_view with) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(what, from)) != std::string_view::npos; from = at + what.size()) {
    out.append(text.substr(from, at - from));
    out.append(with);
  }
  out.append(text.substr(from));
  return out;
}

// The path folded ('\' to '/', ASCII to lower case) in one of the two shapes
// the game loads: data/<file> or data/<locale>/<file>, the file ending in .mpq.
struct Shape {
  std::string normalized;
  bool in_locale = false;
  std::string stem;  // the file name without ".mpq"
};

// `locale` must already be folded, because it is compared with the folded path. For example,
// "Data\patch-3.MPQ" becomes "data/patch-3.mpq", splits into two parts and gives stem "patch-3". A
// leading separator adds an empty first part, so that path has no shape.
std::optional<Shape> shape_of(std::string_view path, std::string_view locale) {
  Shape shape;
  shape.normalized = lower_ascii(replace_all(path, "\\", "/"));
  std::vector<std::string_view> parts;
  std::string_view rest = shape.normalized;
  for (std::size_t at; (at = rest.find('/')) != std::string_view::npos; rest.remove_prefix(at + 1)) {
    parts.push_back(rest.substr(0, at));
  }
  parts.push_back(rest);
  if (parts.size() == 2 && parts[0] == "data") {
    shape.in_locale = false;
  } else if (parts.size() == 3 && parts[0] == "data" && parts[1] == locale) {
    shape.in_locale = true;
  } else {
    return std::nullopt;
  }
  const std::string_view file = parts.back();
  if (file.size() < 4 || !file.ends_with(".mpq")) return std::nullopt;
  shape.stem = std::string(file.substr(0, file.size() - 4));
  return shape;
}

// Gives the byte length of a UTF-8 sequence from its lead byte alone; the following bytes are not
// checked.
std::size_t utf8_length(unsigned char first) { return first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4; }

}  // namespace

// Base names are tried first, then the unnumbered patches, then numbered ones.
ArchiveSlot archive_slot(std::string_view path, Locale locale) {
  const std::string folded = lower_ascii(locale_code(locale));
  const auto shape = shape_of(path, folded);
  if (!shape) return ArchiveSlot{ArchiveSlot::NotLoaded{}};
  for (const auto& base : BASE_ARCHIVES) {
    if (base.in_locale == shape->in_locale && shape->stem == replace_all(base.name, "{l}", folded)) {
      return ArchiveSlot{ArchiveSlot::Base{base.priority}};
    }
  }
  std::string prefix;
  if (shape->in_locale) {
    if (shape->stem == "patch-" + folded) return ArchiveSlot{ArchiveSlot::LocalePatch{}};
    prefix = "patch-" + folded + "-";
  } else {
    if (shape->stem == "patch") return ArchiveSlot{ArchiveSlot::Patch{}};
    prefix = "patch-";
  }
  if (!shape->stem.starts_with(prefix) || shape->stem.size() == prefix.size()) {
    return ArchiveSlot{ArchiveSlot::NotLoaded{}};
  }
  const std::size_t rest = shape->stem.size() - prefix.size();
  // The suffix must be exactly one character. "patch-3" has rest 1 with lead byte '3', which
  // counts 1, so it matches. "patch-10" has rest 2 but lead byte '1' counts 1, so it is not
  // loaded.
  if (rest != utf8_length(static_cast<unsigned char>(shape->stem[prefix.size()]))) {
    return ArchiveSlot{ArchiveSlot::NotLoaded{}};
  }
  return ArchiveSlot{ArchiveSlot::Numbered{replace_all(shape->normalized, "/", "\\")}};
}

bool is_stock_archive(std::string_view path, Locale locale) {
  const auto shape = shape_of(path, lower_ascii(locale_code(locale)));
  if (!shape) return false;
  for (const std::string_view name : STOCK_ARCHIVES) {
    // An entry is a locale archive when its name contains "{locale}". It can only match a path in
    // the locale folder, and a plain entry only a path in Data.
    const bool in_locale = name.find("{locale}") != std::string_view::npos;
    if (in_locale == shape->in_locale &&
        shape->stem == lower_ascii(replace_all(name, "{locale}", locale_code(locale)))) {
      return true;
    }
  }
  return false;
}

std::vector<std::optional<std::uint32_t>> rank_archives(std::span<const std::string> paths, Locale locale) {
  std::vector<ArchiveSlot> slots;
  slots.reserve(paths.size());
  std::map<ArchiveSlot, std::uint32_t> group_rank;
  for (const auto& path : paths) {
    slots.push_back(archive_slot(path, locale));
    if (slots.back().loaded()) group_rank.emplace(slots.back(), 0);
  }
  std::uint32_t counter = 64;
  for (auto& [slot, rank] : group_rank) {
    if (const auto* base = std::get_if<ArchiveSlot::Base>(&slot.value)) {
      rank = base->priority;
    } else {
      rank = counter++;
    }
  }
  std::vector<std::optional<std::uint32_t>> ranks;
  ranks.reserve(paths.size());
  for (const auto& slot : slots) {
    ranks.push_back(slot.loaded() ? std::optional<std::uint32_t>(group_rank.at(slot)) : std::nullopt);
  }
  return ranks;
}

LoadOrder resolve_load_order(std::span<const RankedArchive> archives, Locale locale) {
  LoadOrder order;
  order.locale = locale;
  order.archives.reserve(archives.size());
  std::size_t files = 0;
  for (const auto& input : archives) {
    LoadedArchive loaded;
    loaded.path = input.path;
    loaded.slot = archive_slot(input.path, locale);
    if (!loaded.slot.loaded()) loaded.slot = ArchiveSlot{ArchiveSlot::Base{input.rank}};
    loaded.facts = input.facts;
    loaded.rank = input.rank;
    loaded.stock = is_stock_archive(input.path, locale);
    if (loaded.facts) files += loaded.facts->files.size();
    order.archives.push_back(std::move(loaded));
  }
  // A higher rank takes an earlier place, and a stable sort keeps duplicate paths of equal rank in
  // input order.
  std::stable_sort(order.archives.begin(), order.archives.end(), [](const LoadedArchive& a, const LoadedArchive& b) {
    if (a.rank != b.rank) return a.rank > b.rank;
    return a.path < b.path;
  });
  // The reserve uses the sum of all file counts, which is an upper bound because prints can repeat
  // across archives.
  order.index.reserve(files);
  for (std::uint32_t place = 0; place < order.archives.size(); ++place) {
    const auto& facts = order.archives[place].facts;
    if (!facts) continue;
    // try_emplace keeps the first place that holds a print, so the earliest archive provides the
    // file. If that archive holds a delete marker, the marker hides the file from every later
    // archive.
    for (const auto& [print, file] : facts->files) order.index.try_emplace(print, IndexEntry{place, file.deleted});
  }
  // Runs last, so it sees the final order and the complete index.
  resolve_needs(order);
  return order;
}

ProviderView plain_view(const LoadOrder& order) { return ProviderView{order.archives, &order.index, nullptr}; }

// Prints that the overlay adds are found by scanning the view's archives in order, and the first
// archive listing the print decides, even when it holds a delete marker. Other prints go through
// the base index with their place remapped. If the base provider is left out of the view, the
// result is no provider, with no fall-through to a later archive.
Provider find_provider(const ProviderView& view, Print print) {
  const auto state_of = [](std::uint32_t place, bool deleted) {
    return Provider{place, deleted ? ProviderState::Deleted : ProviderState::Provided};
  };
  if (view.overlay && view.overlay->added_prints.contains(print)) {
    for (std::uint32_t place = 0; place < view.archives.size(); ++place) {
      const auto& facts = view.archives[place].facts;
      if (!facts) continue;
      const auto found = facts->files.find(print);
      if (found != facts->files.end()) return state_of(place, found->second.deleted);
    }
    return Provider{};
  }
  if (!view.index) return Provider{};
  const auto found = view.index->find(print);
  if (found == view.index->end()) return Provider{};
  if (!view.overlay) return state_of(found->second.place, found->second.deleted);
  const std::uint32_t base_place = found->second.place;
  if (base_place >= view.overlay->places.size() || !view.overlay->places[base_place]) return Provider{};
  return state_of(*view.overlay->places[base_place], found->second.deleted);
}

// Deleted and no-provider results are unavailable, and so is a place outside the view's archives.
bool is_available(const ProviderView& view, Provider provider) {
  return provider.state == ProviderState::Provided && provider.place < view.archives.size();
}

AddonHeld archives_hold_addon(const LoadOrder* order, bool complete, std::string_view name) {
  if (order == nullptr) return AddonHeld::Undecided;
  // The name hash normalises case and separators, so a single hash covers every spelling. A
  // deleted `.toc` counts as not present.
  const Print print = hash_mpq_name(fmt::format("Interface\\AddOns\\{}\\{}.toc", name, name));
  const auto found = order->index.find(print);
  if (found != order->index.end() && !found->second.deleted && found->second.place < order->archives.size()) {
    return AddonHeld::Present;
  }
  return complete ? AddonHeld::Absent : AddonHeld::Undecided;
}

}  // namespace tarnwick::core::mpq
