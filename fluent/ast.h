#pragma once
// The syntax tree of a Fluent resource (FTL).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fluent {

struct Expression;

// A run of text or a placeable `{ ... }`.
struct PatternElement {
  std::string text;                        // when placeable is empty
  std::unique_ptr<Expression> placeable;  // set for a placeable
  bool is_placeable() const { return placeable != nullptr; }
};

// A message value, attribute value or variant value, already dedented.
struct Pattern {
  std::vector<PatternElement> elements;
};

// A string or number literal. Numbers keep their source text, because its
// number of fraction digits is how the number is written back ("1.50").
struct Literal {
  bool is_number = false;
  std::string value;  // the unescaped string, or the number's source text
  double number = 0;
  int fraction_digits = 0;
};

struct NamedArgument {
  std::string name;
  Literal value;
};

struct CallArguments {
  std::vector<Expression> positional;
  std::vector<NamedArgument> named;
};

// The key of a select variant: `[one]` (an identifier) or `[0]` (a number).
struct VariantKey {
  bool is_number = false;
  std::string name;  // identifier, or the number's source text
  double number = 0;
  int fraction_digits = 0;
};

struct Variant {
  VariantKey key;
  Pattern value;
  bool is_default = false;
};

struct Expression {
  enum class Kind {
    String,    // "text"
    Number,    // -1.5
    Variable,  // $name
    Message,   // id, id.attr
    Term,      // -id, -id.attr, -id(args)
    Function,  // NAME(args)
    Placeable, // { expression } nested
    Select,    // selector -> variants
  };
  Kind kind = Kind::String;
  Literal literal;                          // String, Number
  std::string id;                           // Variable, Message, Term, Function
  std::optional<std::string> attribute;     // Message, Term
  std::optional<CallArguments> arguments;   // Term (optional), Function
  std::unique_ptr<Expression> inner;        // Placeable: the expression; Select: the selector
  std::vector<Variant> variants;            // Select
};

struct Attribute {
  std::string id;
  Pattern value;
};

struct Comment {
  int level = 1;  // 1 "#", 2 "##" (group), 3 "###" (resource)
  std::string content;
};

struct Message {
  std::string id;
  std::optional<Pattern> value;
  std::vector<Attribute> attributes;
  std::optional<std::string> comment;
  std::size_t line = 0;  // 1-based line of the id
};

struct Term {
  std::string id;  // without the leading dash
  Pattern value;
  std::vector<Attribute> attributes;
  std::optional<std::string> comment;
  std::size_t line = 0;
};

// A syntax error: a code as the Fluent syntax names them ("E0003"), an
// English description, and where it was found.
struct ParseError {
  std::string code;
  std::string message;
  std::size_t offset = 0;  // byte offset in the source as given
  std::size_t line = 0;    // 1-based
};

// Text that could not be parsed as an entry, kept byte for byte up to the
// next line that looks like the start of an entry.
struct Junk {
  std::string content;
  std::size_t line = 0;  // 1-based line the broken entry starts on
  std::vector<ParseError> annotations;
};

using Entry = std::variant<Message, Term, Comment, Junk>;

struct Resource {
  std::vector<Entry> body;

  // The junk entries' errors in source order; empty when everything parsed.
  std::vector<const Junk*> junk() const;
};

}  // namespace fluent
