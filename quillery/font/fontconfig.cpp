/*
 * Asks fontconfig two questions under one mutex: which font folders its configuration names, and
 * which families it substitutes for a generic name. The configuration is loaded lazily, once per
 * process; when loading fails, both queries return empty lists.
 */
#include "quillery/font/fontconfig.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>

#include "platform/log.h"

namespace quillery::fontconfig {
namespace {

// Loads the configuration once per process, without building fontconfig's
// own list of fonts.
FcConfig* config() {
  static std::once_flag once;
  static FcConfig* cfg = nullptr;
  // call_once keeps concurrent first calls to a single load; a failed load is not retried and
  // leaves cfg null.
  std::call_once(once, [] {
    cfg = FcInitLoadConfig();
    if (!cfg) TLOG_WARN("quillery::font::system", "fontconfig's configuration could not be loaded");
  });
  return cfg;
}

std::mutex g_mutex;  // fontconfig calls on one configuration are serialised

}  // namespace

std::vector<std::filesystem::path> font_roots() {
  std::vector<std::filesystem::path> out;
  std::lock_guard lock(g_mutex);
  FcConfig* cfg = config();
  if (!cfg) return out;
  FcStrList* list = FcConfigGetFontDirs(cfg);
  if (!list) return out;
  while (FcChar8* dir = FcStrListNext(list)) {
    std::filesystem::path p(reinterpret_cast<const char*>(dir));
    // Duplicate folders keep their first position.
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(std::move(p));
  }
  FcStrListDone(list);
  return out;
}

std::vector<std::string> generic_family_candidates(std::string_view generic) {
  std::vector<std::string> out;
  std::lock_guard lock(g_mutex);
  FcConfig* cfg = config();
  if (!cfg) return out;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return out;
  const std::string name(generic);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // Applies the configuration's substitution rules and then fontconfig's defaults, which expand
  // the generic name into the family values read below.
  FcConfigSubstitute(cfg, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcChar8* value = nullptr;
  // Reads family values by index until fontconfig reports no more.
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    std::string family(reinterpret_cast<const char*>(value));
    // Generic and alias names are dropped so only concrete families remain; duplicates keep their
    // first position.
    if (family == "sans-serif" || family == "serif" || family == "monospace" || family == "sans" ||
        family == "mono" || family == "cursive" || family == "fantasy" || family == "system-ui" ||
        family == "emoji" || family == "math")
      continue;
    if (std::find(out.begin(), out.end(), family) == out.end()) out.push_back(std::move(family));
  }
  FcPatternDestroy(pattern);
  return out;
}

}  // namespace quillery::fontconfig
