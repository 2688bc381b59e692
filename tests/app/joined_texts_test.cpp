// The small shared texts of the patch report and the Mods page: names joined
// as one phrase, the plural word of a file kind, the name a set-aside archive
// loads under, and whether a release brings archives.
#include <gtest/gtest.h>

#include "core/mods/release_facts.h"
#include "src/i18n.h"
#include "src/mods/names.h"
#include "src/patches/texts.h"

using namespace tarnwick;

namespace {

// Parses a language tag and dereferences the result without a check, so callers pass only tags
// that parse, such as "en", "es" and "ca".
fluent::LanguageIdentifier lang(const char* tag) { return *fluent::parse_language_identifier(tag); }

// Every test in this fixture starts in English and goes back to English when it ends, so a test
// that switches language, as the kind-word test does with Spanish and Catalan, leaves no other
// language for the next test.
struct InEnglish : ::testing::Test {
  void SetUp() override { apply_language(lang("en")); }
  void TearDown() override { apply_language(lang("en")); }
};

}  // namespace

TEST_F(InEnglish, NamesJoinAsOnePhrase) {
  using V = std::vector<std::string>;
  // Each row gives the names and the text both joiners must produce, and the two joiners must
  // agree. A name is never split on its own comma: {"a", "b, c", "d"} gives "a, b, c and d", with
  // commas between the earlier names and "and" before the last. One name comes back unchanged, and
  // no names give an empty text.
  for (const auto& [names, patches, mods] : std::vector<std::tuple<V, std::string, std::string>>{
           {{}, "", ""},
           {{"a, b"}, "a, b", "a, b"},
           {{"a", "b"}, "a and b", "a and b"},
           {{"a", "b, c", "d"}, "a, b, c and d", "a, b, c and d"},
       }) {
    EXPECT_EQ(join_patch_names(names), patches);
    EXPECT_EQ(join_names_and(names), mods);
  }
}

TEST_F(InEnglish, KindWordsArePluralInEveryLanguage) {
  using enum core::mpq::FileKind;
  EXPECT_EQ(patch_kind_text(interface), "interface files");
  EXPECT_EQ(patch_kind_text(other), "files");
  EXPECT_EQ(patch_kind_text(tables), "tables");
  apply_language(lang("es"));
  EXPECT_EQ(patch_kind_text(interface), "archivos de interfaz");
  EXPECT_EQ(patch_kind_text(other), "archivos");
  apply_language(lang("ca"));
  EXPECT_EQ(patch_kind_text(interface), "fitxers d'interfície");
  EXPECT_EQ(patch_kind_text(other), "fitxers");
}

// Each row pairs a file name with the name it loads under. The cut falls right after the first
// ".mpq", matched in any ASCII case, so "a.mpq.b.mpq.c" keeps "a.mpq". A name already ending
// there, or holding no ".mpq", stays whole, and ".mpq.x" cuts to ".mpq" even with nothing before
// the dot.
TEST(SetAsideSuffix, CutsAfterTheFirstMpqKeepingTheLetters) {
  for (const auto& [name, loads] : std::vector<std::pair<std::string, std::string>>{
           {"patch-5.MPQ.backup", "patch-5.MPQ"},
           {"Patch-Z.mPq.disabled", "Patch-Z.mPq"},
           {"a.mpq.b.mpq.c", "a.mpq"},
           {"patch-5.MPQ", "patch-5.MPQ"},
           {"readme.txt", "readme.txt"},
           {".mpq.x", ".mpq"},
           {"patch-5.\xEF\xBC\xADPQ.old", "patch-5.\xEF\xBC\xADPQ.old"},  // a full-width M is no ASCII letter
       }) {
    const std::string_view got = strip_set_aside_suffix(name);
    EXPECT_EQ(got, loads) << name;
    // The result must point into the given string's own buffer rather than at other storage, so it
    // is valid only while `name` lives.
    EXPECT_EQ(got.data(), name.data()) << "a prefix of the name given";
  }
}

// A path that is only ".mpq" counts as no archive. A named .mpq among a locale's files, or among
// the base files in any letter case, makes the release bring archives. Clearing the languages
// between the two checks shows that each list counts on its own.
TEST(ReleaseArchives, AnyMpqAmongItsFilesOrLanguages) {
  core::mods::Release release;
  release.files = {{"Interface/AddOns/X/x.toc", ""}, {"readme.txt", ""}, {".mpq", ""}};
  EXPECT_FALSE(core::mods::release_has_archives(release));
  release.languages[core::Locale::deDE] = {{"Data/deDE/patch-deDE-4.mpq", ""}};
  EXPECT_TRUE(core::mods::release_has_archives(release));
  release.languages.clear();
  release.files.push_back({"Data/patch-z.MPQ", ""});
  EXPECT_TRUE(core::mods::release_has_archives(release));
}
