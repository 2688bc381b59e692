// The byte-offset wrappers over the Unicode algorithms against the
// conformance files of the Unicode Character Database (unicode-data).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quillery/bidi_para.h"
#include "quillery/breaks.h"
#include "quillery/text_position.h"

using quillery::append_utf8;

namespace {

const std::filesystem::path ucd = "/usr/share/unicode";

// One line of a break test: the text and the byte offsets after 0 where the
// file marks a boundary.
struct BreakCase {
  int line = 0;
  std::string text;
  std::vector<std::size_t> breaks;
  std::string source;
};

std::vector<BreakCase> read_break_tests(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<BreakCase> cases;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    const auto hash = line.find('#');
    const std::string body = line.substr(0, hash);
    if (body.find_first_not_of(" \t") == std::string::npos) continue;
    BreakCase c;
    c.line = n;
    c.source = body;
    std::istringstream words(body);
    std::string w;
    while (words >> w) {
      if (w == "\xC3\xB7") {  // ÷
        if (!c.text.empty()) c.breaks.push_back(c.text.size());
      } else if (w == "\xC3\x97") {  // ×
      } else {
        append_utf8(c.text, static_cast<char32_t>(std::stoul(w, nullptr, 16)));
      }
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

std::vector<std::size_t> boundaries(quillery::BreakIter& it, const std::string& text) {
  it.reset(text);
  std::vector<std::size_t> out;
  for (auto b = it.next(); b != quillery::BreakIter::npos; b = it.next()) out.push_back(b);
  return out;
}

// Runs a break test file and returns the line numbers that disagree.
std::set<int> failing_lines(quillery::BreakKind kind, const std::filesystem::path& file, int& total) {
  const auto cases = read_break_tests(file);
  total = static_cast<int>(cases.size());
  quillery::BreakIter it(kind);
  std::set<int> failed;
  for (const auto& c : cases) {
    if (boundaries(it, c.text) != c.breaks) failed.insert(c.line);
  }
  return failed;
}

TEST(UnicodeConformance, GraphemeClusters) {
  int total = 0;
  const auto failed = failing_lines(quillery::BreakKind::Grapheme, ucd / "auxiliary/GraphemeBreakTest.txt", total);
  EXPECT_GT(total, 500);
  EXPECT_TRUE(failed.empty()) << failed.size() << " failures, first at line " << *failed.begin();
}

std::string join(const std::set<int>& lines) {
  std::string out;
  for (int l : lines) out += " " + std::to_string(l);
  return out;
}

// Known deviations of ICU's root word rules from the default UAX #29 rules:
// following CLDR, the root locale does not count U+003A COLON as MidLetter
// (only Swedish and Finnish tailor it back in), so "a:b" is three words,
// not one.
const std::set<int> word_known = {1253, 1254, 1267, 1268, 1283, 1284, 1285, 1286,
                                  1287, 1288, 1289, 1290, 1291, 1292, 1712};

TEST(UnicodeConformance, WordBoundaries) {
  int total = 0;
  const auto failed = failing_lines(quillery::BreakKind::Word, ucd / "auxiliary/WordBreakTest.txt", total);
  EXPECT_GT(total, 1000);
  EXPECT_EQ(failed, word_known) << "failing lines:" << join(failed);
}

// Known deviations of ICU's line rules from the file, which follows the
// default UAX #14 rules with the number tailoring of its example 7:
// - a hyphen-minus at the start of the text before a letter (AL, AI, SA or
//   an unassigned code point) does not offer a break (ICU already keeps a
//   word-initial hyphen with the word that follows, as later versions of
//   UAX #14 do with rule LB20a);
// - a comma or full stop before a digit (IS NU) is kept together, so ".5"
//   and ",0" never break, where the example tailoring only joins them after
//   a digit.
const std::set<int> line_known = {2265, 2267, 2421, 2423, 2425, 2427, 2429, 2431, 2873, 2875, 7477,
                                  7576, 7577, 7578, 7579, 7580, 7581, 7583, 7584, 7585, 7586, 7587};

TEST(UnicodeConformance, LineBreaks) {
  int total = 0;
  const auto failed = failing_lines(quillery::BreakKind::Line, ucd / "auxiliary/LineBreakTest.txt", total);
  EXPECT_GT(total, 7000);
  EXPECT_EQ(failed, line_known) << "failing lines:" << join(failed);
}

TEST(UnicodeConformance, LineBreaksMarkMandatoryBreaks) {
  quillery::BreakIter it(quillery::BreakKind::Line);
  const std::string text = "ab cd\nef";
  it.reset(text);
  std::vector<std::pair<std::size_t, bool>> got;
  for (auto b = it.next(); b != quillery::BreakIter::npos; b = it.next()) got.emplace_back(b, it.mandatory());
  const std::vector<std::pair<std::size_t, bool>> want = {{3, false}, {6, true}, {8, true}};
  EXPECT_EQ(got, want);
}

// Known deviations of ICU's bidirectional algorithm from the file:
// - 59-62: an isolate initiator and its PDI standing between explicit
//   embeddings get the level of the neighbouring embedding instead of the
//   level outside the isolate (display order is the same);
// - 65-80: brackets whose class an override (LRO, RLO) changed are still
//   paired with brackets outside the override (rule BD16 leaves them out);
// - 83-88, 102, 108, 113: a combining mark after a paired bracket does not
//   take the direction rule N0 gave the bracket (the amendment of N0 for
//   marks that follow a bracket), and resolves as a neutral instead;
// - 120: more than 63 nested opening brackets: ICU's bracket stack is
//   larger than rule BD16's 63 entries, so pairing goes on past it;
// - 164: ICU reports the paragraph level for every character of a text
//   that stays left-to-right throughout, so an LRE embedding reads 0 instead
//   of 2 (even levels reorder the same way).
const std::set<int> bidi_known = {59, 60, 61, 62, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76,
                                  77, 78, 79, 80, 83, 84, 85, 86, 87, 88, 102, 108, 113, 120, 164};

TEST(UnicodeConformance, BidiCharacterLevels) {
  std::ifstream in(ucd / "BidiCharacterTest.txt");
  ASSERT_TRUE(in) << "BidiCharacterTest.txt missing";
  quillery::BidiAnalyzer analyzer;
  std::vector<quillery::BidiParagraph> paragraphs;
  std::vector<std::uint8_t> levels;
  std::string line;
  int n = 0, total = 0;
  std::set<int> failed;
  while (std::getline(in, line)) {
    ++n;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream fs(line);
    for (std::string f; std::getline(fs, f, ';');) fields.push_back(f);
    if (fields.size() < 4) continue;
    ++total;
    std::string text;
    std::vector<std::size_t> starts;
    std::istringstream cps(fields[0]);
    for (std::string w; cps >> w;) {
      starts.push_back(text.size());
      append_utf8(text, static_cast<char32_t>(std::stoul(w, nullptr, 16)));
    }
    const int dir = std::stoi(fields[1]);
    const int para_level = std::stoi(fields[2]);
    std::optional<std::uint8_t> base;
    if (dir == 0) base = 0;
    if (dir == 1) base = 1;
    analyzer.analyse(text, base, paragraphs, levels);
    bool ok = !paragraphs.empty() && paragraphs.front().level == para_level;
    if (ok) quillery::apply_rule_l1(text, paragraphs.front().level, levels);
    std::istringstream ls(fields[3]);
    std::size_t k = 0;
    for (std::string w; ok && ls >> w; ++k) {
      if (w == "x") continue;  // removed by rule X9: any level will do
      ok = k < starts.size() && levels[starts[k]] == std::stoi(w);
    }
    if (!ok) failed.insert(n);
  }
  EXPECT_GT(total, 90000);
  EXPECT_EQ(failed, bidi_known) << "failing lines:" << join(failed);
}

}  // namespace
