/*
 * Compares addon version texts and names game versions from interface numbers. compare_versions
 * trims both texts, drops a leading v mark, splits each with parse_version into prefix, numbers
 * and suffix, and compare_parsed orders the parts, recursing into suffixes.
 * download_matches_installed and compare_with_offered check catalog folder versions against
 * installed `.toc` versions. When texts can't tell, compare_with_offered falls back on
 * date_verdict, which itself uses download_matches_installed to pick the downloads whose dates it
 * reads.
 */
#include "core/version.h"

#include <fmt/format.h>

#include "core/addons/sources.h"
#include "core/client_folder.h"
#include "core/text.h"

namespace tarnwick::core {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool single_lower_letter(std::string_view s) { return s.size() == 1 && s[0] >= 'a' && s[0] <= 'z'; }

// Compares prefix, then numbers, then suffix. A missing trailing number counts as zero, so {1,2}
// against {1,2,0} goes on to the suffixes, but a single number is never ordered against several
// ('5' against '1.2').
VersionOrdering compare_parsed(const std::optional<ParsedVersion>& a, const std::optional<ParsedVersion>& b) {
  if (!a || !b) return VersionOrdering::CantTell;
  if (!equal_ignoring_ascii_case(a->prefix, b->prefix)) return VersionOrdering::CantTell;
  const std::size_t na = a->numbers.size(), nb = b->numbers.size();
  if ((na == 1 && nb > 1) || (nb == 1 && na > 1)) return VersionOrdering::CantTell;
  // For {1,9} against {1,10} the loop stops at index 1 with 9 < 10, giving Older.
  for (std::size_t i = 0; i < std::max(na, nb); ++i) {
    const std::uint64_t x = i < na ? a->numbers[i] : 0;
    const std::uint64_t y = i < nb ? b->numbers[i] : 0;
    if (x != y) return x > y ? VersionOrdering::Newer : VersionOrdering::Older;
  }
  if (equal_ignoring_ascii_case(a->suffix, b->suffix)) return VersionOrdering::Equal;
  // A suffix on one side only ('1.2' against '1.2-beta') can't tell.
  if (a->suffix.empty() || b->suffix.empty()) return VersionOrdering::CantTell;
  // Single lowercase letters compare alphabetically: '1.2b' against '1.2a' is Newer.
  if (single_lower_letter(a->suffix) && single_lower_letter(b->suffix)) {
    return a->suffix > b->suffix ? VersionOrdering::Newer : VersionOrdering::Older;
  }
  // Other suffixes are parsed as versions themselves: '-beta10' against '-beta2' has prefix
  // '-beta' on both sides and numbers 10 against 2, so Newer. A suffix without a digit parses to
  // none and gives CantTell.
  return compare_parsed(parse_version(a->suffix), parse_version(b->suffix));
}

// Without this, 'v1.9' against '1.10' would have prefixes 'v' and '' and could not be ordered.
// 'v1.9' becomes '1.9' and 'V.2' becomes '2', while 'version2' stays whole and keeps its letters
// as prefix.
std::string_view strip_version_mark(std::string_view text) {
  if (text.size() >= 3 && (text[0] == 'v' || text[0] == 'V') && text[1] == '.' && is_digit(text[2])) {
    return text.substr(2);
  }
  if (text.size() >= 2 && (text[0] == 'v' || text[0] == 'V') && is_digit(text[1])) return text.substr(1);
  return text;
}

// Matches names ignoring ASCII case; the first match wins, null when none does.
const InstalledFolder* installed_folder(const InstalledAddon& addon, std::string_view name) {
  for (const InstalledFolder* folder : addon.folders) {
    if (equal_ignoring_ascii_case(folder->name, name)) return folder;
  }
  return nullptr;
}

// Null for a missing folder, one without a parsed `.toc`, or a `.toc` without a version; otherwise
// points into the addon's own data.
const std::string* toc_version(const InstalledFolder* folder) {
  if (folder == nullptr || !folder->toc || !folder->toc->version) return nullptr;
  return &*folder->toc->version;
}

// What the downloads' dates say of the offered download against the one
// installed, when every download matching the installed folders agrees.
VersionOrdering date_verdict(const InstalledAddon& addon, const Entry& entry, const Download& offered) {
  if (!offered.updated) return VersionOrdering::CantTell;
  std::optional<int> agreed;
  // Every download matching the installed folders must carry a date, and all must fall on the same
  // side of the offered date; an undated match or mixed signs give CantTell.
  for (const auto& download : entry.downloads) {
    if (!download_matches_installed(addon, download)) continue;
    if (!download.updated) return VersionOrdering::CantTell;
    const int c = offered.updated->compare(*download.updated);
    const int sign = c < 0 ? -1 : c > 0 ? 1 : 0;
    if (agreed && *agreed != sign) return VersionOrdering::CantTell;
    agreed = sign;
  }
  // No matching download, or an offered date equal to theirs, leaves it undecided.
  if (!agreed || *agreed == 0) return VersionOrdering::CantTell;
  return *agreed > 0 ? VersionOrdering::Newer : VersionOrdering::Older;
}

}  // namespace

