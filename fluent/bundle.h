#pragma once
// A message bundle: the messages and terms of one language, and the resolver
// that formats their patterns with arguments.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fluent/ast.h"
#include "fluent/langid.h"
#include "fluent/plural.h"
#include "fluent/value.h"

namespace fluent {

struct BundleError {
  std::string id;  // the message id, or the term id with its dash
  std::string message() const { return "Attempt to override an existing message or term: " + id; }
};

struct ResolverError {
  enum class Kind {
    UnknownVariable,
    UnknownMessage,
    UnknownTerm,
    UnknownAttribute,
    UnknownFunction,
    NoValue,
    BadArgument,
    WrongSelector,
    Cyclic,
    TooManyPlaceables,
  };
  Kind kind;
  std::string message;
};

class Bundle {
 public:
  // The first language is the one whose plural rules apply.
  explicit Bundle(std::vector<LanguageIdentifier> languages);
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  // Adds the resource's messages and terms. An id already present keeps its
  // first entry and is reported.
  std::vector<BundleError> add_resource(std::shared_ptr<const Resource> resource);
  // Adds the resource's messages and terms, replacing entries with the same id.
  void add_resource_overriding(std::shared_ptr<const Resource> resource);

  bool has_message(std::string_view id) const;
  const Message* get_message(std::string_view id) const;
  const Term* get_term(std::string_view id) const;

  // Formats a pattern of this bundle. Problems are appended to `errors`; the
  // text is always produced, with unresolvable parts written as `{$name}`,
  // `{message}`, `{-term}` or `{???}`.
  std::string format_pattern(const Pattern& pattern, const Args* args, std::vector<ResolverError>& errors) const;

  // Wrap placeables in U+2068 FIRST STRONG ISOLATE ... U+2069 POP DIRECTIONAL
  // ISOLATE, so right-to-left arguments don't reorder the text around them.
  // On by default.
  void set_use_isolating(bool on) { use_isolating_.store(on, std::memory_order_relaxed); }
  bool use_isolating() const { return use_isolating_.load(std::memory_order_relaxed); }

  const std::vector<LanguageIdentifier>& languages() const { return languages_; }
  const PluralRules& plural_rules() const { return plural_rules_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <typename T>
  using Map = std::unordered_map<std::string, const T*, Hash, std::equal_to<>>;

  std::vector<LanguageIdentifier> languages_;
  PluralRules plural_rules_;
  std::vector<std::shared_ptr<const Resource>> resources_;
  Map<Message> messages_;
  Map<Term> terms_;
  std::atomic<bool> use_isolating_{true};
};

}  // namespace fluent
