/*
 * Turns text into LanguageIdentifier values and back, and compares and extends them. Parsing
 * splits the text at "-" or "_", then reads subtags in a fixed order (language, optional script,
 * optional region, then variants), telling them apart only by length and character class and
 * normalising their case. maximized round-trips the canonical text through ICU's tag conversion
 * and likely-subtag data, then parses the result again, so it only yields what the strict parser
 * accepts.
 */
#include "fluent/langid.h"

#include <unicode/uloc.h>

#include <algorithm>

namespace fluent {

namespace {

bool all_alpha(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}
bool all_digit(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool all_alnum(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}
std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}
std::string title(std::string_view s) {
  std::string out = lower(s);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// Two or three letters, or five to eight; four letters are left for the script, so "latn" is never
// read as a language.
bool is_language(std::string_view s) { return ((s.size() >= 2 && s.size() <= 3) || (s.size() >= 5 && s.size() <= 8)) && all_alpha(s); }
bool is_script(std::string_view s) { return s.size() == 4 && all_alpha(s); }
// Two letters ("ES") or exactly three digits.
bool is_region(std::string_view s) { return (s.size() == 2 && all_alpha(s)) || (s.size() == 3 && all_digit(s)); }
// Five to eight letters or digits, or four starting with a digit, so "1996" is a variant while a
// four-letter subtag is only ever a script.
bool is_variant(std::string_view s) {
  if (s.size() >= 5 && s.size() <= 8) return all_alnum(s);
  return s.size() == 4 && s[0] >= '0' && s[0] <= '9' && all_alnum(s);
}

// An empty subtag matches anything only on a side treated as a range; two empty subtags are equal
// either way.
bool subtag_matches(std::string_view a, bool a_range, std::string_view b, bool b_range) {
  if (a == b) return true;
  return (a_range && a.empty()) || (b_range && b.empty());
}

}  // namespace

std::string LanguageIdentifierError::message() const {
  return "\"" + text + "\" is not a language identifier: " + problem;
}

std::expected<LanguageIdentifier, LanguageIdentifierError> parse_language_identifier(std::string_view text) {
  const auto refuse = [&](std::string problem) {
    return std::unexpected(LanguageIdentifierError{std::string(text), std::move(problem)});
  };
  std::vector<std::string_view> subtags;
  std::size_t start = 0;
  // Runs one step past the end so the final subtag is flushed; "en--US" and a leading or trailing
  // separator all give an empty subtag and are refused.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '-' || text[i] == '_') {
      if (i == start) return refuse(text.empty() ? "it is empty" : "it has an empty subtag");
      subtags.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  LanguageIdentifier id;
  std::size_t k = 0;
  // subtags is never empty here, because an empty text was refused in the loop.
  if (!is_language(subtags[k])) return refuse("\"" + std::string(subtags[k]) + "\" is not a language subtag");
  id.language = lower(subtags[k++]);
  // Script and region are optional and only taken in this order: "sr_latn_rs" gives sr, Latn, RS,
  // while "en-US-Latn" fails because Latn is then tried as a variant.
  if (k < subtags.size() && is_script(subtags[k])) id.script = title(subtags[k++]);
  if (k < subtags.size() && is_region(subtags[k])) id.region = upper(subtags[k++]);
  for (; k < subtags.size(); ++k) {
    if (!is_variant(subtags[k])) return refuse("\"" + std::string(subtags[k]) + "\" is not a variant subtag");
    std::string v = lower(subtags[k]);
    // Duplicates are compared after lower-casing, so "en-foobar-FOOBAR" is refused.
    if (std::find(id.variants.begin(), id.variants.end(), v) != id.variants.end()) {
      return refuse("the variant \"" + v + "\" is repeated");
    }
    id.variants.push_back(std::move(v));
  }
  // Sorted so that the defaulted == treats variants as a set, whatever their input order.
  std::sort(id.variants.begin(), id.variants.end());
  return id;
}

std::string LanguageIdentifier::to_string() const {
  std::string out = language.empty() ? std::string("und") : language;
  if (!script.empty()) out += "-" + script;
  if (!region.empty()) out += "-" + region;
  for (const auto& v : variants) out += "-" + v;
  return out;
}

bool LanguageIdentifier::matches(const LanguageIdentifier& other, bool self_as_range, bool other_as_range) const {
  // "und" counts as an empty language, so an undetermined range matches any language.
  const auto lang = [](const std::string& l) -> std::string_view { return l == "und" ? std::string_view() : l; };
  if (!subtag_matches(lang(language), self_as_range, lang(other.language), other_as_range)) return false;
  if (!subtag_matches(script, self_as_range, other.script, other_as_range)) return false;
  if (!subtag_matches(region, self_as_range, other.region, other_as_range)) return false;
  // Variants match only as a whole list, or when a range side has none.
  if (variants == other.variants) return true;
  return (self_as_range && variants.empty()) || (other_as_range && other.variants.empty());
}

std::optional<LanguageIdentifier> LanguageIdentifier::maximized() const {
  // One status is threaded through all three ICU calls; any failure, or a result the parser
  // refuses, gives no value.
  UErrorCode status = U_ZERO_ERROR;
  char icu_id[ULOC_FULLNAME_CAPACITY];
  const std::string tag = to_string();
  int32_t parsed = 0;
  uloc_forLanguageTag(tag.c_str(), icu_id, sizeof icu_id, &parsed, &status);
  if (U_FAILURE(status)) return std::nullopt;
  char max_id[ULOC_FULLNAME_CAPACITY];
  uloc_addLikelySubtags(icu_id, max_id, sizeof max_id, &status);
  if (U_FAILURE(status)) return std::nullopt;
  char max_tag[ULOC_FULLNAME_CAPACITY];
  uloc_toLanguageTag(max_id, max_tag, sizeof max_tag, true, &status);
  if (U_FAILURE(status)) return std::nullopt;
  auto out = parse_language_identifier(max_tag);
  if (!out) return std::nullopt;
  return *out;
}

}  // namespace fluent