// 30205 gives major 3, rest 205 and minor 2; rest falls in the first range of case 3, so the label
// is formatted with minor 2. Ranges of rest tell lines within one major apart; major 0 and majors
// above 12 get generic labels.
std::optional<std::string> name_game_version(std::uint32_t interface) {
  if (interface == 30300) return std::nullopt;
  const std::uint32_t major = interface / 10000;
  const std::uint32_t rest = interface % 10000;
  const std::uint32_t minor = rest / 100;
  const auto in = [&](std::uint32_t lo, std::uint32_t hi) { return rest >= lo && rest <= hi; };
  switch (major) {
    case 0: return "an unknown game version";
    case 1:
      if (in(1300, 1599)) return "WoW Classic";
      if (in(6000, 9999)) return "WoW Forever";
      return "Vanilla";
    case 2: return in(500, 599) ? "Burning Crusade Classic" : "The Burning Crusade";
    case 3:
      if (in(0, 299)) return fmt::format("WotLK 3.{}", minor);
      if (in(400, 499)) return "Wrath Classic";
      return "another WotLK patch";
    case 4: return in(400, 499) ? "Cataclysm Classic" : "Cataclysm";
    case 5: return in(500, 599) ? "Mists of Pandaria Classic" : "Mists of Pandaria";
    case 6: return "Warlords of Draenor";
    case 7: return "Legion";
    case 8: return "Battle for Azeroth";
    case 9: return "Shadowlands";
    case 10: return "Dragonflight";
    case 11: return "The War Within";
    case 12: return "Midnight";
    default: return "a newer game version";
  }
}

// Skips to the first digit, then reads digit runs joined by one '.', '-' or '_' before a digit;
// whatever stops this is the suffix. '1..2' stops at the first dot, giving numbers {1} and suffix
// '..2'.
std::optional<ParsedVersion> parse_version(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && !is_digit(text[i])) ++i;
  if (i == text.size()) return std::nullopt;
  ParsedVersion parsed;
  parsed.prefix = std::string(text.substr(0, i));
  for (;;) {
    std::uint64_t n = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      const auto digit = static_cast<std::uint64_t>(text[i] - '0');
      // Checked before multiplying, so n * 10 + digit can't wrap.
      if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
      n = n * 10 + digit;
    }
    parsed.numbers.push_back(n);
    // A separator is taken only when a digit follows, so '1.' keeps '.' as its suffix.
    if (i + 1 < text.size() && (text[i] == '.' || text[i] == '-' || text[i] == '_') && is_digit(text[i + 1])) {
      ++i;
      continue;
    }
    break;
  }
  parsed.suffix = std::string(text.substr(i));
  return parsed;
}

VersionOrdering compare_versions(std::string_view a, std::string_view b) {
  a = trim_space(a);
  b = trim_space(b);
  // Texts without any digit, which parse to none, still compare Equal when they match ignoring
  // case and surrounding space.
  if (equal_ignoring_ascii_case(a, b)) return VersionOrdering::Equal;
  return compare_parsed(parse_version(strip_version_mark(a)), parse_version(strip_version_mark(b)));
}

bool download_matches_installed(const InstalledAddon& addon, const Download& download) {
  // A folder that gives a version but is not installed, or has no `.toc` version, fails the whole
  // download; folders without a version are skipped but don't count.
  if (download.folders.empty() || addon.folders.empty()) return false;
  std::size_t compared = 0;
  for (const auto& folder : download.folders) {
    if (!folder.version) continue;
    const std::string* installed = toc_version(installed_folder(addon, folder.name));
    if (installed == nullptr) return false;
    if (compare_versions(*folder.version, *installed) != VersionOrdering::Equal) return false;
    ++compared;
  }
  return compared > 0;
}

std::vector<VersionDifference> compare_with_offered(const InstalledAddon& addon, const Entry& entry) {
  std::vector<VersionDifference> differences;
  const Download* offered = chosen_download(entry);
  if (offered == nullptr) return differences;
  // Worked out once for the entry and shared by every folder whose texts can't tell; it may stay
  // CantTell.
  const VersionOrdering dates = date_verdict(addon, entry, *offered);
  for (const auto& folder : offered->folders) {
    const InstalledFolder* installed = installed_folder(addon, folder.name);
    const std::string* installed_version = toc_version(installed);
    // Folders present on only one side, or without a version on either side, are left out.
    if (installed_version == nullptr || !folder.version) continue;
    VersionOrdering ordering = compare_versions(*folder.version, *installed_version);
    if (ordering == VersionOrdering::CantTell) ordering = dates;
    if (ordering == VersionOrdering::Equal) continue;
    differences.push_back(VersionDifference{installed->name, *installed_version, *folder.version, ordering});
  }
  return differences;
}

}  // namespace tarnwick::core
