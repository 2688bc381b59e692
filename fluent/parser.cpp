/*
 * Parses Fluent source text into a Resource of messages, terms, comments and junk. parse first
 * turns each CRLF into LF and records where the CRs were, so the Parser works on one kind of line
 * end yet reports offsets and junk in the text as given. run reads entries one by one; a syntax
 * error is thrown as a Failure, caught in entry_or_junk and turned into a Junk entry that runs to
 * the next line starting like an entry. Patterns are read as raw pieces and dedented afterwards,
 * and a level-1 comment attaches to the message or term right below it.
 */
#include "fluent/parser.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <set>
#include <utility>

namespace fluent {

namespace {

// Thrown inside the parser only: it unwinds the entry being parsed, which
// then becomes junk. Nothing escapes `parse`.
struct Failure {
  ParseError error;
};

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_id_char(char c) { return is_alpha(c) || is_digit(c) || c == '_' || c == '-'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Function names are upper-case identifiers: NUMBER, DATETIME, ...
bool is_callee_name(const std::string& id) {
  // Must start with an upper-case letter; "NUMBER" and "DATE_2" pass, "Number" does not.
  if (id.empty() || !(id[0] >= 'A' && id[0] <= 'Z')) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '-';
  });
}

void append_utf8(std::string& out, std::uint32_t cp) {
  // Surrogates and values past U+10FFFF are written as U+FFFD. Example: 0xE9 needs two bytes,
  // 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One piece of a pattern before dedenting: text, a placeable, or the line
// break(s) and indentation in front of a continuation line.
struct RawElement {
  // Indent text is newlines followed by the line's leading spaces, kept whole until the common
  // indentation is known.
  enum class Kind { Text, Placeable, Indent } kind;
  std::string text;
  std::unique_ptr<Expression> expression;
};

// Holds one cursor p_ into the normalised text; each reading method advances it and throws Failure
// on a syntax error, leaving p_ where the error was found.
class Parser {
 public:
  // `source` has its CRLF line ends turned into LF; `original` is the text as
  // given, and `dropped_crs` the offsets in `source` of the LFs that lost
  // their CR, in order.
  Parser(std::string source, std::string_view original, std::vector<std::size_t> dropped_crs)
      : s_(std::move(source)), original_(original), dropped_crs_(std::move(dropped_crs)) {
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < s_.size(); ++i) {
      if (s_[i] == '\n') line_starts_.push_back(i + 1);
    }
  }

  Resource run() {
    Resource resource;
    skip_blank_block();
    std::optional<Comment> pending;
    while (!eof()) {
      Entry entry = entry_or_junk();
      const std::size_t blank_lines = skip_blank_block();
      // A "#" comment directly above a message or term belongs to it.
      if (auto* c = std::get_if<Comment>(&entry); c && c->level == 1 && blank_lines == 0 && !eof()) {
        // Of two adjacent comments, the earlier is emitted and only the later one can attach.
        if (pending) resource.body.emplace_back(std::move(*pending));
        pending = std::move(*c);
        continue;
      }
      if (pending) {
        if (auto* m = std::get_if<Message>(&entry)) m->comment = std::move(pending->content);
        else if (auto* t = std::get_if<Term>(&entry)) t->comment = std::move(pending->content);
        else resource.body.emplace_back(std::move(*pending));
        pending.reset();
      }
      resource.body.push_back(std::move(entry));
    }
    if (pending) resource.body.emplace_back(std::move(*pending));
    return resource;
  }

 private:
  std::string s_;
  std::string_view original_;
  std::vector<std::size_t> dropped_crs_;
  std::size_t p_ = 0;
  std::vector<std::size_t> line_starts_;
  // An attribute that failed after a message's or term's value: the entry
  // stands without it, and the junk that starts on the attribute's line
  // carries this error. Keyed by that line's start.
  std::optional<std::pair<std::size_t, ParseError>> failed_attribute_;

  // Where an offset of the parsed text lies in the text as given.
  std::size_t source_offset(std::size_t offset) const {
    // Counts the dropped CRs before offset: with "ab\r\nc" normalised to "ab\nc" and dropped_crs
    // {2}, the LF at 2 maps to 2 (its CR) and "c" at 3 maps to 4.
    return offset + static_cast<std::size_t>(std::lower_bound(dropped_crs_.begin(), dropped_crs_.end(), offset) -
                                             dropped_crs_.begin());
  }

  bool eof() const { return p_ >= s_.size(); }
  // Past the end gives '\0', so lookahead such as at(p_ + 1) needs no bounds test.
  char at(std::size_t i) const { return i < s_.size() ? s_[i] : '\0'; }
  char cur() const { return at(p_); }
  bool at_line_end() const { return eof() || s_[p_] == '\n'; }

  std::size_t line_of(std::size_t offset) const {
    // Line numbers start at 1: with starts {0, 4}, offset 3 gives 1 and offset 4 gives 2.
    auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    return static_cast<std::size_t>(it - line_starts_.begin());
  }

  [[noreturn]] void fail(std::string code, std::string message) const { fail_at(p_, std::move(code), std::move(message)); }
  [[noreturn]] void fail_at(std::size_t offset, std::string code, std::string message) const {
    throw Failure{ParseError{std::move(code), std::move(message), source_offset(offset), line_of(offset)}};
  }

  void expect(char c) {
    if (eof() || cur() != c) fail("E0003", std::string("Expected token: \"") + c + "\"");
    ++p_;
  }

  void expect_line_end() {
    // The end of input also counts as a line end.
    if (eof()) return;
    if (cur() != '\n') fail("E0003", "Expected token: \"\u23CE\"");
    ++p_;
  }

  std::size_t skip_blank_inline() {
    const std::size_t start = p_;
    while (!eof() && s_[p_] == ' ') ++p_;
    return p_ - start;
  }

  void skip_blank() {
    while (!eof() && (s_[p_] == ' ' || s_[p_] == '\n')) ++p_;
  }

  // From q, skips lines holding nothing but blanks. Gives the start of the
  // first line with something on it (or the end) and how many line ends
  // were passed.
  std::pair<std::size_t, std::size_t> peek_blank_block(std::size_t q) const {
    std::size_t count = 0;
    for (;;) {
      const std::size_t line_start = q;
      while (q < s_.size() && s_[q] == ' ') ++q;
      if (q < s_.size() && s_[q] == '\n') {
        ++q;
        ++count;
        continue;
      }
      // Trailing blank lines at the end are consumed whole; otherwise the position returned is the
      // line's start, so its indentation is left for the caller to measure.
      if (q >= s_.size()) return {q, count};
      return {line_start, count};
    }
  }

  std::size_t skip_blank_block() {
    auto [q, count] = peek_blank_block(p_);
    p_ = q;
    return count;
  }

  // Whether the line starting at q continues a pattern: an indented line
  // that doesn't start with a character reserved for variants and
  // attributes, or a placeable at any indentation.
  bool is_value_continuation(std::size_t q) const {
    const std::size_t column1 = q;
    while (q < s_.size() && s_[q] == ' ') ++q;
    if (q >= s_.size()) return false;
    const char c = s_[q];
    if (c == '{') return true;
    // A non-placeable line at column 1 starts a new entry, not a continuation.
    if (q == column1) return false;
    return c != '}' && c != '.' && c != '[' && c != '*' && c != '\n';
  }

  Entry entry_or_junk() {
    const std::size_t start = p_;
    // Set by the previous entry's attributes; taken here so it can only annotate junk that starts
    // on exactly that attribute line.
    auto failed_attribute = std::exchange(failed_attribute_, std::nullopt);
    try {
      Entry entry = this->entry();
      // An entry must end at a line end; trailing text after it makes the whole entry junk.
      expect_line_end();
      return entry;
    } catch (Failure& failure) {
      skip_to_next_entry_start(start);
      Junk junk;
      // The source's own bytes, CRLF line ends included.
      const std::size_t from = source_offset(start);
      junk.content = std::string(original_.substr(from, source_offset(p_) - from));
      junk.line = line_of(start);
      // The key is the attribute line's start, which matches because skip_blank_block in run
      // leaves p_ at the start of the next non-blank line.
      const bool attribute_line = failed_attribute && failed_attribute->first == start;
      junk.annotations.push_back(attribute_line ? std::move(failed_attribute->second) : std::move(failure.error));
      return junk;
    }
  }

  // Moves to the next line that begins like an entry (a letter, "-" or "#").
  void skip_to_next_entry_start(std::size_t junk_start) {
    if (p_ > s_.size()) p_ = s_.size();
    // Goes back to the last line end before the failure point, so the failing line itself can end
    // the junk when it starts like an entry: for "a =\nb = 1" the error is at the LF at 3 and the
    // junk is "a =\n".
    const std::size_t last_newline = p_ == 0 ? std::string::npos : s_.rfind('\n', p_ == s_.size() ? p_ - 1 : p_);
    if (last_newline != std::string::npos && junk_start < last_newline) p_ = last_newline;
    while (!eof()) {
      if (s_[p_] != '\n') {
        ++p_;
        continue;
      }
      ++p_;
      if (eof()) break;
      const char first = s_[p_];
      if (is_alpha(first) || first == '-' || first == '#') break;
    }
  }

  Entry entry() {
    const char c = cur();
    if (c == '#') return comment();
    if (c == '-') return term();
    if (is_alpha(c)) return message();
    fail("E0002", "Expected an entry start");
  }

  Comment comment() {
    Comment comment;
    comment.level = -1;
    for (;;) {
      int level = 0;
      // At most three '#' set the level; the first line fixes it for all following lines.
      while (level < 3 && cur() == '#') {
        ++p_;
        ++level;
      }
      if (comment.level == -1) comment.level = level;
      if (!at_line_end()) {
        // "#x" is refused: text after the hashes needs a separating space.
        if (cur() != ' ') fail("E0003", "Expected token: \" \"");
        ++p_;
        while (!at_line_end()) comment.content += s_[p_++];
      }
      if (next_line_is_comment(comment.level)) {
        comment.content += '\n';
        ++p_;
        continue;
      }
      break;
    }
    return comment;
  }

  bool next_line_is_comment(int level) const {
    if (eof() || s_[p_] != '\n') return false;
    std::size_t q = p_ + 1;
    for (int i = 0; i < level; ++i, ++q) {
      if (at(q) != '#') return false;
    }
    // A next line with more or fewer hashes, or whose hashes are not followed by a space or line
    // end, ends this comment.
    return at(q) == ' ' || at(q) == '\n';
  }

  std::string identifier() {
    if (!is_alpha(cur())) fail("E0004", "Expected a character from range: \"a-zA-Z\"");
    const std::size_t start = p_;
    while (!eof() && is_id_char(s_[p_])) ++p_;
    return s_.substr(start, p_ - start);
  }

  Message message() {
    Message message;
    message.line = line_of(p_);
    message.id = identifier();
    skip_blank_inline();
    expect('=');
    message.value = maybe_pattern();
    auto failure = attributes(message.attributes);
    // With no value, a failed attribute leaves the message with nothing, so the attribute's error
    // becomes the message's.
    if (!message.value && message.attributes.empty()) {
      if (failure) {
        failed_attribute_.reset();  // the whole message is junk
        throw std::move(*failure);
      }
      fail("E0005", "Expected message \"" + message.id + "\" to have a value or attributes");
    }
    return message;
  }

  Term term() {
    Term term;
    term.line = line_of(p_);
    ++p_;  // "-"
    term.id = identifier();
    skip_blank_inline();
    expect('=');
    auto value = maybe_pattern();
    if (!value) fail("E0006", "Expected term \"-" + term.id + "\" to have a value");
    term.value = std::move(*value);
    // A failed attribute leaves the term standing; its error waits in failed_attribute_ for the
    // junk that follows.
    attributes(term.attributes);
    return term;
  }

  // Reads the attributes that follow, into `out`. A line starting with "."
  // that is not a whole attribute ends the list: the parser goes back to
  // the end of the last good one, so that the entry stands and only the
  // broken attribute becomes junk. Gives that attribute's failure.
  std::optional<Failure> attributes(std::vector<Attribute>& out) {
    for (;;) {
      if (eof() || s_[p_] != '\n') return std::nullopt;
      std::size_t q = p_;
      while (q < s_.size() && (s_[q] == ' ' || s_[q] == '\n')) ++q;
      if (at(q) != '.') return std::nullopt;
      const std::size_t before = p_;
      try {
        p_ = q + 1;
        Attribute attribute;
        attribute.id = identifier();
        skip_blank_inline();
        expect('=');
        auto value = maybe_pattern();
        if (!value) fail("E0012", "Expected value");
        attribute.value = std::move(*value);
        out.push_back(std::move(attribute));
      } catch (Failure& failure) {
        // Back to the line end after the last good part, so entry_or_junk's expect_line_end
        // succeeds.
        p_ = before;
        failed_attribute_.emplace(s_.rfind('\n', q) + 1, failure.error);
        return std::move(failure);
      }
    }
  }

  std::optional<Pattern> maybe_pattern() {
    skip_blank_inline();
    // Text on the same line makes an inline pattern; otherwise the value may start on a later,
    // indented line.
    if (!at_line_end()) return pattern(false);
    auto [q, count] = peek_blank_block(p_);
    if (is_value_continuation(q)) {
      p_ = q;
      return pattern(true);
    }
    return std::nullopt;
  }

  Pattern pattern(bool block) {
    std::vector<RawElement> raw;
    // Inline patterns start with the maximum so their first line never limits the dedent.
    std::size_t common_indent = std::numeric_limits<std::size_t>::max();
    if (block) {
      const std::size_t indent = skip_blank_inline();
      raw.push_back({RawElement::Kind::Indent, std::string(indent, ' '), nullptr});
      common_indent = indent;
    }
    while (!eof()) {
      const char c = s_[p_];
      if (c == '\n') {
        auto [q, count] = peek_blank_block(p_);
        if (!is_value_continuation(q)) break;
        p_ = q;
        const std::size_t indent = skip_blank_inline();
        common_indent = std::min(common_indent, indent);
        // count keeps blank lines inside the value as extra newlines.
        raw.push_back({RawElement::Kind::Indent, std::string(count, '\n') + std::string(indent, ' '), nullptr});
        continue;
      }
      if (c == '{') {
        raw.push_back({RawElement::Kind::Placeable, {}, std::make_unique<Expression>(placeable())});
        continue;
      }
      if (c == '}') fail("E0027", "Unbalanced closing brace in TextElement");
      const std::size_t start = p_;
      while (!eof() && s_[p_] != '{' && s_[p_] != '}' && s_[p_] != '\n') ++p_;
      raw.push_back({RawElement::Kind::Text, s_.substr(start, p_ - start), nullptr});
    }
    // Example: "a =\n    x\n      y" gives Indent "    " then "\n      " with common 4, which
    // dedent turns into "x\n  y".
    return dedent(std::move(raw), common_indent);
  }

  static Pattern dedent(std::vector<RawElement> raw, std::size_t common_indent) {
    Pattern pattern;
    auto& out = pattern.elements;
    for (auto& el : raw) {
      if (el.kind == RawElement::Kind::Placeable) {
        out.push_back(PatternElement{{}, std::move(el.expression)});
        continue;
      }
      std::string text = std::move(el.text);
      if (el.kind == RawElement::Kind::Indent) {
        // Indent text ends in at least common_indent spaces, since that is the minimum, so only
        // spaces are cut.
        text.resize(text.size() - std::min(common_indent, text.size()));
        if (text.empty()) continue;
      }
      // Adjacent text and indents merge into one text element.
      if (!out.empty() && !out.back().is_placeable()) out.back().text += text;
      else out.push_back(PatternElement{std::move(text), nullptr});
    }
    if (!out.empty() && !out.back().is_placeable()) {
      auto& text = out.back().text;
      // Blanks and line ends only: a lone CR is text, not a line end.
      while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
      if (text.empty()) out.pop_back();
    }
    return pattern;
  }

  // "{" ... "}": gives the expression inside.
  Expression placeable() {
    expect('{');
    skip_blank();
    Expression expression = this->expression();
    skip_blank();
    expect('}');
    return expression;
  }

  Expression expression() {
    const std::size_t start = p_;
    Expression selector = inline_expression();
    skip_blank();
    // "->" after an inline expression makes it the selector of a select expression.
    if (cur() == '-' && at(p_ + 1) == '>') {
      using K = Expression::Kind;
      if (selector.kind == K::Message) {
        if (selector.attribute) fail_at(start, "E0018", "Attributes of messages cannot be used as selectors");
        fail_at(start, "E0016", "Message references cannot be used as selectors");
      }
      // Term attributes are allowed only as selectors; as a plain placeable they are refused
      // below.
      if (selector.kind == K::Term && !selector.attribute) {
        fail_at(start, "E0017", "Terms cannot be used as selectors");
      }
      if (selector.kind == K::Placeable) fail_at(start, "E0029", "Expected simple expression as selector");
      p_ += 2;
      skip_blank_inline();
      expect_line_end();
      Expression select;
      select.kind = K::Select;
      select.inner = std::make_unique<Expression>(std::move(selector));
      select.variants = variant_list();
      return select;
    }
    if (selector.kind == Expression::Kind::Term && selector.attribute) {
      fail_at(start, "E0019", "Attributes of terms cannot be used as placeables");
    }
    return selector;
  }

  std::vector<Variant> variant_list() {
    std::vector<Variant> variants;
    bool has_default = false;
    skip_blank();
    // A "*" counts only when directly followed by "["; anything else ends the variant list.
    while (cur() == '[' || (cur() == '*' && at(p_ + 1) == '[')) {
      Variant v;
      if (cur() == '*') {
        if (has_default) fail("E0015", "Only one variant can be marked as default (*)");
        v.is_default = true;
        has_default = true;
        ++p_;
      }
      expect('[');
      skip_blank();
      // A key starting with a digit or "-" is a number; its text and fraction digits are kept with
      // the value.
      if (is_digit(cur()) || cur() == '-') {
        Literal n = number_literal();
        v.key.is_number = true;
        v.key.name = std::move(n.value);
        v.key.number = n.number;
        v.key.fraction_digits = n.fraction_digits;
      } else {
        v.key.name = identifier();
      }
      skip_blank();
      expect(']');
      auto value = maybe_pattern();
      if (!value) fail("E0012", "Expected value");
      v.value = std::move(*value);
      variants.push_back(std::move(v));
      skip_blank();
    }
    if (variants.empty()) fail("E0011", "Expected at least one variant after \"->\"");
    if (!has_default) fail("E0010", "Expected default variant");
    return variants;
  }

  Expression inline_expression() {
    using K = Expression::Kind;
    Expression e;
    const char c = cur();
    if (c == '{') {
      e.kind = K::Placeable;
      e.inner = std::make_unique<Expression>(placeable());
      return e;
    }
    // Checked before the term branch, so "-5" is a number and "-foo" a term reference.
    if (is_digit(c) || (c == '-' && is_digit(at(p_ + 1)))) {
      e.kind = K::Number;
      e.literal = number_literal();
      return e;
    }
    if (c == '"') {
      e.kind = K::String;
      e.literal = string_literal();
      return e;
    }
    if (c == '$') {
      ++p_;
      e.kind = K::Variable;
      e.id = identifier();
      return e;
    }
    if (c == '-') {
      ++p_;
      e.kind = K::Term;
      e.id = identifier();
      if (cur() == '.') {
        ++p_;
        e.attribute = identifier();
      }
      // Looks across blanks and line ends for "(" but moves p_ only when it is found, so otherwise
      // the blanks are left to the caller.
      std::size_t q = p_;
      while (q < s_.size() && (s_[q] == ' ' || s_[q] == '\n')) ++q;
      if (at(q) == '(') {
        p_ = q;
        e.arguments = call_arguments();
      }
      return e;
    }
    if (is_alpha(c)) {
      const std::size_t start = p_;
      e.id = identifier();
      std::size_t q = p_;
      while (q < s_.size() && (s_[q] == ' ' || s_[q] == '\n')) ++q;
      if (at(q) == '(') {
        // A lower-case identifier followed by "(" is an error, not a message reference.
        if (!is_callee_name(e.id)) fail_at(start, "E0008", "The callee has to be an upper-case identifier or a term");
        p_ = q;
        e.kind = K::Function;
        e.arguments = call_arguments();
        return e;
      }
      e.kind = K::Message;
      if (cur() == '.') {
        ++p_;
        e.attribute = identifier();
      }
      return e;
    }
    fail("E0028", "Expected an inline expression");
  }

  CallArguments call_arguments() {
    CallArguments args;
    std::set<std::string> names;
    expect('(');
    skip_blank();
    while (cur() != ')') {
      // At the end cur() is '\0', not ")", so this test is what stops the loop.
      if (eof()) fail("E0003", "Expected token: \")\"");
      const std::size_t start = p_;
      Expression e = inline_expression();
      skip_blank();
      // A name is first read as an inline expression and only then checked to be a bare
      // identifier.
      if (cur() == ':') {
        if (e.kind != Expression::Kind::Message || e.attribute) {
          fail_at(start, "E0009", "The argument name has to be a simple identifier");
        }
        ++p_;
        skip_blank();
        NamedArgument named;
        named.name = e.id;
        if (cur() == '"') named.value = string_literal();
        else if (is_digit(cur()) || cur() == '-') named.value = number_literal();
        else fail("E0014", "Expected literal");
        if (!names.insert(named.name).second) fail_at(start, "E0022", "Named arguments must be unique");
        args.named.push_back(std::move(named));
      } else {
        if (!args.named.empty()) fail_at(start, "E0021", "Positional arguments must not follow named arguments");
        args.positional.push_back(std::move(e));
      }
      skip_blank();
      if (cur() == ',') {
        ++p_;
        skip_blank();
        continue;
      }
      // A comma may be followed directly by ")", so "(a, )" parses.
      if (cur() != ')') fail("E0003", "Expected token: \")\"");
    }
    ++p_;
    return args;
  }

  Literal number_literal() {
    const std::size_t start = p_;
    if (cur() == '-') ++p_;
    auto digits = [&] {
      if (!is_digit(cur())) fail("E0004", "Expected a character from range: \"0-9\"");
      std::size_t n = 0;
      while (is_digit(cur())) {
        ++p_;
        ++n;
      }
      return n;
    };
    // A "-" with no digit after it fails here with E0004.
    digits();
    Literal literal;
    literal.is_number = true;
    if (cur() == '.') {
      ++p_;
      // Example: "-3.50" keeps the text "-3.50" and two fraction digits.
      literal.fraction_digits = static_cast<int>(digits());
    }
    literal.value = s_.substr(start, p_ - start);
    std::from_chars(literal.value.data(), literal.value.data() + literal.value.size(), literal.number);
    return literal;
  }

  Literal string_literal() {
    Literal literal;
    expect('"');
    for (;;) {
      if (at_line_end()) fail("E0020", "Unterminated string expression");
      const char c = s_[p_];
      if (c == '"') {
        ++p_;
        break;
      }
      if (c != '\\') {
        literal.value += c;
        ++p_;
        continue;
      }
      ++p_;
      const char d = cur();
      if (d == '\\' || d == '"') {
        literal.value += d;
        ++p_;
      } else if (d == 'u' || d == 'U') {
        const std::size_t len = d == 'u' ? 4 : 6;
        ++p_;
        std::uint32_t cp = 0;
        for (std::size_t i = 0; i < len; ++i) {
          const char h = at(p_ + i);
          if (!is_hex(h)) {
            // The error shows the characters read up to and including the bad one, minus a line
            // end.
            std::string seen = s_.substr(p_, std::min(i + 1, s_.size() - p_));
            if (!seen.empty() && seen.back() == '\n') seen.pop_back();
            fail("E0026", std::string("Invalid Unicode escape sequence: \\") + d + seen);
          }
          // (h | 0x20) lower-cases a hex letter: 'E' becomes 'e', giving 14.
          cp = cp * 16 + static_cast<std::uint32_t>(is_digit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
        }
        p_ += len;
        append_utf8(literal.value, cp);
      } else {
        // A backslash right before a line end is reported with no character after it.
        fail("E0025", std::string("Unknown escape sequence: \\") + (at_line_end() ? std::string() : std::string(1, d)));
      }
    }
    return literal;
  }
};

}  // namespace

Resource parse(std::string_view source) {
  std::string normalised;
  normalised.reserve(source.size());
  std::vector<std::size_t> dropped_crs;
  // Only a CR directly before LF is dropped; a lone CR stays as text.
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') {
      // Records the LF's offset in the normalised text, which is where the CR would have stood.
      dropped_crs.push_back(normalised.size());
      continue;
    }
    normalised += source[i];
  }
  return Parser(std::move(normalised), source, std::move(dropped_crs)).run();
}

}  // namespace fluent
