/*
 * Reads and rewrites SET lines in a client's WTF/Config.wtf and realmlist.wtf, finding each path
 * part ignoring case. parse_set_line is the one parser for both directions: readers walk
 * text_lines and keep the last non-empty match, while set_config_wtf_value rewrites the raw bytes
 * under the write lock and writes them atomically. detect_client_locale weighs the Config.wtf
 * locale against locale archives and Data folders, and find_realmlist uses that locale to choose
 * among candidate realmlist files before falling back to Config.wtf.
 */
#include "core/clients/config_wtf.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "core/atomic_write.h"
#include "core/client_folder.h"
#include "core/regular_file.h"
#include "core/text.h"
#include "core/write_lock.h"

namespace tarnwick::core {
namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// File bytes as text lines: lossy UTF-8, leading byte-order marks removed,
// split at line feeds.
std::vector<std::string> text_lines(std::string_view bytes) {
  // Several byte-order marks in a row are all skipped.
  std::string text = lossy_utf8(bytes);
  std::size_t skip = 0;
  while (text.compare(skip, BOM.size(), BOM) == 0) skip += BOM.size();
  std::vector<std::string> lines;
  std::size_t start = skip;
  for (;;) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string::npos) {
      // Carriage returns stay on the lines for parse_set_line to strip; a trailing line feed
      // yields a final empty line, and empty input yields one empty line.
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  return lines;
}

bool is_file_followed(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Each part is resolved within the folder found for the one before; a missing part stays as
// written, and so do the parts after it.
std::filesystem::path join_parts(std::filesystem::path folder, std::initializer_list<std::string_view> parts) {
  for (auto part : parts) folder = join_ignoring_case(folder, part);
  return folder;
}

bool setting_key_allowed(std::string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Rejects quotes, C0 controls (line feed and carriage return among them) and DEL; bytes from 0x80
// up pass.
bool setting_value_allowed(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '"' || u < 0x20 || u == 0x7F;
  });
}

}  // namespace

// Example: `set locale "enUS"\r\n` loses its line ending and matches the case-folded prefix, whose
// fourth byte must be a real space; it gives key locale and value enUS. Words after the key are
// rejoined with single spaces before the quotes at both ends are stripped, so `SET x ""` gives an
// empty value.
std::optional<std::pair<std::string, std::string>> parse_set_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.size() < 4) return std::nullopt;
  if (fold(line[0]) != 's' || fold(line[1]) != 'e' || fold(line[2]) != 't' || line[3] != ' ') return std::nullopt;
  const auto words = split_space(line.substr(4));
  if (words.empty()) return std::nullopt;
  std::string value;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (i > 1) value += ' ';
    value += words[i];
  }
  const std::size_t first = value.find_first_not_of('"');
  if (first == std::string::npos) {
    value.clear();
  } else {
    value = value.substr(first, value.find_last_not_of('"') - first + 1);
  }
  return std::pair{std::string(words[0]), std::move(value)};
}

// Lines are scanned from the last, so the last non-empty setting of the key wins; an unreadable
// file gives nothing.
std::optional<std::string> read_set_value(const std::filesystem::path& file, std::string_view key) {
  const auto bytes = read_regular_file(file);
  if (!bytes) return std::nullopt;
  const auto lines = text_lines(*bytes);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    auto set = parse_set_line(*it);
    if (set && !set->second.empty() && equal_ignoring_ascii_case(set->first, key)) return std::move(set->second);
  }
  return std::nullopt;
}

std::optional<std::string> read_config_wtf_setting(const std::filesystem::path& client, std::string_view key) {
  return read_set_value(join_parts(client, {"WTF", "Config.wtf"}), key);
}

