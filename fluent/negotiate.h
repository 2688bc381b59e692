#pragma once
// Language negotiation: which of the available languages to show for the
// languages a user asked for, best first.
#include <span>
#include <vector>

#include "fluent/langid.h"

namespace fluent {

enum class NegotiationStrategy {
  Filtering,  // every available language that matches any request
  Matching,   // the best available language for each request
  Lookup,     // the single best language (the default when none matches)
};

// For each requested language in order, the available languages that match
// it, tried from the closest kind of match to the loosest:
//   1. the same identifier;
//   2. an available identifier that is a wider range ("es" for "es-MX");
//   3. the request with its likely subtags added ("sr" -> "sr-Cyrl-RS");
//   4. that, with the variants ignored;
//   5. that, with the region ignored as well ("en-GB" for "en-US").
// An available language is given at most once. The default, when given, is
// appended unless already in the result.
std::vector<LanguageIdentifier> negotiate_languages(std::span<const LanguageIdentifier> requested,
                                                    std::span<const LanguageIdentifier> available,
                                                    const LanguageIdentifier* default_language,
                                                    NegotiationStrategy strategy);

}  // namespace fluent
