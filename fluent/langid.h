#pragma once
// Language identifiers (BCP 47 / Unicode language identifiers): a language,
// an optional script, region and variants. Parsing is strict: a text either
// is such an identifier or it is refused, so "does not parse" is decidable.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fluent {

struct LanguageIdentifier {
  std::string language = "und";        // lower case; "und" when undetermined
  std::string script;                  // title case ("Latn"), or empty
  std::string region;                  // upper case ("ES") or three digits, or empty
  std::vector<std::string> variants;   // lower case, sorted, no duplicates

  // The canonical BCP 47 text: "es", "sr-Latn-RS", "ca-ES-valencia".
  std::string to_string() const;

  // Subtag by subtag comparison where an empty subtag (or "und") of a side
  // treated as a range matches anything.
  bool matches(const LanguageIdentifier& other, bool self_as_range, bool other_as_range) const;

  // The identifier with its likely script and region added ("es" ->
  // "es-Latn-ES"), from CLDR's likely subtags. Empty when nothing is known.
  std::optional<LanguageIdentifier> maximized() const;

  friend bool operator==(const LanguageIdentifier&, const LanguageIdentifier&) = default;
};

struct LanguageIdentifierError {
  std::string text;       // the refused text
  std::string problem;    // what is wrong with it
  std::string message() const;
};

// Accepts "-" or "_" between subtags; letter case is normalised. Refuses
// empty texts, extensions and private use ("-u-", "-x-"), and bad subtags.
std::expected<LanguageIdentifier, LanguageIdentifierError> parse_language_identifier(std::string_view text);

}  // namespace fluent
