/*
 * Maps a Number to the ICU cardinal plural keyword of one locale. The constructor turns the
 * language tag into an ICU locale and loads its rules once. category then selects either from the
 * raw double or, when fraction digits are set, from the number as ICU formats it, so the visible
 * digits decide. Missing rules, a non-finite value or any ICU failure gives "other".
 */
#include "fluent/plural.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

namespace fluent {

struct PluralRules::Impl {
  icu::Locale locale;
  std::unique_ptr<icu::PluralRules> rules;
};

PluralRules::PluralRules(const LanguageIdentifier& language) : impl_(std::make_unique<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  impl_->locale = icu::Locale::forLanguageTag(language.to_string(), status);
  // A tag ICU rejects falls back to the root locale rather than leaving the locale unset.
  if (U_FAILURE(status)) impl_->locale = icu::Locale::getRoot();
  status = U_ZERO_ERROR;
  impl_->rules.reset(icu::PluralRules::forLocale(impl_->locale, UPLURAL_TYPE_CARDINAL, status));
  // With no rules loaded, category answers "other" for every number.
  if (U_FAILURE(status)) impl_->rules.reset();
}

PluralRules::~PluralRules() = default;

std::string PluralRules::category(const Number& number) const {
  if (!impl_->rules || !std::isfinite(number.value)) return "other";
  icu::UnicodeString keyword;
  // Only a number with no minimum and no maximum fraction digits is selected from its bare double.
  if (number.minimum_fraction_digits <= 0 && !number.maximum_fraction_digits) {
    keyword = impl_->rules->select(number.value);
  } else {
    // Written with fraction digits, the visible digits decide the category.
    UErrorCode status = U_ZERO_ERROR;
    const int min = std::clamp(number.minimum_fraction_digits, 0, 100);
    // With no maximum, at least 6 digits (or the minimum) are shown, and the maximum never drops
    // below the minimum: min 1 with no max gives the range 1..6, and min 2 with max 1 gives 2..2.
    const int max = std::max(min, std::clamp(number.maximum_fraction_digits.value_or(std::max(min, 6)), 0, 100));
    auto formatted = icu::number::NumberFormatter::withLocale(impl_->locale)
                         .precision(icu::number::Precision::minMaxFraction(min, max))
                         .formatDouble(number.value, status);
    if (U_FAILURE(status)) return "other";
    // Selecting from the formatted result lets ICU see the digits as written, for example "1.0"
    // rather than 1.
    keyword = impl_->rules->select(formatted, status);
    if (U_FAILURE(status)) return "other";
  }
  std::string out;
  keyword.toUTF8String(out);
  return out;
}

}  // namespace fluent
