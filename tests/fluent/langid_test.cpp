/*
 * Checks parsing of language tags into identifiers, their canonical text, refusal of malformed
 * tags, equality and range matching, and language negotiation under three strategies. The helpers
 * lang and langs turn tags into identifiers for the checks that follow. Each negotiation call
 * takes the requested list, the available list, an optional default passed by pointer and a
 * strategy, and returns identifiers taken from the available list, compared here through their
 * text.
 */
#include <gtest/gtest.h>

#include "fluent/langid.h"
#include "fluent/negotiate.h"

namespace {

using fluent::LanguageIdentifier;
using fluent::NegotiationStrategy;

// A tag that fails to parse records a non-fatal failure naming the tag and yields a default
// identifier, so the remaining checks still run.
LanguageIdentifier lang(const char* tag) {
  auto id = fluent::parse_language_identifier(tag);
  EXPECT_TRUE(id.has_value()) << tag;
  return id.value_or(LanguageIdentifier{});
}

std::vector<LanguageIdentifier> langs(std::initializer_list<const char*> tags) {
  std::vector<LanguageIdentifier> out;
  for (const char* t : tags) out.push_back(lang(t));
  return out;
}

TEST(LanguageIdentifier, ParsesAndNormalises) {
  // The cases expect the language in lower case, the script in title case and the region in upper
  // case; an underscore is accepted as separator, a numeric region is kept, and several variants
  // are sorted (rozaj, biske becomes biske, rozaj).
  const std::pair<const char*, const char*> cases[] = {
      {"en", "en"},
      {"EN-us", "en-US"},
      {"es_MX", "es-MX"},
      {"sr-latn-rs", "sr-Latn-RS"},
      {"zh-Hant-TW", "zh-Hant-TW"},
      {"es-419", "es-419"},
      {"ca-ES-valencia", "ca-ES-valencia"},
      {"de-CH-1996", "de-CH-1996"},
      {"sl-rozaj-biske", "sl-biske-rozaj"},
      {"und", "und"},
  };
  for (const auto& [text, canonical] : cases) {
    auto id = fluent::parse_language_identifier(text);
    ASSERT_TRUE(id.has_value()) << text;
    EXPECT_EQ(id->to_string(), canonical) << text;
  }
  EXPECT_EQ(lang("sr-Latn-RS").script, "Latn");
  EXPECT_EQ(lang("sr-Latn-RS").region, "RS");
}

TEST(LanguageIdentifier, RefusesWhatIsNoIdentifier) {
  // Refused: POSIX locale suffixes, extension and private-use subtags, repeated regions, scripts
  // or variants, one-letter and all-digit languages, an overlong language, and "abc", which fits
  // no subtag slot after the language.
  for (const char* text : {"", "e", "C", "en-", "-en", "en--US", "en US", "es-ES.UTF-8", "de_DE@euro",
                           "en-u-ca-gregory", "en-x-private", "en-US-US", "ca-ES-valencia-valencia", "123",
                           "en-Latn-Latn", "toolonglanguage", "fr-abc"}) {
    auto id = fluent::parse_language_identifier(text);
    EXPECT_FALSE(id.has_value()) << text;
    if (!id) {
      // Every refusal must carry a readable message, not only an empty result.
      EXPECT_FALSE(id.error().message().empty());
    }
  }
}

TEST(LanguageIdentifier, EqualityIsSubtagBySubtag) {
  EXPECT_EQ(lang("es-mx"), lang("ES_MX"));
  EXPECT_NE(lang("es"), lang("es-MX"));
  // With the first flag set, es covers es-MX as a range. Without it, or with the receiver and
  // argument swapped, they do not match.
  EXPECT_TRUE(lang("es").matches(lang("es-MX"), true, false));
  EXPECT_FALSE(lang("es").matches(lang("es-MX"), false, false));
  EXPECT_FALSE(lang("es-MX").matches(lang("es"), true, false));
  // Maximizing fills in the likely script and region: sr becomes sr-Cyrl-RS.
  EXPECT_EQ(lang("sr").maximized()->to_string(), "sr-Cyrl-RS");
}

struct NegotiationCase {
  std::vector<const char*> requested;
  std::vector<const char*> expected;
};

TEST(LanguageNegotiation, FilteringWithADefault) {
  const auto available = langs({"ca", "en", "es"});
  const auto english = lang("en");
  // es-MX falls back to es, and fr matches nothing, leaving only the default. The default en is
  // appended when missing but not repeated when already chosen, as in en-GB, es giving en, es.
  const NegotiationCase cases[] = {
      {{"es-ES", "en-US"}, {"es", "en"}},
      {{"ca-ES", "es-ES", "en-US"}, {"ca", "es", "en"}},
      {{"es-MX"}, {"es", "en"}},
      {{"fr"}, {"en"}},
      {{}, {"en"}},
      {{"en-GB", "es"}, {"en", "es"}},
      {{"ca-ES-valencia"}, {"ca", "en"}},
  };
  for (const auto& c : cases) {
    std::vector<LanguageIdentifier> requested;
    for (const char* r : c.requested) requested.push_back(lang(r));
    auto got = fluent::negotiate_languages(requested, available, &english, NegotiationStrategy::Filtering);
    std::vector<std::string> texts;
    for (const auto& g : got) texts.push_back(g.to_string());
    EXPECT_EQ(texts, std::vector<std::string>(c.expected.begin(), c.expected.end()))
        << (c.requested.empty() ? "none" : c.requested[0]);
  }
}

TEST(LanguageNegotiation, StrategiesDifferInHowManyTheyTake) {
  const auto available = langs({"de", "en", "en-GB", "en-US", "sr-Cyrl", "sr-Latn"});
  const auto requested = langs({"en-US", "sr"});
  const auto texts = [](const std::vector<LanguageIdentifier>& ids) {
    std::vector<std::string> out;
    for (const auto& id : ids) out.push_back(id.to_string());
    return out;
  };
  // Filtering takes every match for each request: en-US, then en and en-GB for en-US, then only
  // sr-Cyrl, never sr-Latn, for sr. Matching takes one per request; Lookup takes only the first
  // match. Lookup's default de is returned only when nothing else matched, as in the fr case.
  EXPECT_EQ(texts(fluent::negotiate_languages(requested, available, nullptr, NegotiationStrategy::Filtering)),
            (std::vector<std::string>{"en-US", "en", "en-GB", "sr-Cyrl"}));
  EXPECT_EQ(texts(fluent::negotiate_languages(requested, available, nullptr, NegotiationStrategy::Matching)),
            (std::vector<std::string>{"en-US", "sr-Cyrl"}));
  const auto de = lang("de");
  EXPECT_EQ(texts(fluent::negotiate_languages(requested, available, &de, NegotiationStrategy::Lookup)),
            (std::vector<std::string>{"en-US"}));
  EXPECT_EQ(texts(fluent::negotiate_languages(langs({"fr"}), available, &de, NegotiationStrategy::Lookup)),
            (std::vector<std::string>{"de"}));
}

}  // namespace