Result<void> set_config_wtf_value(const std::filesystem::path& client, std::string_view key, std::string_view value) {
  const std::filesystem::path wtf = join_ignoring_case(client, "WTF");
  const std::filesystem::path config = join_ignoring_case(wtf, "Config.wtf");
  // Values may come from downloaded data: nothing may break out of its line.
  if (!setting_key_allowed(key) || !setting_value_allowed(value)) {
    return std::unexpected(Error::io(config, "a setting can't hold quotes or line breaks"));
  }
  std::error_code ec;
  std::filesystem::create_directories(wtf, ec);
  if (ec) return std::unexpected(Error::io(wtf, ec));

  // Taken before the read and kept until return, so the read, the rewrite and the write all happen
  // while `lock` is alive.
  const auto lock = lock_file_writes(config);
  std::string old;
  // A missing file counts as empty; any other read error is returned.
  if (auto bytes = read_regular_file(config)) {
    old = std::move(*bytes);
  } else if (bytes.error().code != std::errc::no_such_file_or_directory) {
    return std::unexpected(std::move(bytes.error()));
  }

  // The new line follows the file: CRLF when any CRLF is present, else LF, so a new file gets LF.
  // Example: locale and enUS in a CRLF file give `SET locale "enUS"\r\n`.
  const std::string_view ending = old.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string line = fmt::format("SET {} \"{}\"{}", key, value, ending);

  std::string out;
  out.reserve(old.size() + line.size() + 2);
  std::string_view rest = old;
  if (rest.substr(0, BOM.size()) == BOM) {
    out += BOM;
    rest.remove_prefix(BOM.size());
  }
  bool replaced = false;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    // Each piece keeps its own line feed, so unmatched lines are copied byte for byte.
    const std::size_t len = lf == std::string_view::npos ? rest.size() : lf + 1;
    const std::string_view piece = rest.substr(0, len);
    rest.remove_prefix(len);
    const auto set = parse_set_line(lossy_utf8(piece));
    // The first line that sets the key, even to an empty value, is replaced and later ones are
    // dropped, so only one remains.
    if (set && equal_ignoring_ascii_case(set->first, key)) {
      if (!replaced) out += line;
      replaced = true;
      continue;
    }
    out += piece;
  }
  if (!replaced) {
    // A line ending is added only when the kept text lacks one at its end and is more than a bare
    // byte-order mark.
    if (!out.empty() && out.back() != '\n' && out != BOM) out += ending;
    out += line;
  }
  return write_atomically(config, out);
}

std::optional<Locale> detect_client_locale(const std::filesystem::path& client) {
  std::optional<Locale> configured;
  if (const auto setting = read_config_wtf_setting(client, "locale")) configured = parse_locale(*setting);

  // With Data/common.MPQ present, locales are tried in LOCALE_ORDER, starting at the configured
  // one (enUS when there is none) and wrapping around. A start that is missing from the order
  // makes `at` equal its size, and the modulo turns that into a scan from the front.
  if (is_file_followed(join_parts(client, {"Data", "common.MPQ"}))) {
    const Locale start = configured.value_or(Locale::enUS);
    const auto at = std::find(LOCALE_ORDER.begin(), LOCALE_ORDER.end(), start) - LOCALE_ORDER.begin();
    for (std::size_t i = 0; i < LOCALE_ORDER.size(); ++i) {
      const Locale locale = LOCALE_ORDER[(static_cast<std::size_t>(at) + i) % LOCALE_ORDER.size()];
      if (has_locale_archive(client, locale)) return locale;
    }
  }
  // Otherwise the Data folders decide: the configured locale when it has a folder, else the first
  // in sorted order.
  const auto folders = list_data_locales(client);
  if (configured && std::find(folders.begin(), folders.end(), *configured) != folders.end()) return configured;
  if (!folders.empty()) return folders.front();
  return std::nullopt;
}

std::optional<RealmlistFacts> find_realmlist(const std::filesystem::path& client) {
  const auto locale = detect_client_locale(client);
  // Without a detected locale there is no result, even when other realmlist files exist.
  if (!locale) return std::nullopt;
  const std::string_view code = locale_code(*locale);
  const std::filesystem::path candidates[] = {
      join_ignoring_case(join_locale_data_folder(client, *locale), "realmlist.wtf"),
      join_parts(client, {"WTF", "data", code, "realmlist.wtf"}),
      join_ignoring_case(client, "realmlist.wtf"),
      join_parts(client, {"WTF", "realmlist.wtf"}),
  };
  RealmlistFacts facts;
  // The candidates are in priority order; when none of them is a file, `file` names the first and
  // file_exists stays false.
  facts.file = candidates[0];
  for (const auto& candidate : candidates) {
    if (is_file_followed(candidate)) {
      facts.file = candidate;
      facts.file_exists = true;
      break;
    }
  }
  if (facts.file_exists) {
    const auto bytes = read_regular_file(facts.file);
    // An unreadable file reads as empty text. Each non-empty SET realmlist line replaces `host`,
    // so the last one wins. Any other non-SET line that holds a dot and isn't a # or // comment
    // becomes bare_host, again the last one.
    for (const auto& line : text_lines(bytes ? std::string_view(*bytes) : std::string_view())) {
      if (auto set = parse_set_line(line)) {
        if (!set->second.empty() && equal_ignoring_ascii_case(set->first, "realmlist"))
          facts.host = std::move(set->second);
        continue;
      }
      const std::string_view trimmed = trim_space(line);
      if (!trimmed.empty() && trimmed.find('.') != std::string_view::npos && !trimmed.starts_with('#') &&
          !trimmed.starts_with("//")) {
        facts.bare_host = std::string(trimmed);
      }
    }
  }
  if (!facts.host) {
    // host_from_config is set even when Config.wtf has no realmlist and `host` stays empty.
    facts.host = read_config_wtf_setting(client, "realmlist");
    facts.host_from_config = true;
  }
  return facts;
}

}  // namespace tarnwick::core
