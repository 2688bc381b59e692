#pragma once
// Finding the parts of a client folder without regard to letter case (wine
// ignores case, so a client may spell Data, data or DATA).
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/locale.h"

namespace tarnwick::core {

// The entry of `folder` named `name` exactly when there is one; otherwise the
// entry whose name equals `name` ignoring ASCII case (the bytewise smallest
// when several do); else `folder / name` unchanged. Files and folders match
// alike. Never fails.
std::filesystem::path join_ignoring_case(const std::filesystem::path& folder, std::string_view name);

// True when the two names are equal after folding ASCII capitals only.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// The locales that have a folder (links followed) in the client's Data folder,
// in enumeration order, without repeats. Empty when Data can't be listed.
std::vector<Locale> list_data_locales(const std::filesystem::path& client);

// <client>/Data/<code>, each part found ignoring case.
std::filesystem::path join_locale_data_folder(const std::filesystem::path& client, Locale locale);

// <client>/Interface/AddOns, each part found ignoring case.
std::filesystem::path join_addons_folder(const std::filesystem::path& client);

// Whether <client>/Data/<code>/locale-<code>.MPQ (any case) is a file, links followed.
bool has_locale_archive(const std::filesystem::path& client, Locale locale);

}  // namespace tarnwick::core
