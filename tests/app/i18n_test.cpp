// The language loader, the choice of languages and the language list.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/log.h"
#include "src/errors.h"
#include "src/i18n.h"

namespace {

using tarnwick::LanguageChoice;
using tarnwick::LanguageLoader;
using tarnwick::LocalizationSource;

// Dereferences the parse result unchecked, so only valid tags may be passed.
fluent::LanguageIdentifier lang(const char* tag) { return *fluent::parse_language_identifier(tag); }

// Turns identifiers into strings so lists compare and print readably.
std::vector<std::string> texts(const std::vector<fluent::LanguageIdentifier>& ids) {
  std::vector<std::string> out;
  for (const auto& id : ids) out.push_back(id.to_string());
  return out;
}

// Log lines of the i18n module, captured while a test runs.
struct LogCapture {
  // Static so the capture-less sink lambda can reach them; all instances share one list, and each
  // constructor clears it.
  static inline std::mutex mutex;
  static inline std::vector<std::pair<platform::log::Level, std::string>> lines;
  LogCapture() {
    std::lock_guard lock(mutex);
    lines.clear();
    // Only lines logged under the "tarnwick::i18n" target are kept.
    platform::log::set_test_sink([](platform::log::Level level, std::string_view target, std::string_view message) {
      if (target != "tarnwick::i18n") return;
      std::lock_guard lock(mutex);
      lines.emplace_back(level, std::string(message));
    });
  }
  // Removes the sink; captured lines stay until the next LogCapture clears them.
  ~LogCapture() { platform::log::set_test_sink(nullptr); }
  bool has(platform::log::Level level, const std::string& text) const {
    std::lock_guard lock(mutex);
    for (const auto& [l, m] : lines) {
      if (l == level && m == text) return true;
    }
    return false;
  }
  // For messages whose tail varies, such as a fault's details.
  bool any_starting(platform::log::Level level, const std::string& prefix) const {
    std::lock_guard lock(mutex);
    for (const auto& [l, m] : lines) {
      if (l == level && m.starts_with(prefix)) return true;
    }
    return false;
  }
};

// Sets environment variables for a test and puts them back afterwards.
class Environment {
 public:
  // All four locale variables are saved and cleared first, so the runner's own locale cannot leak
  // into a case; then only the given ones are set.
  Environment(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(name);
    }
    for (const auto& [name, value] : values) setenv(name, value, 1);
  }
  // Restores each saved variable, unsetting those that were absent.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SystemLanguages, ComeFromTheLocaleVariables) {
  // names are the raw system names with "_" as "-" and codeset and modifier dropped; shown is what
  // negotiation keeps.
  struct Case {
    std::initializer_list<std::pair<const char*, const char*>> env;
    std::vector<std::string> names;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {{{"LANGUAGE", "es_ES:en_US"}}, {"es-ES", "en-US"}, {"es", "en"}},
      {{{"LANGUAGE", "ca_ES:es_ES:en_US"}}, {"ca-ES", "es-ES", "en-US"}, {"ca", "es", "en"}},
      {{{"LANG", "C"}}, {}, {"en"}},
      {{{"LANG", "POSIX"}}, {}, {"en"}},
      {{{"LANG", "C.UTF-8"}}, {}, {"en"}},
      {{}, {}, {"en"}},
      {{{"LANG", "es_MX.UTF-8"}}, {"es-MX"}, {"es", "en"}},
      {{{"LANG", "fr_FR.UTF-8"}}, {"fr-FR"}, {"en"}},
      // LC_ALL wins over LC_MESSAGES, which wins over LANG.
      {{{"LC_ALL", "ca_ES.UTF-8@valencia"}, {"LC_MESSAGES", "es_ES"}, {"LANG", "en_US"}}, {"ca-ES"}, {"ca", "en"}},
      {{{"LC_MESSAGES", "es_ES"}, {"LANG", "ca_ES"}}, {"es-ES"}, {"es", "en"}},
      {{{"LC_ALL", ""}, {"LANG", "es_ES"}}, {"es-ES"}, {"es", "en"}},
      // The list comes first, then the locale; empty entries and repeats are dropped.
      {{{"LANGUAGE", "ca::es_ES"}, {"LANG", "es_ES.UTF-8"}}, {"ca", "es-ES"}, {"ca", "es", "en"}},
      // Names that are no language identifiers are left out.
      {{{"LANGUAGE", "es_ES.UTF-8:x:en"}}, {"es-ES", "x", "en"}, {"es", "en"}},
  };
  // Each case gets its own Environment, whose destructor restores the variables before the next
  // case.
  for (const auto& c : cases) {
    Environment env(c.env);
    EXPECT_EQ(tarnwick::system_language_names(), c.names);
    // A null choice means following the system languages.
    EXPECT_EQ(texts(tarnwick::negotiate_shown_languages(tarnwick::requested_languages(std::nullopt))), c.shown);
  }
}

