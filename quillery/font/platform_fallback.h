#pragma once
// The platform's fallback family lists: families worth trying for any text,
// families never taken in the last stage of a fallback walk, and families
// for one script under a locale.
#include <span>
#include <string_view>

#include "quillery/script.h"

namespace quillery {

// A provider without state: three functions returning lists of static
// family names.
struct PlatformFallback {
  std::span<const std::string_view> (*common_families)();
  std::span<const std::string_view> (*excluded_families)();
  std::span<const std::string_view> (*script_families)(Script script, std::string_view locale);
};

// The Linux lists, over the Noto families (fonts-noto-core, fonts-noto-cjk,
// fonts-noto-color-emoji) with DejaVu Sans last among the common ones. Han
// follows the locale's language and region: Japanese, Korean, Hong Kong
// (and Macau), Taiwan (and any "Hant" tag) get their own CJK family, every
// other locale the Simplified Chinese one.
PlatformFallback linux_fallback();

}  // namespace quillery
