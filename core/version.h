#pragma once
// Game versions named by interface number, and addon version texts compared
// with what the catalog offers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/addons/installed.h"
#include "core/catalog.h"

namespace tarnwick::core {

// The game version an interface number belongs to ("Cataclysm", "WotLK 3.2"),
// or none for 30300, the launcher's own. English in every UI language.
std::optional<std::string> name_game_version(std::uint32_t interface);

// How the first of two versions stands to the second.
enum class VersionOrdering { Equal, Newer, Older, CantTell };

// A version text taken apart: 'r1234' is prefix 'r', numbers {1234};
// '1.2.3-beta' is numbers {1, 2, 3}, suffix '-beta'.
struct ParsedVersion {
  std::string prefix;  // before the first ASCII digit
  std::vector<std::uint64_t> numbers;
  std::string suffix;  // after the last number

  friend bool operator==(const ParsedVersion&, const ParsedVersion&) = default;
};

// None for a text without a digit or with a number above 2^64 - 1.
std::optional<ParsedVersion> parse_version(std::string_view text);

// Compares two version texts: '1.2' equals '1.2.0', 'v1.9' is older than
// '1.10', '-beta10' is newer than '-beta2'; texts of different forms can't tell.
VersionOrdering compare_versions(std::string_view a, std::string_view b);

// One installed folder whose version differs from the one offered.
struct VersionDifference {
  std::string folder;     // the installed folder's name
  std::string installed;  // its `.toc` version
  std::string offered;    // the catalog folder's version
  VersionOrdering ordering = VersionOrdering::CantTell;  // of the offered version; never Equal

  friend bool operator==(const VersionDifference&, const VersionDifference&) = default;
};

// Whether a catalog download is exactly what is installed: every folder of it
// that gives a version is installed with an equal `.toc` version, and at
// least one was compared.
bool download_matches_installed(const InstalledAddon& addon, const Download& download);

// The folders whose installed version differs from the entry's chosen
// download, in the download's folder order. Where the texts can't tell, the
// downloads' dates may.
std::vector<VersionDifference> compare_with_offered(const InstalledAddon& addon, const Entry& entry);

}  // namespace tarnwick::core