TEST(LanguageChoice, ChosenLanguageAloneIsAsked) {
  Environment env({{"LANGUAGE", "ca"}});
  // With a choice, LANGUAGE=ca is ignored: "es-MX" negotiates to "es", with English as fallback.
  EXPECT_EQ(texts(tarnwick::negotiate_shown_languages(tarnwick::requested_languages(lang("es-MX")))),
            (std::vector<std::string>{"es", "en"}));
  EXPECT_EQ(texts(tarnwick::negotiate_shown_languages(tarnwick::requested_languages(lang("fr")))),
            (std::vector<std::string>{"en"}));
  EXPECT_EQ(texts(tarnwick::negotiate_shown_languages(tarnwick::requested_languages(lang("en-GB")))),
            (std::vector<std::string>{"en"}));
  // A setting that is no identifier follows the system.
  EXPECT_EQ(tarnwick::language_choice_from_setting(std::string("español")), std::nullopt);
  EXPECT_EQ(tarnwick::language_choice_from_setting(std::nullopt), std::nullopt);
  EXPECT_EQ(tarnwick::language_choice_from_setting(std::string("es-MX")), lang("es-MX"));
}

TEST(ApplyLanguage, LoadsTheNegotiatedLanguagesAndLogs) {
  LogCapture log;
  Environment env({{"LANGUAGE", "es_ES:en_US"}});
  tarnwick::apply_language(std::nullopt);
  EXPECT_EQ(texts(tarnwick::language_loader().current_languages()), (std::vector<std::string>{"es", "en"}));
  // The log shows the negotiated list first, then what was asked.
  EXPECT_TRUE(log.has(platform::log::Level::Info, "Showing the text in [es, en], asked for [es-ES, en-US]"));
  EXPECT_EQ(tarnwick::message_text("language-name"), "Español");

  tarnwick::apply_language(lang("fr"));
  EXPECT_EQ(texts(tarnwick::language_loader().current_languages()), (std::vector<std::string>{"en"}));
  EXPECT_TRUE(log.has(platform::log::Level::Info, "Showing the text in [en], asked for [fr]"));

  tarnwick::apply_language(lang("ca"));
  EXPECT_EQ(tarnwick::message_text("language-name"), "Català");
  tarnwick::apply_language(lang("en"));
  EXPECT_EQ(tarnwick::message_text("language-name"), "English");
}

TEST(Lookup, MissingMessageGivesThePlaceholderAndLogs) {
  LogCapture log;
  // An unknown id yields a placeholder naming it instead of failing.
  EXPECT_EQ(tarnwick::message_text("no-such-message"), "No localization for id: \"no-such-message\"");
  EXPECT_TRUE(log.any_starting(platform::log::Level::Error, "No localization for id: \"no-such-message\""));
}

TEST(Lookup, FormattingFaultsAreLoggedAndTheTextStillGiven) {
  LogCapture log;
  tarnwick::apply_language(lang("en"));
  // Without arguments the variables cannot resolve; the fault is logged and the text is still
  // given with placeholders.
  EXPECT_EQ(tarnwick::message_text("error-io"), "{$path}: {$error}");
  EXPECT_TRUE(log.any_starting(platform::log::Level::Error, "Fault in the text of error-io"));
}

// The shown language is global, so English is restored at the end for the tests that follow.
TEST(Lookup, ArgumentsAreInsertedWithoutIsolationMarks) {
  for (const char* language : {"en", "es", "ca"}) {
    tarnwick::apply_language(lang(language));
    EXPECT_EQ(tarnwick::message_text_with("error-io", {{"path", std::string("/games/wow")},
                                                       {"error", std::string("Permission denied")}}),
              "/games/wow: Permission denied");
  }
  tarnwick::apply_language(lang("en"));
}

TEST(Lookup, ForeignTakesEachLanguagesOneVariant) {
  struct Case {
    const char* language;
    const char* one;
    const char* many;
  };
  const Case cases[] = {
      {"en", "Wow.exe in the client folder belongs to something else",
       "x in the client folder belong to something else"},
      {"es", "Wow.exe en la carpeta del cliente pertenece a otra cosa",
       "x en la carpeta del cliente pertenecen a otra cosa"},
      {"ca", "Wow.exe de la carpeta del client pertany a una altra cosa",
       "x de la carpeta del client pertanyen a una altra cosa"},
  };
  for (const auto& c : cases) {
    tarnwick::apply_language(lang(c.language));
    // A count of 1 selects the "one" variant in each language.
    EXPECT_EQ(tarnwick::message_text_with("error-foreign", {{"count", 1.0}, {"files", std::string("Wow.exe")}}),
              c.one);
    // A million is "many" in Spanish and Catalan, which the default variant takes.
    EXPECT_EQ(tarnwick::message_text_with("error-foreign", {{"count", 1e6}, {"files", std::string("x")}}), c.many);
  }
  // Puts English back for later tests.
  tarnwick::apply_language(lang("en"));
}

