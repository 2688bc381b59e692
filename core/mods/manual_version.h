#pragma once
// The version of a mod installed by hand, read from the client's files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/mods/list.h"

namespace tarnwick::core::mods {

// The resolved mod's version in the client: after the mod's `version_in`
// text when it names one, else the `ProductVersion` of a version resource in
// one of its files. Never fails.
std::optional<std::string> find_manual_version(const std::filesystem::path& client, const Mod& mod);

// Up to 32 visible ASCII bytes right after the first `after` in the bytes.
std::optional<std::string> version_after_text(std::string_view bytes, std::string_view after);
// The value after the first UTF-16 "ProductVersion" key in the bytes.
std::optional<std::string> product_version_in(std::string_view bytes);

}  // namespace tarnwick::core::mods
