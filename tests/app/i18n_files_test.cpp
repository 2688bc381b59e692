// The three Fluent files against each other and against the code that uses them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/error.h"
#include "fluent/bundle.h"
#include "fluent/parser.h"
#include "src/errors.h"
#include "src/i18n_files.h"

namespace {

namespace fs = std::filesystem;
using tarnwick::EmbeddedLocalizations;

// The three languages every test here walks; "en" is the reference the other two are compared
// against, and its ids also supply the prefixes for the source scan.
const char* const LANGUAGES[] = {"en", "es", "ca"};

// Parses one language's embedded tarnwick.ftl. A missing file is recorded as a non-fatal failure
// and an empty string is parsed instead, so callers get an empty resource and the later checks
// report the gaps.
fluent::Resource parse_file(const std::string& language) {
  auto bytes = EmbeddedLocalizations::get(language + "/tarnwick.ftl");
  EXPECT_TRUE(bytes.has_value()) << language;
  return fluent::parse(bytes.value_or(""));
}

// What a message's text depends on: the variables it uses, and the kinds of
// selection it makes (a selector with its keys, the default marked "*"). A
// translation may repeat a selection or place it elsewhere in the sentence.
struct Shape {
  // Names of every variable met anywhere in the value, including inside selectors, variants and
  // positional function or term arguments.
  std::set<std::string> variables;
  // One string per distinct selection, e.g. "$count -> *other one": the selector, then its keys
  // sorted, with the default starred. As a set, a repeated selection counts once and its place in
  // the sentence does not matter.
  std::set<std::string> selectors;
  bool operator==(const Shape&) const = default;
};

// Declared ahead because pattern and expression walks recurse into each other.
void walk(const fluent::Pattern& pattern, Shape& shape);

void walk(const fluent::Expression& e, Shape& shape) {
  using K = fluent::Expression::Kind;
  switch (e.kind) {
    case K::Variable: shape.variables.insert(e.id); break;
    case K::Placeable: walk(*e.inner, shape); break;
    case K::Select: {
      walk(*e.inner, shape);
      // A selector that is not a plain variable is written "?", so all such selectors compare
      // equal across languages.
      std::string keys = (e.inner->kind == K::Variable ? "$" + e.inner->id : std::string("?")) + " ->";
      std::set<std::string> sorted;
      // Sorting makes variant order irrelevant; '*' sorts before letters, so "[one] … *[other]"
      // gives "$count -> *other one".
      for (const auto& v : e.variants) sorted.insert((v.is_default ? "*" : "") + v.key.name);
      for (const auto& k : sorted) keys += " " + k;
      shape.selectors.insert(keys);
      // Variants are walked too, so a variable used only inside one variant still counts.
      for (const auto& v : e.variants) walk(v.value, shape);
      break;
    }
    // Only positional arguments are walked here; named arguments add nothing to the shape.
    case K::Function:
    case K::Term:
      if (e.arguments) {
        for (const auto& a : e.arguments->positional) walk(a, shape);
      }
      break;
    // Literals and message references add neither variables nor selections.
    default: break;
  }
}

// Text elements are skipped; only placeables can carry variables or selections.
void walk(const fluent::Pattern& pattern, Shape& shape) {
  for (const auto& el : pattern.elements) {
    if (el.is_placeable()) walk(*el.placeable, shape);
  }
}

// Ids keep file order and duplicates so order and repeat checks can use them; the maps keep the
// last entry for a repeated id. The message pointers point into the parsed resource, which must
// outlive the summary.
struct FileSummary {
  std::vector<std::string> ids;
  std::map<std::string, Shape> shapes;
  std::map<std::string, const fluent::Message*> messages;
};

// Walks only messages; terms, comments and junk are skipped. A message without a value gets an
// empty shape.
FileSummary summarise(const fluent::Resource& resource) {
  FileSummary out;
  for (const auto& entry : resource.body) {
    if (const auto* m = std::get_if<fluent::Message>(&entry)) {
      out.ids.push_back(m->id);
      Shape shape;
      if (m->value) walk(*m->value, shape);
      out.shapes[m->id] = shape;
      out.messages[m->id] = m;
    }
  }
  return out;
}

TEST(LocalizationFiles, AreEmbeddedSortedByPath) {
  const auto paths = EmbeddedLocalizations::paths();
  // The expected list is in byte order of the path: "ca" < "en" < "es".
  ASSERT_EQ(paths, (std::vector<std::string_view>{"ca/tarnwick.ftl", "en/tarnwick.ftl", "es/tarnwick.ftl"}));
  // Looked up in place, with "\" taken as "/".
  auto a = EmbeddedLocalizations::get("es/tarnwick.ftl");
  auto b = EmbeddedLocalizations::get("es\\tarnwick.ftl");
  ASSERT_TRUE(a && b);
  // Equal data pointers show both spellings reach the same stored bytes rather than a copy.
  EXPECT_EQ(a->data(), b->data());
  EXPECT_FALSE(EmbeddedLocalizations::get("fr/tarnwick.ftl"));
  // Lookup is case-sensitive: "ES" is not "es".
  EXPECT_FALSE(EmbeddedLocalizations::get("ES/tarnwick.ftl"));
  // A directory prefix alone names no file.
  EXPECT_FALSE(EmbeddedLocalizations::get("es/"));
  // The stored bytes are the files in the source tree.
  for (const char* language : LANGUAGES) {
    // Read in binary so the bytes compare exactly, line endings included.
    std::ifstream in(fs::path(TARNWICK_SOURCE_DIR) / "i18n" / language / "tarnwick.ftl", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), *EmbeddedLocalizations::get(std::string(language) + "/tarnwick.ftl")) << language;
  }
}

