// The Addons page's search: terms as substrings of any of an item's texts,
// each text lower-cased one character at a time, without allocating.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search.h"
#include "core/text.h"
#include "tests/core/alloc_counter.h"

namespace tarnwick::core {
namespace {

// Terms as the search field gives them: split at white space, lower-cased as whole words.
std::vector<std::string> terms_of(std::string_view typed) {
  std::vector<std::string> terms;
  for (const auto word : split_space(typed)) terms.push_back(lower_unicode(word));
  return terms;
}

bool matches(std::string_view typed, std::vector<std::string_view> texts) {
  return search_matches(terms_of(typed), texts);
}

TEST(Search, TermsAreSubstringsOfAnyTextCaseIgnored) {
  struct Case {
    const char* typed;
    std::vector<std::string_view> texts;
    bool expected;
  };
  const Case cases[] = {
      {"", {}, true},
      {"  ", {"anything"}, true},
      {"boss", {}, false},
      {"deadly boss", {"Deadly Boss Mods"}, true},
      {"deadly boss", {"Deadly", "Boss Mods"}, true},
      {"deadly boss", {"DeadlyMods"}, false},
      {"boss", {"BOSS"}, true},
      {"boss", {"Bossbar"}, true},
      {"mods", {"DBM-Mods"}, true},
      {"boss", {"", "", ""}, false},
      {"bags", {"", "All Bags"}, true},
      {"bagz", {"All Bags"}, false},
      {"sbag", {"All Bags"}, false},  // no match across the space
      {"äö", {"ÄÖ Äddon"}, true},
      {"straße", {"STRASSE"}, false},  // a text's ß does not expand, nor does SS fold to it
      {"ß", {"Großes Addon"}, true},
      {"i", {"\u0130"}, true},               // İ gives i and a combining dot above
      {"is", {"\u0130S"}, false},            // the dot above comes between i and s
      {"i\u0307s", {"\u0130S"}, true},
      {"\u0307", {"\u0130"}, false},         // a match never starts inside an expansion
      {"ΟΔΟΣ", {"ΟΔΟΣ"}, false},             // the term ends in the final sigma, the text gives σ
      {"οδοσ", {"ΟΔΟΣ"}, true},
      {"ς", {"ς"}, true},
      {"k", {"\u212A"}, true},               // the Kelvin sign lower-cases to k
      {"x", {"a\xFF" "bx"}, true},           // a broken byte is one character of its own
      {"\uFFFD", {"a\xFF"}, true},
      {"dbm", {"DBM", "Bags"}, true},
      {"dbm bags zzz", {"DBM", "Bags"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(matches(c.typed, c.texts), c.expected) << c.typed;
}

TEST(Search, ATermWithACapitalNeverMatches) {
  const std::vector<std::string> terms{"Boss"};
  const std::vector<std::string_view> texts{"Boss", "BOSS", "boss"};
  EXPECT_FALSE(search_matches(terms, texts));
}

TEST(Search, EachCharacterLowersAsTheWholeTextMappingOfItAlone) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string alone;
    append_utf8(alone, c);
    char32_t lowered[3];
    const int count = lower_character(c, lowered);
    std::string ours;
    for (int k = 0; k < count; ++k) append_utf8(ours, lowered[k]);
    ASSERT_EQ(ours, lower_unicode(alone)) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(Search, AnswersWithoutAllocating) {
  const std::vector<std::string> terms{"deadly", "i\u0307", "zzz"};
  const std::vector<std::string_view> texts{"Deadly Boss Mods", "Ärger \u0130ST ΟΔΟΣ", "DBM-Core"};
  test::AllocationCounter counter;
  bool any = false;
  for (int i = 0; i < 100; ++i) any |= search_matches(terms, texts);
  EXPECT_FALSE(any);
  EXPECT_TRUE(search_matches(std::span(terms).first(2), texts));
  EXPECT_EQ(counter.count(), 0u);
}

}  // namespace
}  // namespace tarnwick::core
