#pragma once
// The mods list: every client modification the launcher can install, with its
// releases, the files each puts into a client and its setup programs. Read in
// one pass from the downloaded JSON document; every list the rest of the
// program sees has passed the safety filter (core/mods/filter.h).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/locale.h"

namespace tarnwick::core::mods {

// One file of a release: its path in the client and the SHA-256 of its
// content as 64 lower-case hexadecimal digits.
struct FilePair {
  std::string path;
  std::string sha256;
  bool operator==(const FilePair&) const = default;
};

struct Source {
  std::string name;
  std::string page;
  bool operator==(const Source&) const = default;
};

struct Step {
  std::string run;  // a release file
  std::vector<std::string> arguments;
  std::string creates;  // while absent from the client, the setup still has to run
  bool operator==(const Step&) const = default;
};

struct VersionIn {
  std::string file;
  std::string after;
  bool operator==(const VersionIn&) const = default;
};

struct Release {
  std::string version;
  std::string url;  // holds "{locale}" when the release comes in languages
  std::optional<std::string> updated;
  std::optional<std::string> changes;
  std::vector<FilePair> files;
  std::map<std::string, std::string> from;  // release path -> path inside the download, under `inside`
  std::optional<std::string> inside;
  std::vector<Step> setup;
  std::map<Locale, std::vector<FilePair>> languages;
  bool operator==(const Release&) const = default;
};

struct Mod {
  std::string id;
  std::string name;
  std::string description;
  Source source;
  std::vector<Release> releases;  // the current one first
  std::vector<std::string> settings;
  std::vector<std::string> writes;
  std::map<std::string, std::string> config;  // Config.wtf setting -> the value it needs
  std::vector<std::string> platforms;
  std::vector<std::string> requires_;  // `requires` in the list
  std::vector<std::string> excludes;
  std::vector<std::string> conflicts;
  std::vector<std::string> alternatives;
  std::optional<VersionIn> version_in;
  bool operator==(const Mod&) const = default;
};

struct Mods {
  std::uint32_t version = 0;
  std::vector<Mod> mods;
  bool operator==(const Mods&) const = default;
};

// The only format version this launcher reads.
inline constexpr std::uint32_t MODS_FORMAT = 2;

// Whether the path is one of the mod's `settings`, byte for byte.
bool is_mod_setting(const Mod& mod, std::string_view path);

// Reads the whole document, checks its version and drops what the safety
// filter refuses. Errors: Mods (the JSON reader's text, with line and
// column), ModsVersion. No I/O, no logging.
Result<Mods> read_mods_list(std::string_view bytes);

}  // namespace tarnwick::core::mods
