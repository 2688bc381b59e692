#pragma once
// Cardinal plural categories ("zero", "one", "two", "few", "many", "other")
// from CLDR's plural rules, as ICU carries them.
#include <memory>
#include <string>

#include "fluent/langid.h"
#include "fluent/value.h"

namespace fluent {

class PluralRules {
 public:
  // Rules of the language; a language CLDR doesn't know gets the root
  // rules, where everything is "other".
  explicit PluralRules(const LanguageIdentifier& language);
  ~PluralRules();
  PluralRules(const PluralRules&) = delete;
  PluralRules& operator=(const PluralRules&) = delete;

  // The category of a number as it is written: 1 is "one" in English, 1.0
  // written with a fraction digit is "other". Safe to call from several
  // threads at once.
  std::string category(const Number& number) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fluent
