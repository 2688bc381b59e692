/*
 * Tests the Fluent parser by parsing FTL source and checking either the text that one message
 * formats to or the entries, junk and annotations of the parsed resource. Formatting goes through
 * a local helper that builds an English bundle with isolation marks turned off, so expected
 * strings hold only the message text. The cases cover how patterns handle indentation and blank
 * lines, CRLF and lone CR handling, comments attached to entries or standing alone, the error code
 * each broken entry gets, and how far junk runs. They also check that junk content and error
 * offsets keep the source's own bytes. Table-driven tests loop over their cases and tag each
 * failure with the case name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fluent/bundle.h"
#include "fluent/parser.h"

namespace {

// Parses a resource into an English bundle without isolation marks and
// formats one message.
std::string format(const std::string& ftl, const std::string& id, const fluent::Args* args = nullptr) {
  // The resource is shared because add_resource takes a shared pointer. Any junk means the case's
  // own source is broken, so the source is printed with the failure.
  auto resource = std::make_shared<fluent::Resource>(fluent::parse(ftl));
  EXPECT_TRUE(resource->junk().empty()) << ftl;
  // The dereference assumes "en" parses to a language identifier.
  fluent::Bundle bundle({*fluent::parse_language_identifier("en")});
  // Without this, placeables would be wrapped in isolation marks, and every expected string
  // holding a placeable would need them too.
  bundle.set_use_isolating(false);
  EXPECT_TRUE(bundle.add_resource(resource).empty());
  const auto* m = bundle.get_message(id);
  // A missing message, or one with attributes but no value, returns a sentinel string, so the
  // comparison fails visibly and never dereferences an empty value.
  if (!m || !m->value) return "<no message>";
  std::vector<fluent::ResolverError> errors;
  // Resolver errors are collected rather than thrown, and any error fails the case even when the
  // text happens to match.
  auto out = bundle.format_pattern(*m->value, args, errors);
  EXPECT_TRUE(errors.empty()) << ftl;
  return out;
}

// One case for the pattern tests. ftl must define "key", and expected is the text that key formats
// to.
struct PatternCase {
  const char* name;
  const char* ftl;
  const char* expected;
};

TEST(FluentParser, PatternsFollowTheIndentationRules) {
  // In "first inline line not measured" the common indent comes from the block lines only. They
  // have indents of 8 and 4, so the minimum is 4, "second" keeps 4 spaces and "third" keeps none.
  // Number literals keep the fraction digits as written (1.50), but leading zeros go (007 gives
  // 7).
  const PatternCase cases[] = {
      {"inline", "key = Value", "Value"},
      {"trailing blanks dropped", "key = Value   \n", "Value"},
      {"block", "key =\n    Multi\n    line", "Multi\nline"},
      {"common indent removed", "key =\n    a\n      b\n    c", "a\n  b\nc"},
      {"first inline line not measured", "key = first\n        second\n    third", "first\n    second\nthird"},
      {"blank lines kept inside", "key =\n    a\n\n    b", "a\n\nb"},
      {"blank lines dropped at the end", "key =\n    a\n\n\n\nnext = x", "a"},
      {"blank lines before block dropped", "key =\n\n\n    a", "a"},
      {"lines with only blanks count as blank", "key =\n    a\n  \n    b", "a\n\nb"},
      {"tabs are text", "key = \ta\t", "\ta\t"},
      {"special characters inside a line", "key = a [b] *c .d", "a [b] *c .d"},
      {"string literal", "key = { \"{\" } and { \"}\" }", "{ and }"},
      {"escapes", "key = { \"\\u00E9\\U01F600\\\\\\\"\" }", "\u00E9\U0001F600\\\""},
      {"number literals keep their digits", "key = { 1.50 } { -3 } { 007 }", "1.50 -3 7"},
      {"nested placeable", "key = { { \"x\" } }", "x"},
      {"block placeable", "key =\n    { \"a\" }\n    b", "a\nb"},
      {"placeable at the start of a line", "key = a\n{ \"b\" }", "a\nb"},
      {"message reference", "other = Other\nkey = [{ other }]", "[Other]"},
      {"attribute reference", "other =\n    .title = Title\nkey = { other.title }", "Title"},
      {"term", "-brand = Acme\nkey = { -brand } here", "Acme here"},
      {"term with arguments",
       "-brand = { $case ->\n    [gen] Acme's\n   *[nom] Acme\n}\nkey = { -brand(case: \"gen\") }", "Acme's"},
      {"multiline variant",
       "key = { \"a\" ->\n    [a]\n        one\n        two\n   *[b] x\n}", "one\ntwo"},
      {"comments everywhere",
       "### Resource\n\n## Group\n\n# About key\nkey = Value\n# trailing\n", "Value"},
  };
  // Each case formats "key" in a fresh bundle, so cases cannot see each other's messages.
  for (const auto& c : cases) {
    EXPECT_EQ(format(c.ftl, "key"), c.expected) << c.name;
  }
}

// The same resource is written with LF and with CRLF endings, and the CRLF copy must give the
// texts the LF copy gives.
TEST(FluentParser, CrlfGivesTheSameTextsAsLf) {
  const std::string lf =
      "# c\nkey =\n    one\n\n    two\n  .attr = A\nsel = { $n ->\n    [one] One\n   *[other] Many\n}\n";
  // The loop puts a CR in front of every LF, so each line ending becomes CRLF and no other byte
  // changes.
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // The blank line inside the block stays as an empty line, and the output joins lines with LF,
  // not CRLF.
  EXPECT_EQ(format(crlf, "key"), "one\n\ntwo");
  fluent::Args args;
  args.set("n", 1.0);
  // The selector still parses across CRLF lines, and 1 picks the English "one" variant.
  EXPECT_EQ(format(crlf, "sel", &args), "One");
  // A lone CR is text.
  EXPECT_EQ(format("key = a\rb", "key"), "a\rb");
}

// Checks how comments of each level are split from entries and attached to them.
TEST(FluentParser, EntriesAndComments) {
  auto r = fluent::parse(
      "### Resource comment\n"
      "\n"
      "## Group\n"
      "\n"
      "# About hello\n"
      "# on two lines\n"
      "hello = Hi\n"
      "    .title = T\n"
      "\n"
      "# Standalone\n"
      "\n"
      "-term = Term\n"
      "only-attrs =\n"
      "    .a = A\n");
  // There are six entries: the resource comment, the group comment, hello, the standalone comment,
  // the term and only-attrs. "# About hello" sits directly above hello and joins it instead of
  // becoming an entry. "# Standalone" is followed by a blank line and stays an entry of its own.
  ASSERT_EQ(r.body.size(), 6u);
  // The level is the number of leading # signs.
  EXPECT_EQ(std::get<fluent::Comment>(r.body[0]).level, 3);
  EXPECT_EQ(std::get<fluent::Comment>(r.body[1]).level, 2);
  EXPECT_EQ(std::get<fluent::Comment>(r.body[1]).content, "Group");
  const auto& hello = std::get<fluent::Message>(r.body[2]);
  EXPECT_EQ(hello.id, "hello");
  // The lines of an attached comment are joined with LF, with their # markers and the following
  // space removed.
  EXPECT_EQ(hello.comment, "About hello\non two lines");
  // The line is 1-based and is the line of the identifier, not of the comment above it.
  EXPECT_EQ(hello.line, 7u);
  ASSERT_EQ(hello.attributes.size(), 1u);
  EXPECT_EQ(hello.attributes[0].id, "title");
  EXPECT_EQ(std::get<fluent::Comment>(r.body[3]).content, "Standalone");
  // The term's id is stored without its leading "-".
  EXPECT_EQ(std::get<fluent::Term>(r.body[4]).id, "term");
  const auto& attrs = std::get<fluent::Message>(r.body[5]);
  // A message may have attributes and no value, and its value is then empty.
  EXPECT_FALSE(attrs.value.has_value());
  EXPECT_EQ(attrs.attributes.size(), 1u);
}

// One broken entry for the junk test. code is the annotation code the parser must report for it.
struct JunkCase {
  const char* name;
  const char* broken;  // placed on line 3 of a small resource
  const char* code;
};

// Each broken snippet sits between valid entries, so the test checks both the error and that
// parsing recovers on both sides.
TEST(FluentParser, BrokenEntriesBecomeJunkWithTheirLine) {
  const JunkCase cases[] = {
      {"no default variant", "two = { $x ->\n    [a] A\n}", "E0010"},
      {"two defaults", "two = { $x ->\n   *[a] A\n   *[b] B\n}", "E0015"},
      {"no variants", "two = { $x ->\n}", "E0011"},
      {"unbalanced brace", "two = a } b", "E0027"},
      {"unclosed placeable", "two = { $x", "E0003"},
      {"no value", "two =", "E0005"},
      {"term without value", "-two =", "E0006"},
      {"missing equals", "two", "E0003"},
      {"comment without blank", "#two", "E0003"},
      {"not an entry start", "!two = x", "E0002"},
      {"message as selector", "two = { one ->\n   *[a] A\n}", "E0016"},
      {"term as selector", "two = { -t ->\n   *[a] A\n}", "E0017"},
      {"term attribute as placeable", "two = { -t.attr }", "E0019"},
      {"unknown escape", "two = { \"\\q\" }", "E0025"},
      {"bad unicode escape", "two = { \"\\u12\" }", "E0026"},
      {"unterminated string", "two = { \"abc }", "E0020"},
      {"lower-case function", "two = { number(1) }", "E0008"},
      {"positional after named", "two = { NUMBER(minimumFractionDigits: 1, 2) }", "E0021"},
      {"duplicate named argument", "two = { NUMBER(1, a: 1, a: 2) }", "E0022"},
      {"named argument not literal", "two = { NUMBER(1, a: $x) }", "E0014"},
      {"empty placeable", "two = { }", "E0028"},
      {"only a broken attribute", "two =\n    .attr =", "E0012"},
  };
  for (const auto& c : cases) {
    const std::string ftl = std::string("# head\none = One\n") + c.broken + "\nthree = Three\n";
    auto r = fluent::parse(ftl);
    auto junk = r.junk();
    // The broken text must become exactly one junk entry and must not leak into the entries around
    // it.
    ASSERT_EQ(junk.size(), 1u) << c.name;
    EXPECT_EQ(junk[0]->line, 3u) << c.name;
    ASSERT_EQ(junk[0]->annotations.size(), 1u) << c.name;
    // On a failure the parser's own message is printed next to the code.
    EXPECT_EQ(junk[0]->annotations[0].code, c.code) << c.name << ": " << junk[0]->annotations[0].message;
    // The junk holds the broken lines and their final newline, and it stops before "three =
    // Three".
    EXPECT_EQ(junk[0]->content, std::string(c.broken) + "\n") << c.name;
    // The entries around the broken one survive.
    int messages = 0;
    // holds_alternative gives a bool that adds as 0 or 1, so this counts the Message entries. Both
    // "one" and "three" must remain.
    for (const auto& e : r.body) messages += std::holds_alternative<fluent::Message>(e);
    EXPECT_EQ(messages, 2) << c.name;
  }
}

// Indented lines and blank lines after the broken start stay in the junk. Only "next = 2", which
// starts at column 0 with an identifier, ends it.
TEST(FluentParser, JunkRunsUntilALineThatStartsAnEntry) {
  auto r = fluent::parse("good = 1\nbad = { $x\n  still bad\n\n  more\nnext = 2\n");
  auto junk = r.junk();
  ASSERT_EQ(junk.size(), 1u);
  EXPECT_EQ(junk[0]->line, 2u);
  EXPECT_EQ(junk[0]->content, "bad = { $x\n  still bad\n\n  more\n");
  EXPECT_EQ(junk[0]->annotations[0].line, 3u);
  EXPECT_EQ(std::get<fluent::Message>(r.body.back()).id, "next");
}

// One broken attribute line for the attribute test. The same cases run after a message and after a
// term.
struct AttributeJunkCase {
  const char* name;
  const char* broken;  // placed on line 4, after "two = Two" and its ".good" attribute
  const char* code;
};

// Attributes are optional after a value: a line starting with "." that is no
// attribute leaves the entry and its attributes so far, and only that line
// becomes junk.
TEST(FluentParser, ABrokenAttributeAfterAValueIsJunkAlone) {
  // An attribute with no value, no equals sign or no identifier, or with a broken placeable or
  // selector, each becomes junk on its own line.
  const AttributeJunkCase cases[] = {
      {"no value", "    .attr =", "E0012"},
      {"no equals sign", "    .attr", "E0003"},
      {"no identifier", "    .", "E0004"},
      {"broken placeable", "    .attr = { $x", "E0003"},
      {"no default variant", "    .attr = { $x ->\n        [a] A\n    }", "E0010"},
  };
  // The leading "-" makes the second entry a term, which the parser stores as a Term rather than a
  // Message.
  for (const char* entry : {"two = Two", "-two = Two"}) {
    for (const auto& c : cases) {
      const std::string ftl =
          std::string("one = One\n") + entry + "\n    .good = Good\n" + c.broken + "\nthree = Three\n";
      auto r = fluent::parse(ftl);
      const std::string name = std::string(entry) + ", " + c.name;
      // There are four entries: "one", "two" with only its good attribute, the junk, and "three".
      ASSERT_EQ(r.body.size(), 4u) << name;
      // The entry's kind follows its first character, and std::get would throw if the parser had
      // stored the other kind.
      const auto& attributes = entry[0] == '-' ? std::get<fluent::Term>(r.body[1]).attributes
                                               : std::get<fluent::Message>(r.body[1]).attributes;
      ASSERT_EQ(attributes.size(), 1u) << name;
      EXPECT_EQ(attributes[0].id, "good") << name;
      const auto& junk = std::get<fluent::Junk>(r.body[2]);
      // Only the broken line and its newline become junk, and the good attribute above it stays
      // with the entry.
      EXPECT_EQ(junk.content, std::string(c.broken) + "\n") << name;
      EXPECT_EQ(junk.line, 4u) << name;
      ASSERT_EQ(junk.annotations.size(), 1u) << name;
      EXPECT_EQ(junk.annotations[0].code, c.code) << name << ": " << junk.annotations[0].message;
      EXPECT_EQ(std::get<fluent::Message>(r.body[3]).id, "three") << name;
    }
  }
  // The message still formats, after blank lines too.
  auto resource = std::make_shared<fluent::Resource>(fluent::parse("two = Two\n\n    .bad\n"));
  ASSERT_EQ(resource->junk().size(), 1u);
  EXPECT_EQ(resource->junk()[0]->content, "    .bad\n");
  fluent::Bundle bundle({*fluent::parse_language_identifier("en")});
  // add_resource reports no error here even though the resource has junk.
  EXPECT_TRUE(bundle.add_resource(resource).empty());
  const auto* m = bundle.get_message("two");
  ASSERT_TRUE(m && m->value);
  std::vector<fluent::ResolverError> errors;
  // Isolation is left at its default here, but "Two" has no placeable, so no marks can appear.
  EXPECT_EQ(bundle.format_pattern(*m->value, nullptr, errors), "Two");
}

// A CR counts as part of a line ending only when an LF follows it. Otherwise it is kept as text.
TEST(FluentParser, ALoneCarriageReturnIsText) {
  // In "before a CRLF" only the second CR belongs to the line ending, so one CR stays. In "before
  // blanks" the trailing spaces are dropped but the CR is not, so a CR does not count as a blank.
  // In "inside a block" the first line ends in CRLF and the second keeps one CR.
  const PatternCase cases[] = {
      {"at the end of the file", "key = Value\r", "Value\r"},
      {"before a CRLF", "key = Value\r\r\nnext = x\r\n", "Value\r"},
      {"before an LF", "key = Value\r\nnext = x", "Value"},
      {"before blanks", "key = Value\r   \n", "Value\r"},
      {"inside a block", "key =\n    a\r\n    b\r\r\n", "a\nb\r"},
      {"in a string literal", "key = { \"a\rb\" }", "a\rb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format(c.ftl, "key"), c.expected) << c.name;
  }
}

// Junk must keep the source's line endings as they are, without turning them into LF.
TEST(FluentParser, JunkKeepsItsSourceBytes) {
  // "more\rtext" is one line because a lone CR ends no line. ".x" at column 0 starts no entry, so
  // it becomes a second junk entry.
  const std::string ftl = "one = 1\r\nbad = { $x\r\n  still bad\r\n\r\n  more\rtext\r\nnext = 2\r\n.x\r\n";
  auto r = fluent::parse(ftl);
  auto junk = r.junk();
  // There are two junk entries: the broken "bad" message and the ".x" line.
  ASSERT_EQ(junk.size(), 2u);
  EXPECT_EQ(junk[0]->content, "bad = { $x\r\n  still bad\r\n\r\n  more\rtext\r\n");
  EXPECT_EQ(junk[0]->line, 2u);
  // Error offsets count the source's own bytes: the closing brace was
  // expected where "still" starts.
  EXPECT_EQ(junk[0]->annotations[0].offset, ftl.find("still"));
  EXPECT_EQ(junk[1]->content, ".x\r\n");
  // The body holds "one", the first junk, "next" and the ".x" junk, so "next" is entry 2.
  EXPECT_EQ(std::get<fluent::Message>(r.body[2]).id, "next");
}

}  // namespace
