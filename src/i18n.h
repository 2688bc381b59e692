#pragma once
// Message lookup: every text the window shows is a Fluent message, looked up
// by id in the one language loader of the process.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fluent/bundle.h"
#include "fluent/langid.h"

namespace tarnwick {

// A named argument: strings as strings, numbers as numbers (for plural selection).
using MessageValue = std::variant<std::string, double>;
using MessageArgs = std::vector<std::pair<std::string, MessageValue>>;

// A message's text in the current languages; a message no language holds
// gives `No localization for id: "<id>"` and an error in the log.
std::string message_text(std::string_view id);
std::string message_text_with(std::string_view id, const MessageArgs& args);
// Names as one phrase: none gives the empty text, one gives itself unchanged,
// more give all but the last joined with ", " as `first_arg` and the last as
// `last` of the message `and_id`.
std::string join_names_with(std::span<const std::string> names, std::string_view and_id,
                            std::string_view first_arg = "first");

// Where a loader reads its files: relative paths such as "es/tarnwick.ftl".
struct LocalizationSource {
  std::function<std::optional<std::string_view>(std::string_view path)> get;
  std::function<std::vector<std::string_view>()> paths;

  // The files compiled into the program.
  static LocalizationSource embedded();
};

// A set of Fluent bundles, one per language, best first: a lookup takes the
// first bundle that holds the message. Lookups may come from any thread at
// any time; loading languages replaces the set as a whole.
class LanguageLoader {
 public:
  LanguageLoader(std::string domain, fluent::LanguageIdentifier fallback,
                 LocalizationSource source = LocalizationSource::embedded());

  const std::string& domain() const { return domain_; }
  const fluent::LanguageIdentifier& fallback() const { return fallback_; }

  // Reads and parses `<language>/<domain>.ftl` of each language, in order,
  // and makes them the current languages. A file that is missing or doesn't
  // parse cleanly fails the whole load and the current languages stay.
  std::expected<void, std::string> load_languages(const std::vector<fluent::LanguageIdentifier>& languages);

  // The languages that have a file, from the source's paths' first
  // component, in path order, with the fallback included.
  std::vector<fluent::LanguageIdentifier> available_languages() const;
  std::vector<fluent::LanguageIdentifier> current_languages() const;

  // Whether arguments are wrapped in Unicode isolation marks. Applies to the
  // current bundles and to every set loaded later.
  void set_use_isolating(bool on);

  // The formatted message, or nothing when no current bundle holds it.
  // Formatting faults are logged; the text is still given.
  std::optional<std::string> lookup(std::string_view id, const fluent::Args* args) const;
  // Like lookup, with the placeholder text (and an error logged) for a
  // message nobody holds.
  std::string get(std::string_view id, const fluent::Args* args = nullptr) const;
  bool has(std::string_view id) const;

 private:
  struct Loaded {
    fluent::LanguageIdentifier language;
    std::shared_ptr<fluent::Bundle> bundle;
  };
  std::string domain_;
  fluent::LanguageIdentifier fallback_;
  LocalizationSource source_;
  mutable std::shared_mutex mutex_;
  std::vector<Loaded> current_;  // guarded by mutex_
  bool use_isolating_ = true;    // guarded by mutex_
};

// The process's loader: domain `tarnwick`, fallback English, created with
// the English text on first use.
LanguageLoader& language_loader();

// A language choice: one language, or none to follow the system's languages.
using LanguageChoice = std::optional<fluent::LanguageIdentifier>;

// The settings' `language` text as a choice: absent or not a language
// identifier means following the system.
LanguageChoice language_choice_from_setting(const std::optional<std::string>& setting);

// The user's preferred UI languages as the system names them: the entries
// of LANGUAGE (a colon list), then the locale of LC_ALL, else LC_MESSAGES,
// else LANG; `ll_CC.encoding@modifier` is given as `ll-CC`, and `C` and
// `POSIX` name no language.
std::vector<std::string> system_language_names();

// The languages asked for: the chosen one, else the system's in order
// (names that don't parse are left out).
std::vector<fluent::LanguageIdentifier> requested_languages(const LanguageChoice& choice);

// The available languages that match the request, in the request's order,
// with English appended when not among them.
std::vector<fluent::LanguageIdentifier> negotiate_shown_languages(
    const std::vector<fluent::LanguageIdentifier>& requested);

// Chooses the languages to show and loads them; failures are logged and
// leave the current languages in place. Call from the GUI thread.
void apply_language(const LanguageChoice& choice);

// One language offered in the Settings page, with its own name.
struct LanguageEntry {
  fluent::LanguageIdentifier id;
  std::string name;
};
// English first, then the others by name: English, Català, Español. Built
// once, at first use.
const std::vector<LanguageEntry>& language_list();

// The text standing for a choice in the language pick list.
std::string language_choice_label(const LanguageChoice& choice);

}  // namespace tarnwick
