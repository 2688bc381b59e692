/*
 * Builds the ordered list of available languages for the requested ones. For each request it runs
 * a ladder of predicates, each looser than the last, and the shared take helper marks an available
 * entry as taken so no language appears twice. The strategy decides whether take stops at its
 * first hit, whether later steps still run after a match, and whether later requests are looked
 * at.
 */
#include "fluent/negotiate.h"

#include <algorithm>
#include <functional>

namespace fluent {

std::vector<LanguageIdentifier> negotiate_languages(std::span<const LanguageIdentifier> requested,
                                                    std::span<const LanguageIdentifier> available,
                                                    const LanguageIdentifier* default_language,
                                                    NegotiationStrategy strategy) {
  std::vector<LanguageIdentifier> supported;
  std::vector<bool> taken(available.size(), false);

  // Takes every available language that the predicate accepts; gives
  // whether any was taken.
  const auto take = [&](const std::function<bool(const LanguageIdentifier&)>& accepts) {
    bool any = false;
    for (std::size_t i = 0; i < available.size(); ++i) {
      if (taken[i] || !accepts(available[i])) continue;
      taken[i] = true;
      supported.push_back(available[i]);
      any = true;
      // Matching and Lookup take at most one language per step.
      if (strategy != NegotiationStrategy::Filtering) break;
    }
    return any;
  };

  for (const auto& request : requested) {
    std::vector<std::function<bool(const LanguageIdentifier&)>> steps;
    steps.emplace_back([&](const LanguageIdentifier& a) { return a == request; });
    // The available identifier acts as a range: "es" matches a request for "es-MX", but "es-MX"
    // does not match a request for "es".
    steps.emplace_back([&](const LanguageIdentifier& a) { return a.matches(request, true, false); });
    const auto max = request.maximized();
    if (max) {
      steps.emplace_back([&](const LanguageIdentifier& a) { return a.matches(*max, true, false); });
      LanguageIdentifier no_variants = *max;
      no_variants.variants.clear();
      // From here on both sides are ranges, so an empty subtag on either side matches anything.
      steps.emplace_back([no_variants](const LanguageIdentifier& a) { return a.matches(no_variants, true, true); });
      // If maximizing "en-US" gives "en-Latn-US", this step matches an available "en-GB" through
      // "en-Latn".
      LanguageIdentifier no_region = no_variants;
      no_region.region.clear();
      steps.emplace_back([no_region](const LanguageIdentifier& a) { return a.matches(no_region, true, true); });
    }
    bool matched = false;
    for (const auto& step : steps) {
      // take runs before the ||, so in Filtering every step still collects its matches after an
      // earlier one succeeded.
      matched = take(step) || matched;
      if (matched && strategy != NegotiationStrategy::Filtering) break;
    }
    if (matched && strategy == NegotiationStrategy::Lookup) break;
  }

  if (strategy == NegotiationStrategy::Lookup && !supported.empty()) {
    supported.resize(1);
    return supported;
  }
  // In Lookup this is reached only when nothing matched, so the default then stands alone.
  if (default_language &&
      std::find(supported.begin(), supported.end(), *default_language) == supported.end()) {
    supported.push_back(*default_language);
  }
  return supported;
}

}  // namespace fluent
