#pragma once
// A mod as it applies to one client: "{locale}" filled with the client's
// locale codes, and a per-language release's files chosen for the client's
// languages (or the `instead` language for those it doesn't come in).
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/locale.h"
#include "core/mods/list.h"

namespace tarnwick::core::mods {

// What a mod is resolved with in one client.
struct ClientLocales {
  std::optional<Locale> played;  // the locale the game plays
  std::vector<Locale> locales;   // the Data locales, then the played one when missing from them
};

// The client's locales as every resolution forms them.
ClientLocales read_client_locales(const std::filesystem::path& client);

// The instead locale that applies: `given`, else the one recorded in the
// mod's marker; kept only when the client lacks a language of the mod's first
// release (list_missing_languages is not empty).
std::optional<Locale> effective_instead(const std::filesystem::path& client, const Mod& mod,
                                        std::optional<Locale> given);

// "{locale}" filled with one locale: a text without it comes back unchanged;
// with it and no locale, none.
std::optional<std::string> expand_locale(std::string_view text, std::optional<Locale> locale);
std::optional<std::vector<std::string>> expand_locale_list(const std::vector<std::string>& texts,
                                                           std::optional<Locale> locale);
// "{locale}" filled with each client locale in turn: a text without it gives
// one element (no locale, the text); with it and no locales, none.
std::optional<std::vector<std::pair<std::optional<Locale>, std::string>>> expand_locales(
    std::string_view text, const std::vector<Locale>& locales);
std::optional<std::vector<std::string>> expand_locales_list(const std::vector<std::string>& texts,
                                                            const std::vector<Locale>& locales);

// The release for the client; none when it can't serve it. A file of an
// instead language carries the client locale's code in its path and gets a
// `from` entry naming it as the download has it, in the downloaded language.
std::optional<Release> localize_release(const Release& release, std::optional<Locale> played,
                                        const std::vector<Locale>& locales, std::optional<Locale> instead);
// The mod with every release resolved; none when any part can't be.
std::optional<Mod> localize_mod(const Mod& mod, std::optional<Locale> played, const std::vector<Locale>& locales,
                                std::optional<Locale> instead);
// localize_mod with the client's locales and the instead locale its marker records.
std::optional<Mod> list_mod_files(const Mod& mod, const std::filesystem::path& client);

// The client's locales that the first release's languages don't cover; empty
// when there is no release or it has no languages.
std::vector<Locale> list_missing_languages(const std::filesystem::path& client, const std::vector<Release>& releases);
std::vector<Locale> list_missing_languages(const ClientLocales& client, const std::vector<Release>& releases);

// One download of a release: its address and the release paths it carries.
struct ReleaseDownload {
  std::string url;
  std::vector<std::string> paths;
  bool operator==(const ReleaseDownload&) const = default;
};

// One download per language (the address filled with its code), or the one
// address of a release without languages.
std::vector<ReleaseDownload> expand_release_paths(const Release& release);

}  // namespace tarnwick::core::mods
