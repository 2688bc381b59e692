/*
 * Keeps the process's Fluent text. A LanguageLoader reads one .ftl file per language from its
 * LocalizationSource, parses each into a bundle and swaps in the whole list under a write lock,
 * while lookups take a shared lock and walk the bundles best first. The free functions build on
 * the loader: apply_language turns a setting or the locale variables into requested identifiers,
 * negotiates them against the files present and loads the result into the process loader.
 * language_list makes one throwaway loader per available language, only to read that language's
 * own name, and keeps the sorted list for the rest of the process.
 */
#include "src/i18n.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "fluent/negotiate.h"
#include "fluent/parser.h"
#include "platform/log.h"
#include "src/i18n_files.h"

namespace tarnwick {

namespace {

constexpr std::string_view TARGET = "tarnwick::i18n";

// Joins identifiers for the log, as in "[es, en]"; an empty list gives "[]".
std::string bracketed(const std::vector<fluent::LanguageIdentifier>& languages) {
  std::string out = "[";
  for (std::size_t i = 0; i < languages.size(); ++i) {
    if (i) out += ", ";
    out += languages[i].to_string();
  }
  return out + "]";
}

// Each value that isn't a string is read as the double alternative, the only other one
// MessageValue has, so numbers reach Fluent as numbers.
fluent::Args to_fluent_args(const MessageArgs& args) {
  fluent::Args out;
  for (const auto& [name, value] : args) {
    if (const auto* s = std::get_if<std::string>(&value)) out.set(name, *s);
    else out.set(name, std::get<double>(value));
  }
  return out;
}

// `ll_CC.encoding@modifier` -> `ll-CC`; nothing for C and POSIX.
std::optional<std::string> locale_language_name(std::string_view locale) {
  // Cuts at the first '.' or '@', whichever comes first; with neither present find_first_of gives
  // npos and substr keeps the whole text. Example: "pt_BR.UTF-8@euro" becomes "pt_BR", then
  // "pt-BR".
  locale = locale.substr(0, locale.find_first_of(".@"));
  // An empty result covers an empty value and one that starts with '.' or '@'.
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::string out(locale);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The loader

LocalizationSource LocalizationSource::embedded() {
  return {&EmbeddedLocalizations::get, &EmbeddedLocalizations::paths};
}

LanguageLoader::LanguageLoader(std::string domain, fluent::LanguageIdentifier fallback, LocalizationSource source)
    : domain_(std::move(domain)), fallback_(std::move(fallback)), source_(std::move(source)) {}

// Every file is read, parsed and bundled into a local list before the lock is taken, so a failure
// at any language returns with current_ untouched and readers never see a half-built set.
std::expected<void, std::string> LanguageLoader::load_languages(const std::vector<fluent::LanguageIdentifier>& languages) {
  std::vector<Loaded> loaded;
  for (const auto& language : languages) {
    const std::string path = language.to_string() + "/" + domain_ + ".ftl";
    const auto bytes = source_.get(path);
    if (!bytes) return std::unexpected(fmt::format("there is no file {}", path));
    auto resource = std::make_shared<fluent::Resource>(fluent::parse(*bytes));
    // Parse faults come back as junk entries rather than as a failure; the first entry's line and
    // message locate the fault and the count tells how many there are, so three junk entries read
    // "(3 broken entries)".
    if (const auto junk = resource->junk(); !junk.empty()) {
      const auto& first = *junk.front();
      return std::unexpected(fmt::format("{} line {}: {} ({} broken entr{})", path, first.line,
                                         first.annotations.front().message,
                                         junk.size(), junk.size() == 1 ? "y" : "ies"));
    }
    auto bundle = std::make_shared<fluent::Bundle>(std::vector{language});
    // Any error from adding the resource refuses the whole load; only the first is reported.
    if (const auto errors = bundle->add_resource(resource); !errors.empty()) {
      return std::unexpected(fmt::format("{}: {}", path, errors.front().message()));
    }
    loaded.push_back({language, std::move(bundle)});
  }
  std::unique_lock lock(mutex_);
  // New bundles take the loader's isolation before anyone can read them.
  for (auto& l : loaded) l.bundle->set_use_isolating(use_isolating_);
  // Because the swap happens under the unique lock, a concurrent lookup sees either the old set or
  // the new one, whole.
  current_ = std::move(loaded);
  return {};
}

// Only paths of the form "<language>/<domain>.ftl" count: a path with no slash, another file name
// after the first slash, or a first component that isn't a language identifier is skipped. Repeats
// are dropped, and the fallback is appended when no file named it, so it is always among the
// languages offered.
std::vector<fluent::LanguageIdentifier> LanguageLoader::available_languages() const {
  std::vector<fluent::LanguageIdentifier> out;
  for (const auto path : source_.paths()) {
    const auto slash = path.find('/');
    if (slash == std::string_view::npos || path.substr(slash + 1) != domain_ + ".ftl") continue;
    auto id = fluent::parse_language_identifier(path.substr(0, slash));
    if (id && std::find(out.begin(), out.end(), *id) == out.end()) out.push_back(std::move(*id));
  }
  if (std::find(out.begin(), out.end(), fallback_) == out.end()) out.push_back(fallback_);
  return out;
}

std::vector<fluent::LanguageIdentifier> LanguageLoader::current_languages() const {
  std::shared_lock lock(mutex_);
  std::vector<fluent::LanguageIdentifier> out;
  for (const auto& l : current_) out.push_back(l.language);
  return out;
}

// The flag is stored as well as applied, because load_languages copies use_isolating_ onto every
// bundle it loads later.
void LanguageLoader::set_use_isolating(bool on) {
  std::unique_lock lock(mutex_);
  use_isolating_ = on;
  for (auto& l : current_) l.bundle->set_use_isolating(on);
}

// The first bundle whose message has a value wins; a message without a value is passed over, so a
// later language can supply it. Resolver errors are logged with the language, but the formatted
// text is still returned and no later bundle is tried.
std::optional<std::string> LanguageLoader::lookup(std::string_view id, const fluent::Args* args) const {
  std::shared_lock lock(mutex_);
  for (const auto& l : current_) {
    const auto* message = l.bundle->get_message(id);
    if (!message || !message->value) continue;
    std::vector<fluent::ResolverError> errors;
    auto text = l.bundle->format_pattern(*message->value, args, errors);
    for (const auto& e : errors) {
      TLOG_ERROR(TARGET, "Fault in the text of {} in {}: {}", id, l.language.to_string(), e.message);
    }
    return text;
  }
  return std::nullopt;
}

// Logs and also returns the placeholder, so a missing id shows in the window as well as in the
// log.
std::string LanguageLoader::get(std::string_view id, const fluent::Args* args) const {
  if (auto text = lookup(id, args)) return std::move(*text);
  TLOG_ERROR(TARGET, "No localization for id: \"{}\"", id);
  return fmt::format("No localization for id: \"{}\"", id);
}

// Uses the same test as lookup: a message without a value counts as absent.
bool LanguageLoader::has(std::string_view id) const {
  std::shared_lock lock(mutex_);
  return std::any_of(current_.begin(), current_.end(), [&](const Loaded& l) {
    const auto* m = l.bundle->get_message(id);
    return m && m->value;
  });
}

// The lambda runs once, and the rules for function-local statics make that thread-safe. A failed
// English load is only logged and leaves a loader with no bundles, whose get then returns
// placeholders.
LanguageLoader& language_loader() {
  // Never destroyed: background work may still look texts up while the
  // process ends.
  static LanguageLoader* const loader = [] {
    auto* l = new LanguageLoader("tarnwick", *fluent::parse_language_identifier("en"));
    if (auto loaded = l->load_languages({l->fallback()}); !loaded) {
      TLOG_ERROR(TARGET, "Could not load the English text: {}", loaded.error());
    }
    // Switched off after the load, so the English bundle, loaded with the default of true, is
    // switched as well, and every later load inherits false.
    l->set_use_isolating(false);
    return l;
  }();
  return *loader;
}

std::string message_text(std::string_view id) { return language_loader().get(id); }

std::string message_text_with(std::string_view id, const MessageArgs& args) {
  const auto fluent_args = to_fluent_args(args);
  return language_loader().get(id, &fluent_args);
}

// Example: {"a", "b", "c"} with the default argument formats and_id with first = "a, b" and last =
// "c"; the ", " separator is fixed, and only the final joining words come from the message.
std::string join_names_with(std::span<const std::string> names, std::string_view and_id,
                            std::string_view first_arg) {
  if (names.empty()) return {};
  if (names.size() == 1) return names.front();
  std::string first;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    if (i > 0) first += ", ";
    first += names[i];
  }
  return message_text_with(and_id, {{std::string(first_arg), first}, {"last", names.back()}});
}

// ---------------------------------------------------------------------------
// Choosing the languages

LanguageChoice language_choice_from_setting(const std::optional<std::string>& setting) {
  // A setting that fails to parse is logged as a warning and treated as no choice.
  if (!setting) return std::nullopt;
  auto id = fluent::parse_language_identifier(*setting);
  if (!id) {
    TLOG_WARN(TARGET, "Following the system's languages: {}", id.error().message());
    return std::nullopt;
  }
  return *id;
}

// Example: LANGUAGE="ca:es" and LANG="es_ES.UTF-8" give ["ca", "es", "es-ES"]; a name already
// present keeps its first place.
std::vector<std::string> system_language_names() {
  std::vector<std::string> out;
  const auto add = [&](std::string_view locale) {
    auto name = locale_language_name(locale);
    if (name && std::find(out.begin(), out.end(), *name) == out.end()) out.push_back(std::move(*name));
  };
  if (const char* language = std::getenv("LANGUAGE")) {
    std::string_view list(language);
    // Empty entries, as in "ca::es", reach add as empty views and are dropped by
    // locale_language_name.
    while (!list.empty()) {
      const auto colon = list.find(':');
      add(list.substr(0, colon));
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset, so the search moves on. The first non-empty one ends it
    // even when it names C or POSIX, so LC_ALL=C hides LANG.
    if (value && *value) {
      add(value);
      break;
    }
  }
  return out;
}

std::vector<fluent::LanguageIdentifier> requested_languages(const LanguageChoice& choice) {
  if (choice) return {*choice};
  std::vector<fluent::LanguageIdentifier> out;
  for (const auto& name : system_language_names()) {
    if (auto id = fluent::parse_language_identifier(name)) out.push_back(std::move(*id));
  }
  return out;
}

std::vector<fluent::LanguageIdentifier> negotiate_shown_languages(
    const std::vector<fluent::LanguageIdentifier>& requested) {
  const auto& loader = language_loader();
  const auto available = loader.available_languages();
  return fluent::negotiate_languages(requested, available, &loader.fallback(),
                                     fluent::NegotiationStrategy::Filtering);
}

// An empty negotiation result loads nothing and keeps the current languages. Isolation is switched
// off whatever the load did, including when it failed.
void apply_language(const LanguageChoice& choice) {
  auto& loader = language_loader();
  const auto requested = requested_languages(choice);
  const auto shown = negotiate_shown_languages(requested);
  if (!shown.empty()) {
    if (auto loaded = loader.load_languages(shown)) {
      TLOG_INFO(TARGET, "Showing the text in {}, asked for {}", bracketed(shown), bracketed(requested));
    } else {
      TLOG_ERROR(TARGET, "Could not select the language: {}", loaded.error());
    }
  }
  loader.set_use_isolating(false);
}

// ---------------------------------------------------------------------------
// The language pick list

const std::vector<LanguageEntry>& language_list() {
  // Each language is loaded alone into its own loader, so "language-name" comes from that
  // language's file. If the load fails, that loader holds no bundles and the placeholder text
  // becomes the entry's name. The static keeps the list for the whole process.
  static const std::vector<LanguageEntry> list = [] {
    const auto& main = language_loader();
    std::vector<LanguageEntry> out;
    for (const auto& id : main.available_languages()) {
      LanguageLoader separate(main.domain(), main.fallback());
      if (auto loaded = separate.load_languages({id}); !loaded) {
        TLOG_ERROR(TARGET, "Could not read the text in {}: {}", id.to_string(), loaded.error());
      }
      out.push_back({id, separate.get("language-name")});
    }
    const auto& fallback = main.fallback();
    // The fallback sorts before every other language, and the rest are ordered by name, bytewise;
    // stable_sort keeps path order among equal names.
    std::stable_sort(out.begin(), out.end(), [&](const LanguageEntry& a, const LanguageEntry& b) {
      const bool a_other = !(a.id == fallback);
      const bool b_other = !(b.id == fallback);
      if (a_other != b_other) return !a_other;
      return a.name < b.name;
    });
    return out;
  }();
  return list;
}

// A chosen language that has no entry in the list is shown by its identifier, such as "fr".
std::string language_choice_label(const LanguageChoice& choice) {
  if (!choice) return message_text("settings-language-system");
  for (const auto& entry : language_list()) {
    if (entry.id == *choice) return entry.name;
  }
  return choice->to_string();
}

}  // namespace tarnwick
