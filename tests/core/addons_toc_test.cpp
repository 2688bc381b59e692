/*
 * Tests the toc reader: parse_toc turns the bytes of a toc file into a Toc record, clean_toc_text
 * strips display escapes, and split_toc_list splits list values. The cases cover "## Key: value"
 * line syntax, numbers, text encodings, line ends, the dependency key aliases and which link keys
 * and URLs are kept. A later line with the same key overrides an earlier one, except that empty
 * values leave it alone and list keys add to it.
 */
#include <gtest/gtest.h>

#include "core/addons/toc.h"

namespace tarnwick::core {
namespace {

TEST(TocReader, EmptyAndKeylessFilesGiveAnEmptyRecord) {
  EXPECT_EQ(parse_toc(""), Toc{});
  // Lines not starting with "##", "#" comments included, set nothing.
  EXPECT_EQ(parse_toc("Foo.lua\r\nBar.xml\r\n# comment\n"), Toc{});
}

TEST(TocReader, InterfaceValues) {
  struct Case {
    std::string_view line;
    std::optional<std::uint32_t> want;
  };
  // Interface values take an optional plus sign, surrounding blanks and leading zeros, and must
  // fit 32 bits; dots, signs other than plus, stray letters and overflow give no value.
  const Case cases[] = {
      {"## Interface: 30300", 30300},     {"## Interface: +30300", 30300},
      {"## Interface: 30300 ", 30300},    {"## Interface:\t30300\t", 30300},
      {"## Interface: 3.3.5", {}},        {"## Interface: -1", {}},
      {"## Interface: 4294967296", {}},   {"## Interface: 4294967295", 4294967295u},
      {"## Interface: +", {}},            {"## Interface: 30300a", {}},
      {"## Interface: 00030300", 30300},  {"## Interface: 99999999999999999999", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_toc(c.line).interface, c.want) << c.line;
  // A later invalid line clears an earlier number; an empty value changes nothing.
  EXPECT_EQ(parse_toc("## Interface: 30300\n## Interface: x\n").interface, std::nullopt);
  EXPECT_EQ(parse_toc("## Interface: 30300\n## Interface:\n").interface, 30300u);
}

TEST(TocReader, EncodingsAndLineEnds) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string title;
  };
  // Text is kept as UTF-8 when the whole file is valid UTF-8, else every byte is read as Latin-1,
  // a BOM is dropped either way, and a line may end in LF, CRLF or CR.
  const Case cases[] = {
      {"utf8", "## Title: Caf\xC3\xA9\n", "Caf\xC3\xA9"},
      {"utf8 with BOM", "\xEF\xBB\xBF## Title: Caf\xC3\xA9\n", "Caf\xC3\xA9"},
      {"latin1", "## Title: Caf\xE9\n", "Caf\xC3\xA9"},
      {"latin1 with BOM", "\xEF\xBB\xBF## Title: Caf\xE9\r\n", "Caf\xC3\xA9"},
      // One broken sequence anywhere switches the whole file to Latin-1.
      {"mixed", "## Title: Caf\xC3\xA9\n## Notes: \xFF\n", "Caf\xC3\x83\xC2\xA9"},
      {"crlf", "## Interface: 1\r\n## Title: A\r\n", "A"},
      {"cr only", "## Interface: 1\r## Title: A\r", "A"},
      {"no final line end", "## Interface: 1\n## Title: A", "A"},
      {"utf16 bom is not recognised", "\xFF\xFE## Title: A\n", ""},
  };
  for (const auto& c : cases) {
    const Toc toc = parse_toc(c.bytes);
    if (c.title.empty()) EXPECT_FALSE(toc.title) << c.name;
    else EXPECT_EQ(toc.title, c.title) << c.name;
  }
}

TEST(TocReader, KeysAndLines) {
  // The key needs no space after "##", ignores case and is trimmed; the line must start with "##"
  // in its first column and must hold a colon.
  EXPECT_EQ(parse_toc("##Title:X").title, "X");
  EXPECT_EQ(parse_toc("##  TITLE :  X  ").title, "X");
  EXPECT_FALSE(parse_toc(" ## Title: X").title);
  EXPECT_FALSE(parse_toc("\t## Title: X").title);
  EXPECT_FALSE(parse_toc("## Title X").title);
  EXPECT_FALSE(parse_toc("# Title: X").title);
  // A value may hold further colons.
  EXPECT_EQ(parse_toc("## Notes: a: b").notes, "a: b");
  // An empty value leaves an earlier one; a value of escapes only sets an empty text.
  EXPECT_EQ(parse_toc("## Title: A\n## Title:\n## Title:   \n").title, "A");
  // Escapes alone clean to an empty text, which does replace the earlier title.
  EXPECT_EQ(parse_toc("## Title: A\n## Title: |cffff0000|r\n").title, "");
  EXPECT_EQ(parse_toc("## Title: A\n## Title: B\n").title, "B");
  // Unicode white space trims too (NO-BREAK SPACE, IDEOGRAPHIC SPACE).
  EXPECT_EQ(parse_toc("## Author:\xC2\xA0Me\xE3\x80\x80").author, "Me");

  const Toc toc = parse_toc(
      "## Version: 1.2|r\n## LoadOnDemand: 1\n## SavedVariables: DB1, DB2\n"
      "## SavedVariablesPerCharacter: CharDB\n## OptionalDeps: Ace3,LibStub\n");
  // Escapes are cleaned from the version too, so "1.2|r" becomes "1.2".
  EXPECT_EQ(toc.version, "1.2");
  EXPECT_TRUE(toc.load_on_demand);
  EXPECT_EQ(toc.saved_variables, (std::vector<std::string>{"DB1", "DB2"}));
  EXPECT_EQ(toc.saved_variables_per_character, (std::vector<std::string>{"CharDB"}));
  EXPECT_EQ(toc.optional_deps, (std::vector<std::string>{"Ace3", "LibStub"}));
  // LoadOnDemand is true only for "1", and a later "0" turns it off again.
  EXPECT_FALSE(parse_toc("## LoadOnDemand: true").load_on_demand);
  EXPECT_FALSE(parse_toc("## LoadOnDemand: 1\n## LoadOnDemand: 0").load_on_demand);
}

TEST(TocReader, DependencyKeysAccumulate) {
  const Toc toc = parse_toc(
      "## Dependencies: A, B\n## RequiredDeps: C\n## Deps: D\n## Dep: E\n## Dependency: F\n"
      "## Depends: G  H,,I\n## OptionalDeps: J\n");
  // Every dependency alias adds to one list in file order; spaces and commas both split, and empty
  // items are dropped.
  EXPECT_EQ(toc.dependencies, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
  EXPECT_EQ(toc.optional_deps, (std::vector<std::string>{"J"}));
  std::vector<std::string> list{"X"};
  split_toc_list(" Ace3 , LibStub\tLib ", list);
  // Items are appended after what the list already holds; a tab neither splits nor gets trimmed
  // here.
  EXPECT_EQ(list, (std::vector<std::string>{"X", "Ace3", "LibStub\tLib"}));
}

TEST(TocReader, CleanText) {
  struct Case {
    std::string_view in, out;
  };
  // "||" becomes "|", "|n" a space, "|r" and colour codes vanish, and "|H...|h" link data and
  // "|T...|t" textures are dropped along with their contents; an unknown letter or a lone trailing
  // "|" stays, and the result is trimmed.
  const Case cases[] = {
      {"|cff33ff99Fancy|r Bags", "Fancy Bags"},
      {"|CFF33FF99Fancy|R Bags", "Fancy Bags"},
      {"|Hitem:1|h[Sword]|h", "[Sword]"},
      {"a||b", "a|b"},
      {"a|nb", "a b"},
      {"|cffxyz", "xyz"},           // the colour code ends at the first non-hex character
      {"|c123456789", "9"},         // at most eight digits
      {"|cff|cff00ff00A", "A"},     // a '|' after the digits starts a new escape
      {"A|TInterface\\Icon:16|tB", "AB"},
      {"A|Tunterminated", "A"},
      {"A|Hunterminated", "A"},
      {"A|Hlink|xB", "AxB"},        // another escape letter ends the hidden part
      {"A|Hlink|", "A"},
      {"end|", "end|"},
      {"a|zb", "a|zb"},
      {"  |r  padded |n ", "padded"},
      {"|hShown", "Shown"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_toc_text(c.in), c.out) << c.in;
}

TEST(TocReader, Links) {
  struct Case {
    std::string_view toc;
    std::vector<std::string> links;
  };
  const Case cases[] = {
      {"## X-Website: see https://example.com/a and www.other.org",
       {"https://example.com/a"}},
      {"## X-Website: plain https://example.com www.other.org", {"https://example.com"}},
      {"## URL: www.Example.com/x", {"http://www.Example.com/x"}},
      {"## URL: WWW.example.com", {"http://WWW.example.com"}},
      {"## URL: HTTPS://Example.com/Path", {"https://Example.com/Path"}},
      {"## URL: (<https://example.com/x>).", {"https://example.com/x"}},
      {"## URL: ftp://example.com", {}},
      {"## URL: https://localhost/x", {}},
      {"## URL: https://exa_mple.com", {}},
      {"## URL: https://example..com", {}},
      {"## URL: https://example.com:8080/x", {"https://example.com:8080/x"}},
      {"## URL: https://example.com/caf\xC3\xA9", {}},
      {"## URL: |cff00ff00https://example.com|r", {"https://example.com"}},
      {"## URL: https://example.com\n## X-Website: https://example.com\n## X-GitHub: https://github.com/a/b",
       {"https://example.com", "https://github.com/a/b"}},
      {"## X-Repository: https://a.b\n## X-Url: https://c.d\n## Website: http://e.f\n"
       "## X-GitHub-Project-Homepage: https://g.h",
       {"https://a.b", "https://c.d", "http://e.f", "https://g.h"}},
      {"## X-Homepage: https://example.com", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_toc(c.toc).links, c.links) << c.toc;
}

}  // namespace
}  // namespace tarnwick::core
