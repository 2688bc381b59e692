/*
 * Keeps the messages and terms of added resources and turns patterns into text. Bundle maps ids to
 * entries that live in resources it keeps through shared pointers. Each format_pattern call builds
 * its own Scope, which walks the pattern, sends each placeable through resolve to a helper for its
 * expression kind, and appends errors to the caller's list. Scope holds one call's state: the
 * stack of patterns being written for cycle detection, the placeable count and whether its limit
 * was hit, and the arguments in force inside a term.
 */
#include "fluent/bundle.h"

#include <algorithm>
#include <variant>

namespace fluent {

namespace {

// With no language given, a shared default-built identifier is used, and the plural rules are
// built from it.
const LanguageIdentifier& first_or_undetermined(const std::vector<LanguageIdentifier>& languages) {
  static const LanguageIdentifier undetermined;
  return languages.empty() ? undetermined : languages.front();
}

// At most this many placeables are resolved in one formatting call, so that
// messages referring to each other many times over can't blow up.
constexpr int MAX_PLACEABLES = 100;

// Unicode first strong isolate and pop directional isolate, wrapped around each placeable so
// inserted text keeps its own direction.
constexpr std::string_view FSI = "\u2068";
constexpr std::string_view PDI = "\u2069";

// An expression that could not be resolved, written as `{fallback}`.
struct None {
  std::string fallback;
};
using Value = std::variant<std::string, Number, None>;

// The six plural categories of the Unicode CLDR plural rules.
bool is_plural_category(std::string_view s) {
  return s == "zero" || s == "one" || s == "two" || s == "few" || s == "many" || s == "other";
}

// Holds references to the bundle, the arguments and the caller's error list, so it must not
// outlive the format_pattern call that made it.
class Scope {
 public:
  Scope(const Bundle& bundle, const Args* args, std::vector<ResolverError>& errors)
      : bundle_(bundle), args_(args), errors_(errors) {}

  bool dirty() const { return dirty_; }

  // Only patterns of more than one element are isolated, so a pattern that is a single placeable
  // is written bare.
  void write_pattern(const Pattern& pattern, std::string& out) {
    if (dirty_) {
      out += "{???}";
      return;
    }
    // A pattern already on the stack means a message reached itself through references, for
    // example a referring to b and b to a.
    if (std::find(travelled_.begin(), travelled_.end(), &pattern) != travelled_.end()) {
      report(ResolverError::Kind::Cyclic, "Cyclic reference");
      out += "{???}";
      return;
    }
    travelled_.push_back(&pattern);
    const bool isolate = bundle_.use_isolating() && pattern.elements.size() > 1;
    for (const auto& element : pattern.elements) {
      if (!element.is_placeable()) {
        out += element.text;
        continue;
      }
      // The count runs across all nested patterns of one call; at the 101st the rest is dropped
      // and format_pattern discards the whole output.
      if (++placeables_ > MAX_PLACEABLES) {
        dirty_ = true;
        report(ResolverError::Kind::TooManyPlaceables,
               "Too many placeables expanded: " + std::to_string(placeables_) + ", max allowed is " +
                   std::to_string(MAX_PLACEABLES));
        break;
      }
      if (isolate) out += FSI;
      write_value(resolve(*element.placeable), out);
      if (isolate) out += PDI;
    }
    // Popped so that a pattern met again through a sibling reference is not mistaken for a cycle;
    // only the current path counts.
    travelled_.pop_back();
  }

 private:
  const Bundle& bundle_;
  const Args* args_;
  std::vector<ResolverError>& errors_;
  const Args* term_args_ = nullptr;  // set while a term is resolved
  // While set, variables are looked up only in term_args_, and missing ones give a fallback
  // without an error.
  bool in_term_ = false;
  std::vector<const Pattern*> travelled_;
  int placeables_ = 0;
  bool dirty_ = false;

  void report(ResolverError::Kind kind, std::string message) { errors_.push_back({kind, std::move(message)}); }

  // None{"$count"} is written as '{$count}'.
  static void write_value(const Value& value, std::string& out) {
    if (const auto* s = std::get_if<std::string>(&value)) out += *s;
    else if (const auto* n = std::get_if<Number>(&value)) out += n->format();
    else out += "{" + std::get<None>(value).fallback + "}";
  }

  std::string pattern_text(const Pattern& pattern) {
    std::string out;
    write_pattern(pattern, out);
    return out;
  }

  // A number keeps its fraction digit count, so '1.50' is written back with two digits.
  static Value literal_value(const Literal& literal) {
    if (literal.is_number) return Number{literal.number, literal.fraction_digits, std::nullopt};
    return literal.value;
  }