TEST(LocalizationFiles, ParseWithoutJunkAndAgreeWithEachOther) {
  std::map<std::string, fluent::Resource> resources;
  for (const char* language : LANGUAGES) {
    resources[language] = parse_file(language);
    // Junk entries are the parts the parser could not read; each is reported with its line, first
    // annotation and text.
    for (const auto* junk : resources[language].junk()) {
      ADD_FAILURE() << language << "/tarnwick.ftl line " << junk->line << ": " << junk->annotations[0].message << "\n"
                    << junk->content;
    }
  }
  const auto en = summarise(resources["en"]);
  ASSERT_FALSE(en.ids.empty());
  // The file must open with language-name, the message the loader tests read for each language's
  // own name.
  EXPECT_EQ(en.ids.front(), "language-name");
  // The set is smaller than the list exactly when some id occurs twice.
  EXPECT_EQ(std::set<std::string>(en.ids.begin(), en.ids.end()).size(), en.ids.size()) << "an id is repeated";
  for (const char* language : {"es", "ca"}) {
    const auto other = summarise(resources[language]);
    // Compared as vectors, so the same ids in another order fail too.
    EXPECT_EQ(other.ids, en.ids) << language << ": the ids differ or are in another order";
    for (const auto& id : en.ids) {
      // An id missing from a translation is already reported by the comparison above.
      if (!other.shapes.contains(id)) continue;
      const auto& a = en.shapes.at(id);
      const auto& b = other.shapes.at(id);
      EXPECT_EQ(a.variables, b.variables) << language << " " << id << ": other variables";
      // Sets must match exactly: a translation may repeat a selection, but may not add or drop
      // one.
      EXPECT_EQ(a.selectors, b.selectors) << language << " " << id << ": other selections";
    }
  }
  // Only messages with values: no terms, no attributes.
  for (auto& [language, resource] : resources) {
    for (const auto& entry : resource.body) {
      EXPECT_FALSE(std::holds_alternative<fluent::Term>(entry)) << language;
      if (const auto* m = std::get_if<fluent::Message>(&entry)) {
        EXPECT_TRUE(m->value.has_value()) << language << " " << m->id;
        EXPECT_TRUE(m->attributes.empty()) << language << " " << m->id;
      }
    }
  }
}

// Each message formats without a fault in each language, given its own
// variables: numbers for those it chooses plural forms or exact numbers on,
// words for the others.
TEST(LocalizationFiles, EveryMessageFormatsCleanly) {
  for (const char* language : LANGUAGES) {
    auto resource = std::make_shared<fluent::Resource>(parse_file(language));
    fluent::Bundle bundle({*fluent::parse_language_identifier(language)});
    // Without isolation, placeables are not wrapped in direction marks, so formatted text can be
    // checked plainly.
    bundle.set_use_isolating(false);
    // add_resource returns its errors; an empty list means every message was added.
    ASSERT_TRUE(bundle.add_resource(resource).empty()) << language;
    const auto summary = summarise(*resource);
    for (const auto& [id, shape] : summary.shapes) {
      fluent::Args args;
      for (const auto& variable : shape.variables) {
        bool numeric = false;
        for (const auto& selector : shape.selectors) {
          // A variable is numeric when some selection on it has a plural key: "one" or the default
          // "*other". For "$count -> *other one", count gets 2.0.
          numeric = numeric || (selector.starts_with("$" + variable + " ->") &&
                                (selector.find(" one") != std::string::npos ||
                                 selector.find(" *other") != std::string::npos));
        }
        // 2.0 is a real number for plural rules, while "x" only suits variables nothing selects
        // on.
        if (numeric) args.set(variable, 2.0);
        else args.set(variable, "x");
      }
      std::vector<fluent::ResolverError> errors;
      // Faults are gathered into errors rather than thrown, so each message reports its own.
      const auto text = bundle.format_pattern(*summary.messages.at(id)->value, &args, errors);
      EXPECT_TRUE(errors.empty()) << language << " " << id << ": " << (errors.empty() ? "" : errors[0].message);
      EXPECT_FALSE(text.empty()) << language << " " << id;
    }
  }
}

