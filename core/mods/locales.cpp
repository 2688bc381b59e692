/*
 * Resolves a mod for one client's languages by replacing "{locale}" with locale codes. Each
 * replacement uses either the played locale alone or every client locale in turn.
 * read_client_locales forms the locale list that localize_release and localize_mod expand with.
 * Any part that needs a locale the client lacks makes the whole result none. expand_release_paths
 * turns a release into its downloads.
 */
#include "core/mods/locales.h"

#include <algorithm>

#include "core/client_folder.h"
#include "core/clients/config_wtf.h"
#include "core/clients/marker.h"

namespace tarnwick::core::mods {
namespace {

constexpr std::string_view PLACEHOLDER = "{locale}";

bool has_placeholder(std::string_view text) { return text.find(PLACEHOLDER) != std::string_view::npos; }

// Replaces every occurrence, resuming after each inserted code so the code itself is never
// rescanned. Example: "a/{locale}/{locale}.toc" with code C gives "a/C/C.toc".
std::string fill(std::string_view text, Locale locale) {
  std::string out;
  const std::string_view code = locale_code(locale);
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(PLACEHOLDER, start);
    if (at == std::string_view::npos) break;
    out.append(text.substr(start, at - start));
    out.append(code);
    start = at + PLACEHOLDER.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

ClientLocales read_client_locales(const std::filesystem::path& client) {
  ClientLocales out;
  out.played = detect_client_locale(client);
  out.locales = list_data_locales(client);
  // The played locale is appended only when Data lacks it, so it appears once, last.
  if (out.played && std::ranges::find(out.locales, *out.played) == out.locales.end()) {
    out.locales.push_back(*out.played);
  }
  return out;
}

std::optional<Locale> effective_instead(const std::filesystem::path& client, const Mod& mod,
                                        std::optional<Locale> given) {
  std::optional<Locale> instead = given;
  if (!instead) {
    if (auto marker = read_mod_marker(client, mod.id)) instead = marker->instead;
  }
  // An instead locale is dropped when nothing is missing, which includes a first release without
  // languages.
  if (!instead || list_missing_languages(client, mod.releases).empty()) return std::nullopt;
  return instead;
}

std::optional<std::string> expand_locale(std::string_view text, std::optional<Locale> locale) {
  // Text without the placeholder passes unchanged even with no locale; only a needed, absent
  // locale gives none.
  if (!has_placeholder(text)) return std::string(text);
  if (!locale) return std::nullopt;
  return fill(text, *locale);
}

std::optional<std::vector<std::string>> expand_locale_list(const std::vector<std::string>& texts,
                                                           std::optional<Locale> locale) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const auto& text : texts) {
    auto filled = expand_locale(text, locale);
    if (!filled) return std::nullopt;
    out.push_back(std::move(*filled));
  }
  return out;
}

std::optional<std::vector<std::pair<std::optional<Locale>, std::string>>> expand_locales(
    std::string_view text, const std::vector<Locale>& locales) {
  std::vector<std::pair<std::optional<Locale>, std::string>> out;
  if (!has_placeholder(text)) {
    out.emplace_back(std::nullopt, std::string(text));
    return out;
  }
  // A placeholder with no client locales can't be filled; this is what makes localize_release give
  // none in a client without locales.
  if (locales.empty()) return std::nullopt;
  for (const Locale locale : locales) out.emplace_back(locale, fill(text, locale));
  return out;
}

std::optional<std::vector<std::string>> expand_locales_list(const std::vector<std::string>& texts,
                                                            const std::vector<Locale>& locales) {
  std::vector<std::string> out;
  for (const auto& text : texts) {
    auto filled = expand_locales(text, locales);
    if (!filled) return std::nullopt;
    // The locale tags are discarded: each placeholder text becomes one entry per client locale, in
    // list order.
    for (auto& [locale, value] : *filled) out.push_back(std::move(value));
  }
  return out;
}

std::optional<Release> localize_release(const Release& release, std::optional<Locale> played,
                                        const std::vector<Locale>& locales, std::optional<Locale> instead) {
  Release out;
  for (const auto& file : release.files) {
    auto paths = expand_locales(file.path, locales);
    if (!paths) return std::nullopt;
    for (auto& [locale, path] : *paths) out.files.push_back(FilePair{std::move(path), file.sha256});
  }
  for (const auto& [key, value] : release.from) {
    auto keys = expand_locales(key, locales);
    if (!keys) return std::nullopt;
    for (auto& [locale, filled_key] : *keys) {
      // A key expanded for a locale fills its value with that same locale. A key without the
      // placeholder fills its value with the played locale, and gives none when nothing is played
      // but the value needs a locale.
      auto filled_value = expand_locale(value, locale ? locale : played);
      if (!filled_value) return std::nullopt;
      out.from.insert_or_assign(std::move(filled_key), std::move(*filled_value));
    }
  }
  // Each client locale uses its own language list, else the instead language's list; a locale
  // served by neither adds no files. Several locales falling back to instead all add their files
  // under out.languages[instead].
  for (const Locale locale : locales) {
    auto used = release.languages.find(locale);
    if (used == release.languages.end() && instead) used = release.languages.find(*instead);
    if (used == release.languages.end()) continue;
    const Locale downloaded = used->first;
    auto& language_files = out.languages[downloaded];
    for (const auto& file : used->second) {
      // The placed path always carries the client locale's code, even when the file comes from the
      // instead download.
      FilePair placed{fill(file.path, locale), file.sha256};
      if (downloaded != locale) {
        // Inside the download the file carries the downloaded language's code.
        const auto mapped = release.from.find(file.path);
        // The from lookup uses the unfilled path. Example: instead L for client locale C and file
        // "x/{locale}.lua" with no from entry: placed "x/C.lua", inner "x/L.lua", so the entry
        // x/C.lua -> x/L.lua is added.
        std::string inner = fill(mapped != release.from.end() ? mapped->second : file.path, downloaded);
        if (inner != placed.path || mapped != release.from.end()) out.from.insert_or_assign(placed.path, std::move(inner));
      }
      out.files.push_back(placed);
      language_files.push_back(std::move(placed));
    }
  }
  // Setup steps are filled with the played locale only, and arguments are copied unfilled.
  for (const auto& step : release.setup) {
    auto run = expand_locale(step.run, played);
    auto creates = expand_locale(step.creates, played);
    if (!run || !creates) return std::nullopt;
    out.setup.push_back(Step{std::move(*run), step.arguments, std::move(*creates)});
  }
  out.version = release.version;
  out.url = release.url;
  out.updated = release.updated;
  out.changes = release.changes;
  out.inside = release.inside;
  return out;
}

std::optional<Mod> localize_mod(const Mod& mod, std::optional<Locale> played, const std::vector<Locale>& locales,
                                std::optional<Locale> instead) {
  Mod out;
  for (const auto& release : mod.releases) {
    auto resolved = localize_release(release, played, locales, instead);
    if (!resolved) return std::nullopt;
    out.releases.push_back(std::move(*resolved));
  }
  // settings, writes and conflicts expand over every client locale; requires, excludes and
  // version_in.file use the played locale only; the remaining lists and config are copied as
  // listed.
  auto settings = expand_locales_list(mod.settings, locales);
  auto writes = expand_locales_list(mod.writes, locales);
  auto conflicts = expand_locales_list(mod.conflicts, locales);
  auto requires_ = expand_locale_list(mod.requires_, played);
  auto excludes = expand_locale_list(mod.excludes, played);
  if (!settings || !writes || !conflicts || !requires_ || !excludes) return std::nullopt;
  if (mod.version_in) {
    auto file = expand_locale(mod.version_in->file, played);
    if (!file) return std::nullopt;
    out.version_in = VersionIn{std::move(*file), mod.version_in->after};
  }
  out.settings = std::move(*settings);
  out.writes = std::move(*writes);
  out.conflicts = std::move(*conflicts);
  out.requires_ = std::move(*requires_);
  out.excludes = std::move(*excludes);
  out.id = mod.id;
  out.name = mod.name;
  out.description = mod.description;
  out.source = mod.source;
  out.platforms = mod.platforms;
  out.alternatives = mod.alternatives;
  out.config = mod.config;
  return out;
}

// The marker's instead is used as recorded, without effective_instead's check for missing
// languages.
std::optional<Mod> list_mod_files(const Mod& mod, const std::filesystem::path& client) {
  const ClientLocales locales = read_client_locales(client);
  std::optional<Locale> instead;
  if (auto marker = read_mod_marker(client, mod.id)) instead = marker->instead;
  return localize_mod(mod, locales.played, locales.locales, instead);
}

std::vector<Locale> list_missing_languages(const ClientLocales& client, const std::vector<Release>& releases) {
  std::vector<Locale> out;
  // Only the first release is consulted; no release, or one without languages, means nothing is
  // missing.
  if (releases.empty() || releases.front().languages.empty()) return out;
  for (const Locale locale : client.locales) {
    if (!releases.front().languages.contains(locale)) out.push_back(locale);
  }
  return out;
}

std::vector<Locale> list_missing_languages(const std::filesystem::path& client, const std::vector<Release>& releases) {
  // A release without languages returns before the client's locales are read.
  if (releases.empty() || releases.front().languages.empty()) return {};
  return list_missing_languages(read_client_locales(client), releases);
}

std::vector<ReleaseDownload> expand_release_paths(const Release& release) {
  std::vector<ReleaseDownload> out;
  // A release without languages is one download at its address, carrying every file path.
  if (release.languages.empty()) {
    ReleaseDownload download{release.url, {}};
    for (const auto& file : release.files) download.paths.push_back(file.path);
    out.push_back(std::move(download));
    return out;
  }
  // One download per language key, in map order, with the address filled with that key's code. In
  // a localized release the keys are downloaded languages and the lists hold placed paths, so
  // these paths match the release's files.
  for (const auto& [locale, files] : release.languages) {
    ReleaseDownload download{fill(release.url, locale), {}};
    for (const auto& file : files) download.paths.push_back(file.path);
    out.push_back(std::move(download));
  }
  return out;
}

}  // namespace tarnwick::core::mods