  Value resolve(const Expression& e) {
    using K = Expression::Kind;
    switch (e.kind) {
      case K::String:
      case K::Number: return literal_value(e.literal);
      case K::Variable: return variable(e);
      case K::Message: return message(e);
      case K::Term: return term(e);
      case K::Function: return function(e);
      case K::Placeable: return resolve(*e.inner);
      case K::Select: return select(e);
    }
    // Reached only for a Kind value outside the enumerators.
    return None{"???"};
  }

  Value variable(const Expression& e) {
    const ArgValue* arg = nullptr;
    if (in_term_) {
      // Inside a term only the arguments the term was called with exist.
      if (term_args_) arg = term_args_->get(e.id);
      if (!arg) return None{"$" + e.id};
    } else {
      if (args_) arg = args_->get(e.id);
      if (!arg) {
        report(ResolverError::Kind::UnknownVariable, "Unknown variable: $" + e.id);
        return None{"$" + e.id};
      }
    }
    if (const auto* s = std::get_if<std::string>(arg)) return *s;
    return std::get<Number>(*arg);
  }

  Value message(const Expression& e) {
    const Message* m = bundle_.get_message(e.id);
    if (!m) {
      report(ResolverError::Kind::UnknownMessage, "Unknown message: " + e.id);
      return None{e.id};
    }
    if (e.attribute) {
      for (const auto& a : m->attributes) {
        // The first attribute with that id is used.
        if (a.id == *e.attribute) return pattern_text(a.value);
      }
      report(ResolverError::Kind::UnknownAttribute, "Unknown attribute: " + e.id + "." + *e.attribute);
      return None{e.id + "." + *e.attribute};
    }
    if (!m->value) {
      report(ResolverError::Kind::NoValue, "No value: " + e.id);
      return None{e.id};
    }
    return pattern_text(*m->value);
  }

  Value term(const Expression& e) {
    const Term* t = bundle_.get_term(e.id);
    if (!t) {
      report(ResolverError::Kind::UnknownTerm, "Unknown term: -" + e.id);
      return None{"-" + e.id};
    }
    const Pattern* pattern = &t->value;
    if (e.attribute) {
      pattern = nullptr;
      for (const auto& a : t->attributes) {
        // With duplicate attribute ids the last one is used.
        if (a.id == *e.attribute) pattern = &a.value;
      }
      if (!pattern) {
        report(ResolverError::Kind::UnknownAttribute, "Unknown attribute: -" + e.id + "." + *e.attribute);
        return None{"-" + e.id + "." + *e.attribute};
      }
    }
    // A term sees the named arguments of its call and nothing else.
    Args local;
    // Only named literal arguments reach the term; positional arguments are ignored.
    if (e.arguments) {
      for (const auto& named : e.arguments->named) {
        const Value v = literal_value(named.value);
        if (const auto* s = std::get_if<std::string>(&v)) local.set(named.name, *s);
        else local.set(named.name, std::get<Number>(v));
      }
    }
    // Saved and restored so that after -b(x: 1) is resolved inside -a, -a's own arguments apply
    // again.
    const Args* saved_args = term_args_;
    const bool saved_in_term = in_term_;
    term_args_ = &local;
    in_term_ = true;
    std::string text = pattern_text(*pattern);
    term_args_ = saved_args;
    in_term_ = saved_in_term;
    return text;
  }

  Value function(const Expression& e) {
    if (e.id != "NUMBER") {
      report(ResolverError::Kind::UnknownFunction, "Unknown function: " + e.id + "()");
      return None{e.id + "()"};
    }
    // Relies on a Function expression always carrying its arguments.
    const auto& args = *e.arguments;
    if (args.positional.empty()) {
      report(ResolverError::Kind::BadArgument, "NUMBER() takes a number");
      return None{"NUMBER()"};
    }
    const Value arg = resolve(args.positional.front());
    // An unresolved argument passes through as '{NUMBER($x)}'.
    if (const auto* none = std::get_if<None>(&arg)) return None{"NUMBER(" + none->fallback + ")"};
    const auto* number = std::get_if<Number>(&arg);
    if (!number) {
      report(ResolverError::Kind::BadArgument, "Invalid argument to NUMBER");
      return None{"NUMBER()"};
    }
    Number out = *number;
    for (const auto& named : args.named) {
      if (!named.value.is_number) continue;
      // Clamped to 0..100 and truncated: 2.7 gives 2, -1 gives 0.
      const int digits = static_cast<int>(std::clamp(named.value.number, 0.0, 100.0));
      if (named.name == "minimumFractionDigits") out.minimum_fraction_digits = digits;
      else if (named.name == "maximumFractionDigits") out.maximum_fraction_digits = digits;
    }
    // A maximum below the minimum is raised to it: minimum 3, maximum 1 gives 3 for both.
    if (out.maximum_fraction_digits && *out.maximum_fraction_digits < out.minimum_fraction_digits) {
      out.maximum_fraction_digits = out.minimum_fraction_digits;
    }
    return out;
  }