// Every id the program's code names must be in the English file. Ids are
// string literals made of lower-case words joined by dashes that start with
// one of the files' prefixes ("settings-", "error-" ...). Widget ids look
// the same and are listed here.
TEST(LocalizationFiles, HoldEveryIdTheCodeUses) {
  // Literals that look like message ids but name widgets; the scan skips them.
  const std::set<std::string> widget_ids = {
      "addons-list",   "addons-search",          "clients-add",    "clients-companion",         "clients-edit-realmlist",
      "clients-refresh-realmlist", "clients-remove", "clients-source", "setup-path", "setup-torrent",
      "clients-picker", "clients-environment",
      "addons-status", "addons-origin", "addons-order", "confirm-action",
  };
  const auto en = summarise(parse_file("en"));
  std::set<std::string> prefixes;
  // The prefix is the id up to and including its first dash: "error-io" gives "error-",
  // "language-name" gives "language-".
  for (const auto& id : en.ids) prefixes.insert(id.substr(0, id.find('-') + 1));
  // Group 1 is the quoted text without quotes: a lower-case word followed by at least one
  // dash-joined part.
  const std::regex literal(R"re("([a-z][a-z0-9]*(?:-[a-z0-9]+)+)")re");
  std::vector<std::string> missing;
  // Every .cpp and .h under src is scanned, at any depth.
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(TARNWICK_SOURCE_DIR) / "src")) {
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
      const std::string id = (*it)[1];
      // Literals whose first word is no known prefix are not taken for ids.
      if (!prefixes.contains(id.substr(0, id.find('-') + 1)) || widget_ids.contains(id)) continue;
      // Reported with the file name so a missing id can be traced.
      if (!en.messages.contains(id)) missing.push_back(entry.path().filename().string() + ": " + id);
    }
  }
  // One line per missing id in the failure message.
  EXPECT_TRUE(missing.empty()) << [&] {
    std::string s;
    for (const auto& m : missing) s += m + "\n";
    return s;
  }();
}

// One value of every error case, so that each case's message can be checked.
std::vector<tarnwick::core::Error> every_error() {
  using tarnwick::core::Cause;
  using tarnwick::core::Error;
  // Listed in the order of the error kinds: the test below checks each entry's kind equals its
  // index.
  std::vector<Error> out = {
      Error::io("/games/wow", std::make_error_code(std::errc::permission_denied)),
      Error::not_a_client("/games/wow"),
      Error::unknown_version("/games/wow/Wow.exe"),
      Error::no_headers("/games/wow/Wow.exe"),
      Error::unsupported_version({3, 0, 9, 9551}),
      Error::unknown_archive(),
      Error::zip(Cause::of("bad header")),
      Error::seven_zip(Cause::of("bad header")),
      Error::rar(Cause::of("bad header")),
      Error::unsafe_entry("../evil"),
      Error::no_addon(),
      Error::changed({"A", "B"}),
      Error::in_addons("/games/wow/Interface/AddOns/X"),
      Error::checksum("Data/patch-x.mpq"),
      Error::not_in_release("Data/patch-x.mpq"),
      Error::undownloaded("https://example.invalid/a.zip"),
      Error::torrent("no files"),
      Error::mpq("/games/wow/Data/patch.MPQ", "bad hash table"),
      Error::foreign({"Wow.exe"}),
      Error::no_language(),
      Error::invalid_name("a/b"),
      Error::no_locale(tarnwick::core::Locale::esES),
      Error::played_locale(tarnwick::core::Locale::esES),
      Error::outside_wtf("/tmp/x"),
      Error::catalog(Cause::of("EOF while parsing a value at line 1 column 0")),
      Error::catalog_version(3),
      Error::mods("trailing characters"),
      Error::mods_version(4),
      Error::config_read(Cause::of("expected a table")),
      Error::config_write(Cause::of("disk full")),
      Error::not_an_export("/tmp/x.zip", "no addons.toml"),
      Error::export_version(9),
      Error::launch("command", "unclosed quote"),
  };
  return out;
}

TEST(LocalizationFiles, HoldEveryErrorMessageWithItsArguments) {
  const auto errors = every_error();
  // A new kind added without a case here makes the count differ and fails at once.
  ASSERT_EQ(errors.size(), static_cast<std::size_t>(tarnwick::core::ERROR_KIND_COUNT));
  std::set<std::string> ids;
  std::map<std::string, fluent::Resource> resources;
  std::map<std::string, FileSummary> summaries;
  for (const char* language : LANGUAGES) {
    resources[language] = parse_file(language);
    summaries[language] = summarise(resources[language]);
  }
  for (std::size_t i = 0; i < errors.size(); ++i) {
    // Each kind appears exactly once, at the index of its own value.
    ASSERT_EQ(static_cast<std::size_t>(errors[i].kind), i);
    const auto message = tarnwick::error_message(errors[i]);
    ids.insert(message.id);
    std::set<std::string> given;
    // The argument names error_message supplies for this case.
    for (const auto& [name, value] : message.args) given.insert(name);
    for (const char* language : LANGUAGES) {
      const auto& summary = summaries[language];
      ASSERT_TRUE(summary.shapes.contains(message.id)) << language << " lacks " << message.id;
      // Every language must use exactly the supplied arguments, none missing and none extra.
      EXPECT_EQ(summary.shapes.at(message.id).variables, given) << language << " " << message.id;
    }
  }
  // Each error case must map to its own message id.
  EXPECT_EQ(ids.size(), errors.size()) << "two cases share an id";
}

}  // namespace
