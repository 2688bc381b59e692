/*
 * Tests formatting through Bundle: selector variants in English, Spanish and Catalan, plural
 * categories, isolation marks, how numbers are written, the text produced for unresolvable
 * references, the expansion limit and the handling of duplicate ids. bundle_of builds a bundle
 * from one FTL source and fails the test if the source has junk or adding it reports errors.
 * format looks a message up and formats its value. When an errors vector is passed in, it hands
 * the errors back unchecked; otherwise any error fails the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fluent/bundle.h"
#include "fluent/parser.h"

namespace {

using fluent::Args;
using fluent::ResolverError;

// The dereference assumes the tag parses.
fluent::LanguageIdentifier lang(const char* tag) { return *fluent::parse_language_identifier(tag); }

// Isolation defaults to off, so expected strings hold no isolation marks unless a test asks for
// them.
std::unique_ptr<fluent::Bundle> bundle_of(const char* language, const std::string& ftl, bool isolating = false) {
  auto resource = std::make_shared<fluent::Resource>(fluent::parse(ftl));
  EXPECT_TRUE(resource->junk().empty());
  auto bundle = std::make_unique<fluent::Bundle>(std::vector{lang(language)});
  bundle->set_use_isolating(isolating);
  EXPECT_TRUE(bundle->add_resource(resource).empty());
  return bundle;
}

// When errors_out is given, the errors are copied out unchecked so the caller can inspect them.
std::string format(const fluent::Bundle& bundle, const char* id, const Args* args,
                   std::vector<ResolverError>* errors_out = nullptr) {
  std::vector<ResolverError> errors;
  const auto* m = bundle.get_message(id);
  // A missing message, or one without a value, gives a sentinel string instead of dereferencing an
  // empty value.
  if (!m || !m->value) return "<no message>";
  auto out = bundle.format_pattern(*m->value, args, errors);
  if (errors_out) *errors_out = errors;
  else EXPECT_TRUE(errors.empty()) << id << ": " << (errors.empty() ? "" : errors[0].message);
  return out;
}

// The selector kinds the program's files use, in each of its languages.
const char* const SELECTORS = R"(
plural = { $n ->
    [one] one
   *[other] other
}
exact = { $n ->
    [0] zero
   *[other] other
}
yes-no = { $v ->
    [yes] yes
   *[no] no
}
update = { $v ->
    [update] update
   *[install] install
}
missing = { $v ->
    [missing] missing
   *[changed] changed
}
count = { $n } { $n ->
    [one] file
   *[other] files
}
)";

TEST(FluentResolver, SelectorsInEachLanguage) {
  // value is either a string, passed as $v, or a Number, passed as $n, matching the variables that
  // SELECTORS uses.
  struct Case {
    const char* id;
    fluent::ArgValue value;
    const char* expected;
  };
  // "exact" matches the key [0] against the number itself. 1 has no [one] variant there, so it
  // falls to the default in every language. 1.5 is "other" in all three languages, and 1000000 is
  // written without grouping separators.
  const Case cases[] = {
      {"plural", fluent::Number{0}, "other"},
      {"plural", fluent::Number{1}, "one"},
      {"plural", fluent::Number{2}, "other"},
      {"plural", fluent::Number{1.5}, "other"},
      // Spanish and Catalan put 1000000 in "many"; the default takes it.
      {"plural", fluent::Number{1000000}, "other"},
      {"exact", fluent::Number{0}, "zero"},
      {"exact", fluent::Number{1}, "other"},
      {"yes-no", std::string("yes"), "yes"},
      {"yes-no", std::string("no"), "no"},
      {"yes-no", std::string("anything"), "no"},
      {"update", std::string("update"), "update"},
      {"update", std::string("install"), "install"},
      {"missing", std::string("missing"), "missing"},
      {"missing", std::string("changed"), "changed"},
      {"count", fluent::Number{1}, "1 file"},
      {"count", fluent::Number{1000000}, "1000000 files"},
      {"count", fluent::Number{1.5}, "1.5 files"},
  };
  for (const char* language : {"en", "es", "ca"}) {
    auto bundle = bundle_of(language, SELECTORS);
    for (const auto& c : cases) {
      Args args;
      // The variable's name follows the value's type: strings go to $v and numbers to $n.
      const char* name = std::holds_alternative<std::string>(c.value) ? "v" : "n";
      if (const auto* s = std::get_if<std::string>(&c.value)) args.set(name, *s);
      else args.set(name, std::get<fluent::Number>(c.value));
      const auto out = format(*bundle, c.id, &args);
      EXPECT_EQ(out, c.expected) << language << " " << c.id;
      // Even with isolation off, the output is checked for both isolation marks.
      EXPECT_EQ(out.find("\u2068"), std::string::npos);
      EXPECT_EQ(out.find("\u2069"), std::string::npos);
    }
  }
}

TEST(FluentResolver, PluralCategoriesComeFromCldr) {
  // The categories come from the rules of each language and not from the bundle.
  const fluent::PluralRules en(lang("en")), es(lang("es")), ca(lang("ca")), fr(lang("fr"));
  EXPECT_EQ(en.category({1}), "one");
  // A second field of 1 marks one visible fraction digit. English then gives "other" for 1.0,
  // though it gives "one" for 1.
  EXPECT_EQ(en.category({1, 1}), "other");  // "1.0"
  EXPECT_EQ(es.category({1000000}), "many");
  EXPECT_EQ(ca.category({1000000}), "many");
  EXPECT_EQ(es.category({1.5}), "other");
  EXPECT_EQ(fr.category({0}), "one");  // French counts zero as one
}

// One resource is formatted in two bundles, one with isolation on and one with it off.
TEST(FluentResolver, IsolationMarksAreSwitchable) {
  const char* ftl = "hello = Hello, { $name }!\nalone = { $name }\n";
  Args args;
  args.set("name", "World");
  auto on = bundle_of("en", ftl, true);
  // With isolation on, the argument's text is wrapped in U+2068 and U+2069 inside the surrounding
  // text.
  EXPECT_EQ(format(*on, "hello", &args), "Hello, \u2068World\u2069!");
  EXPECT_EQ(format(*on, "alone", &args), "World");  // a lone placeable needs no isolation
  auto off = bundle_of("en", ftl, false);
  EXPECT_EQ(format(*off, "hello", &args), "Hello, World!");
}

// The Spanish bundle shows that numbers keep "." as the decimal separator and use no grouping,
// whatever the language.
TEST(FluentResolver, NumbersAreWrittenAsPlainDecimals) {
  auto bundle = bundle_of("es", "n = { $n }\nfixed = { NUMBER($n, minimumFractionDigits: 2) }\n"
                               "max = { NUMBER($n, maximumFractionDigits: 1) }\n");
  struct Case {
    double value;
    const char* plain;
    const char* fixed;
    const char* max;
  };
  // -0.0 is written without a minus sign, and 1e21 is written in full digits, not as an exponent.
  // minimumFractionDigits pads 1.5 to 1.50 and leaves -2.25 alone. maximumFractionDigits 1 turns
  // -2.25 into -2.2.
  const Case cases[] = {
      {0, "0", "0.00", "0"},        {-0.0, "0", "0.00", "0"},     {3, "3", "3.00", "3"},
      {1.5, "1.5", "1.50", "1.5"},  {1000000, "1000000", "1000000.00", "1000000"},
      {0.1, "0.1", "0.10", "0.1"},  {-2.25, "-2.25", "-2.25", "-2.2"}, {1e21, "1000000000000000000000", "1000000000000000000000.00", "1000000000000000000000"},
  };
  for (const auto& c : cases) {
    Args args;
    args.set("n", c.value);
    EXPECT_EQ(format(*bundle, "n", &args), c.plain) << c.value;
    EXPECT_EQ(format(*bundle, "fixed", &args), c.fixed) << c.value;
    EXPECT_EQ(format(*bundle, "max", &args), c.max) << c.value;
  }
}

TEST(FluentResolver, UnresolvablePartsAreWrittenAsFluentDoes) {
  auto bundle = bundle_of("en",
                          "var = a { $missing } b\n"
                          "msg = a { nope } b\n"
                          "attr = a { var.nope } b\n"
                          "term = a { -nope } b\n"
                          "fn = a { NOPE() } b\n"
                          "sel = { $missing ->\n    [one] one\n   *[other] other\n}\n"
                          "wrong = { $n ->\n    [one] one\n   *[other] other\n}\n"
                          "cycle-a = { cycle-b }\ncycle-b = { cycle-a }\n"
                          "-t = { $x }\nterm-scope = { -t }\n");
  struct Case {
    const char* id;
    const char* expected;
    ResolverError::Kind kind;
  };
  const Case cases[] = {
      {"var", "a {$missing} b", ResolverError::Kind::UnknownVariable},
      {"msg", "a {nope} b", ResolverError::Kind::UnknownMessage},
      {"attr", "a {var.nope} b", ResolverError::Kind::UnknownAttribute},
      {"term", "a {-nope} b", ResolverError::Kind::UnknownTerm},
      {"fn", "a {NOPE()} b", ResolverError::Kind::UnknownFunction},
      {"sel", "other", ResolverError::Kind::UnknownVariable},
      {"wrong", "other", ResolverError::Kind::WrongSelector},
      {"cycle-a", "{???}", ResolverError::Kind::Cyclic},
  };
  Args args;
  // n is the string "3", not a number, and the "wrong" case expects a WrongSelector error for it.
  args.set("n", "3");
  // x is set only so that term-scope can show the term does not see it.
  args.set("x", "outside");
  for (const auto& c : cases) {
    std::vector<ResolverError> errors;
    EXPECT_EQ(format(*bundle, c.id, &args, &errors), c.expected) << c.id;
    ASSERT_FALSE(errors.empty()) << c.id;
    // Only the kind of the first error is checked.
    EXPECT_EQ(errors[0].kind, c.kind) << c.id << ": " << errors[0].message;
  }
  // A term sees only the arguments of its call, not the message's.
  std::vector<ResolverError> errors;
  // The term's { $x } is unresolved even though the message was given x. The errors are collected
  // but not checked.
  EXPECT_EQ(format(*bundle, "term-scope", &args, &errors), "{$x}");
}

// Each lol<i> holds ten references to lol<i-1>, so lol8 would expand to 10^8 copies of "LOL".
TEST(FluentResolver, ExpansionIsBounded) {
  std::string ftl = "lol0 = LOL\n";
  for (int i = 1; i <= 8; ++i) {
    ftl += "lol" + std::to_string(i) + " =";
    for (int k = 0; k < 10; ++k) ftl += " { lol" + std::to_string(i - 1) + " }";
    ftl += "\n";
  }
  auto bundle = bundle_of("en", ftl);
  std::vector<ResolverError> errors;
  EXPECT_EQ(format(*bundle, "lol8", nullptr, &errors), "{???}");
  ASSERT_FALSE(errors.empty());
  // The limit must be the last error recorded.
  EXPECT_EQ(errors.back().kind, ResolverError::Kind::TooManyPlaceables);
}

// Each duplicate is reported under its id, with "-" for a term, and the first definition keeps its
// place.
TEST(FluentResolver, DuplicateIdsKeepTheFirstAndAreReported) {
  fluent::Bundle bundle({lang("en")});
  auto r = std::make_shared<fluent::Resource>(fluent::parse("a = first\na = second\n-t = x\n-t = y\n"));
  auto errors = bundle.add_resource(r);
  // There are two errors, one for the second "a" and one for the second "-t".
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].id, "a");
  EXPECT_EQ(errors[1].id, "-t");
  EXPECT_EQ(format(bundle, "a", nullptr), "first");
  // add_resource_overriding replaces the existing definition instead of reporting it.
  bundle.add_resource_overriding(std::make_shared<fluent::Resource>(fluent::parse("a = third\n")));
  EXPECT_EQ(format(bundle, "a", nullptr), "third");
}

}  // namespace