  bool key_matches(const Value& selector, const VariantKey& key) {
    if (const auto* s = std::get_if<std::string>(&selector)) return !key.is_number && key.name == *s;
    const auto* n = std::get_if<Number>(&selector);
    if (!n) return false;
    // Numeric keys compare by value; word keys against a number go through the bundle's plural
    // category.
    if (key.is_number) return key.number == n->value;
    return bundle_.plural_rules().category(*n) == key.name;
  }

  Value select(const Expression& e) {
    const Value selector = resolve(*e.inner);
    const Variant* chosen = nullptr;
    const Variant* fallback = nullptr;
    for (const auto& v : e.variants) {
      if (v.is_default) fallback = &v;
    }
    // A None selector goes straight to the default without any mismatch report.
    if (!std::holds_alternative<None>(selector)) {
      for (const auto& v : e.variants) {
        if (key_matches(selector, v.key)) {
          chosen = &v;
          break;
        }
      }
      if (!chosen) check_selector_kind(selector, e.variants);
    }
    if (!chosen) chosen = fallback;
    if (!chosen) return None{"???"};
    return pattern_text(chosen->value);
  }

  // A number against word keys that are no plural categories, or a string
  // against number or plural keys, means the caller passed the wrong kind
  // of value. The default variant is still shown.
  void check_selector_kind(const Value& selector, const std::vector<Variant>& variants) {
    const bool number = std::holds_alternative<Number>(selector);
    bool plausible = false;
    for (const auto& v : variants) {
      // One key fitting the selector's kind is enough to stay silent.
      const bool numeric_key = v.key.is_number || is_plural_category(v.key.name);
      if (number ? numeric_key : !numeric_key) plausible = true;
    }
    if (!plausible) {
      report(ResolverError::Kind::WrongSelector,
             number ? "A number was given where a word is chosen on" : "A string was given where a number is chosen on");
    }
  }
};

}  // namespace

// Reads languages_ after the move, so it depends on languages_ being declared before
// plural_rules_.
Bundle::Bundle(std::vector<LanguageIdentifier> languages)
    : languages_(std::move(languages)), plural_rules_(first_or_undetermined(languages_)) {}

// The first definition of an id wins; later duplicates are left out of the maps and reported by
// id, with '-' before terms. Comments and junk are not added.
std::vector<BundleError> Bundle::add_resource(std::shared_ptr<const Resource> resource) {
  std::vector<BundleError> errors;
  for (const auto& entry : resource->body) {
    if (const auto* m = std::get_if<Message>(&entry)) {
      if (!messages_.emplace(m->id, m).second) errors.push_back({m->id});
    } else if (const auto* t = std::get_if<Term>(&entry)) {
      if (!terms_.emplace(t->id, t).second) errors.push_back({"-" + t->id});
    }
  }
  // Kept so the pointers stored in the maps stay valid.
  resources_.push_back(std::move(resource));
  return errors;
}

// Later definitions replace earlier ones without any error.
void Bundle::add_resource_overriding(std::shared_ptr<const Resource> resource) {
  for (const auto& entry : resource->body) {
    if (const auto* m = std::get_if<Message>(&entry)) messages_.insert_or_assign(m->id, m);
    else if (const auto* t = std::get_if<Term>(&entry)) terms_.insert_or_assign(t->id, t);
  }
  resources_.push_back(std::move(resource));
}

bool Bundle::has_message(std::string_view id) const { return messages_.find(id) != messages_.end(); }

const Message* Bundle::get_message(std::string_view id) const {
  auto it = messages_.find(id);
  return it == messages_.end() ? nullptr : it->second;
}

const Term* Bundle::get_term(std::string_view id) const {
  auto it = terms_.find(id);
  return it == terms_.end() ? nullptr : it->second;
}

std::string Bundle::format_pattern(const Pattern& pattern, const Args* args, std::vector<ResolverError>& errors) const {
  // The common case: plain text, nothing to resolve.
  if (pattern.elements.size() == 1 && !pattern.elements[0].is_placeable()) return pattern.elements[0].text;
  Scope scope(*this, args, errors);
  std::string out;
  scope.write_pattern(pattern, out);
  if (scope.dirty()) return "{???}";
  return out;
}

}  // namespace fluent