// A loader over files given by the test, to show the fallback between
// languages and a load that fails.
TEST(LanguageLoader, EnglishFillsWhatALanguageLacksAndABrokenFileChangesNothing) {
  // Paths follow "<language>/app.ftl"; the xx file breaks on its second line.
  const std::map<std::string, std::string, std::less<>> files = {
      {"en/app.ftl", "both = Both\nonly-en = Only English\n"},
      {"es/app.ftl", "both = Ambos\n"},
      {"xx/app.ftl", "ok = fine\nbroken = { $x\n"},
  };
  // The first function looks a path up, the second lists every path; both read the local map,
  // which outlives the loader.
  LocalizationSource source{
      [&](std::string_view path) -> std::optional<std::string_view> {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return std::string_view(it->second);
      },
      [&] {
        std::vector<std::string_view> out;
        for (const auto& [p, _] : files) out.push_back(p);
        return out;
      }};
  // English is the fallback language for this loader.
  LanguageLoader loader("app", lang("en"), source);
  // The languages come from the listed paths, sorted.
  EXPECT_EQ(texts(loader.available_languages()), (std::vector<std::string>{"en", "es", "xx"}));
  // Spanish first, then English for ids Spanish lacks.
  ASSERT_TRUE(loader.load_languages({lang("es"), lang("en")}));
  EXPECT_EQ(loader.get("both"), "Ambos");
  EXPECT_EQ(loader.get("only-en"), "Only English");
  // An absent id in every loaded language gives false.
  EXPECT_FALSE(loader.lookup("nothing", nullptr));

  auto broken = loader.load_languages({lang("xx")});
  ASSERT_FALSE(broken);
  // The error names the file and the line the parser stopped at.
  EXPECT_NE(broken.error().find("xx/app.ftl line 2"), std::string::npos) << broken.error();
  auto missing = loader.load_languages({lang("fr")});
  ASSERT_FALSE(missing);
  // A language without a file fails too, naming the path it looked for.
  EXPECT_NE(missing.error().find("fr/app.ftl"), std::string::npos) << missing.error();
  // Both failed loads left the earlier languages in place.
  EXPECT_EQ(texts(loader.current_languages()), (std::vector<std::string>{"es", "en"}));
  EXPECT_EQ(loader.get("both"), "Ambos");
}

TEST(LanguageList, EnglishFirstThenByName) {
  const auto& list = tarnwick::language_list();
  std::vector<std::string> names;
  for (const auto& entry : list) names.push_back(entry.name);
  // English first, then the rest by their own names: "Català" before "Español".
  EXPECT_EQ(names, (std::vector<std::string>{"English", "Català", "Español"}));
  EXPECT_EQ(list[1].id, lang("ca"));
  // The same whatever language shows.
  tarnwick::apply_language(lang("es"));
  // The same address shows the list is built once and not rebuilt when the language changes.
  EXPECT_EQ(&tarnwick::language_list(), &list);

  EXPECT_EQ(tarnwick::language_choice_label(lang("es")), "Español");
  // A language without a file is labelled by its tag.
  EXPECT_EQ(tarnwick::language_choice_label(lang("fr")), "fr");
  EXPECT_EQ(tarnwick::language_choice_label(lang("es-MX")), "es-MX");
  tarnwick::apply_language(lang("en"));
  // The label for following the system is in the current language.
  EXPECT_EQ(tarnwick::language_choice_label(std::nullopt), "System language");
}

// Readers on several threads while the GUI thread switches languages: each
// text is whole and in one of the languages.
TEST(LanguageLoader, SafeForReadersWhileLanguagesChange) {
  // count 2.0 takes the plural variant in each language; any other text means a torn or mixed
  // read.
  const std::set<std::string> allowed = {
      "a, b in the client folder belong to something else",
      "a, b en la carpeta del cliente pertenecen a otra cosa",
      "a, b de la carpeta del client pertanyen a una altra cosa",
  };
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::atomic<long> reads{0};
  std::vector<std::thread> readers;
  // Four readers format the same message without pause.
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        auto text = tarnwick::message_text_with("error-foreign", {{"count", 2.0}, {"files", std::string("a, b")}});
        if (!allowed.contains(text)) ++bad;
        ++reads;
      }
    });
  }
  const char* order[] = {"es", "ca", "en"};
  // Fifteen switches cycle Spanish, Catalan and English, ending on English.
  for (int round = 0; round < 15; ++round) tarnwick::apply_language(lang(order[round % 3]));
  while (reads.load() < 1000) std::this_thread::yield();
  stop = true;
  for (auto& t : readers) t.join();
  // Every text read during the switches matched one language entirely.
  EXPECT_EQ(bad.load(), 0);
  tarnwick::apply_language(lang("en"));
}

}  // namespace
