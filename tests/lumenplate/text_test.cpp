/*
 * Tests creating the font system and its process-wide instance. create_font_system takes font
 * roots, an optional cache path and a locale, and logs how many faces it loaded from a cache or
 * parsed; load_font adds faces and raises the record's version; list_font_families names each
 * family once; the shared lock aborts after a writer unwinds through an exception. The per-process
 * instance is checked in a child process, since other tests of this binary create it.
 */
#include "lumenplate/text.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "lumenplate/icon_font.h"
#include "quillery/font/fontconfig.h"
#include "tests/quillery/support.h"

namespace lumenplate {
namespace {

using namespace quillery::test;

// One font root, an optional cache file, and a fixed locale of en-US.
FontSystemSetup setup_with(const fs::path& root, std::optional<fs::path> cache = std::nullopt) {
  FontSystemSetup s;
  s.font_roots = std::vector<fs::path>{root};
  s.cache_path = std::move(cache);
  s.locale = "en-US";
  return s;
}

// A temporary font root holding three faces; the icon font added at creation brings the count to
// four.
struct Fonts {
  TempDir dir;
  fs::path root = dir / "fonts";
  Fonts() {
    fs::create_directories(root);
    fs::copy_file(kFiraRegular, root / "FiraSans-Regular.ttf");
    fs::copy_file(kFiraBold, root / "FiraSans-Bold.ttf");
    fs::copy_file(kCinzelRegular, root / "Cinzel-Regular.ttf");
  }
};

TEST(SharedFontSystem, CreationLogsFacesFromTheCacheOrTheScan) {
  Fonts fonts;
  const fs::path cache = fonts.dir / "cache/fonts.cache";
  const std::regex loaded(R"(Loaded 4 font faces in \d+ms\.)");
  const std::regex parsed(R"(Parsed 4 font faces in \d+ms\.)");
  // Returns the first message of the font system's log that reports a face count, or an empty
  // string if none does.
  auto creation_line = [](LogCapture& log) {
    for (const auto& m : log.messages("quillery::font::system"))
      if (m.find("font faces in") != std::string::npos) return m;
    return std::string();
  };
  {
    LogCapture log;
    // The first run with a cache path writes the cache file and reports the faces as loaded.
    const FontSystemRecord r = create_font_system(setup_with(fonts.root, cache));
    EXPECT_TRUE(std::regex_match(creation_line(log), loaded)) << "three scanned faces and the icon font";
    EXPECT_TRUE(fs::exists(cache));
  }
  {
    LogCapture log;
    // The second run reads that cache and reports the same message; the version is still 0 and the
    // icon font can be queried.
    const FontSystemRecord r = create_font_system(setup_with(fonts.root, cache));
    EXPECT_TRUE(std::regex_match(creation_line(log), loaded)) << "three cached faces and the icon font";
    EXPECT_EQ(r.version, 0U);
    EXPECT_TRUE(r.font_system.db().query(quillery::Family::named(kIconFontFamily), quillery::Weight::NORMAL,
                                         quillery::Stretch::Normal, quillery::Style::Normal));
  }
  {
    LogCapture log;
    // Without a cache path the faces are parsed instead.
    const FontSystemRecord r = create_font_system(setup_with(fonts.root));
    EXPECT_TRUE(std::regex_match(creation_line(log), parsed));
  }
}

TEST(SharedFontSystem, GenericFamiliesComeFromFontconfigOrTheFixedList) {
  Fonts fonts;
  const FontSystemRecord r = create_font_system(setup_with(fonts.root));
  const auto& db = r.font_system.db();
  // fontconfig names no family this database holds for sans-serif; the
  // fixed list does.
  EXPECT_EQ(db.family_name(quillery::Family::sans_serif()), "Fira Sans");
  // Nothing here serves serif: fontconfig's first answer stands.
  const auto serif = quillery::fontconfig::generic_family_candidates("serif");
  ASSERT_FALSE(serif.empty());
  EXPECT_EQ(db.family_name(quillery::Family::serif()), serif.front());
  // Cursive and fantasy resolve to fixed names whether or not the database holds them.
  EXPECT_EQ(db.family_name(quillery::Family::cursive()), "Comic Sans MS");
  EXPECT_EQ(db.family_name(quillery::Family::fantasy()), "Impact");
}

TEST(SharedFontSystem, LoadingFontsRaisesTheVersion) {
  TempDir empty;
  FontSystemRecord r = create_font_system(setup_with(empty.path()));
  const std::size_t base = r.font_system.db().len();
  // An empty font root still holds the icon font.
  ASSERT_EQ(base, 1U) << "the icon font";
  static const std::vector<std::uint8_t> fira = read_bytes(kFiraRegular);

  // The same static bytes loaded twice add one face and raise the version once.
  load_font(r, StaticFontBytes{fira});
  load_font(r, StaticFontBytes{fira});
  EXPECT_EQ(r.version, 1U) << "static bytes are added once";
  EXPECT_EQ(r.font_system.db().len(), base + 1);

  // Owned bytes add a face on every load, taking the version to 3.
  load_font(r, read_bytes(kFiraBold));
  load_font(r, read_bytes(kFiraBold));
  EXPECT_EQ(r.version, 3U) << "owned bytes are added every time";
  EXPECT_EQ(r.font_system.db().len(), base + 3);

  // Bytes that hold no font add no face yet raise the version to 4.
  load_font(r, std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(r.version, 4U) << "no face, but the version rises";
  EXPECT_EQ(r.font_system.db().len(), base + 3);

  // A font added at run time is ranked at once: the caches were emptied.
  quillery::Attrs a;
  a.family = quillery::Family::named("Fira Sans");
  a.weight = quillery::Weight::BOLD;
  // The bold face loaded above is the best match for a bold Fira Sans request right after loading.
  const auto matches = r.font_system.get_font_matches(a);
  EXPECT_EQ(r.font_system.db().face(matches->front().face_id)->post_script_name, "FiraSans-Bold");
}

TEST(SharedFontSystem, ListsFirstFamilyNamesOnce) {
  TempDir empty;
  FontSystemRecord r = create_font_system(setup_with(empty.path()));
  load_font(r, read_bytes(kFiraRegular));
  load_font(r, read_bytes(kFiraBold));
  load_font(r, read_bytes(kCinzelBold));
  quillery::FaceInfo nameless;
  nameless.source = quillery::SourceFile{"/nonexistent"};
  // A face with no family name is added directly to the database.
  r.font_system.db_mut().push_face_info(nameless);

  const auto families = list_font_families(r);
  std::vector<std::string_view> names;
  for (const auto& f : families) {
    EXPECT_EQ(f.kind, toolkit::Family::Kind::Name);
    names.push_back(f.name);
  }
  // Fira Sans, with two faces, appears once; the nameless face adds no entry.
  EXPECT_EQ(names, (std::vector<std::string_view>{"Cinzel", "Fira Sans", kIconFontFamily}));
  // The returned name shares storage with the interned one.
  EXPECT_EQ(families[1].name.data(), toolkit::intern_font_name("Fira Sans").data()) << "interned";
}

TEST(SharedFontSystem, AWriterThatThrowsPoisonsTheLock) {
  TempDir empty;
  SharedFontSystem shared(create_font_system(setup_with(empty.path())));
  { auto r = shared.read("Read font system"); }
  try {
    // The write guard is destroyed while the exception unwinds, which poisons the lock.
    auto w = shared.write("Write font system");
    throw std::runtime_error("shaping failed half-way");
  } catch (const std::runtime_error&) {
  }
  // Any later write or read aborts with a message that includes the label passed to it.
  EXPECT_DEATH({ auto w = shared.write("Write to font system"); }, "Write to font system");
  EXPECT_DEATH({ auto r = shared.read("Read from font system"); }, "Read from font system");
}

TEST(SharedFontSystem, OneInstancePerProcessWithTheFirstCachePath) {
  // The shared font system is made once per process, and other tests of
  // this binary use it: check its creation in a process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only the first cache path set is kept: the instance writes its cache there, the second
  // directory is never created, and the child exits with 0 only if no check failed.
  EXPECT_EXIT(
      {
        TempDir dir;
        set_font_cache_path(dir / "first/fonts.cache");
        set_font_cache_path(dir / "second/fonts.cache");
        EXPECT_EQ(font_cache_path(), dir / "first/fonts.cache");

        SharedFontSystem& a = shared_font_system();
        SharedFontSystem& b = shared_font_system();
        EXPECT_EQ(&a, &b);
        EXPECT_TRUE(fs::exists(dir / "first/fonts.cache"));
        EXPECT_FALSE(fs::exists(dir / "second"));

        {
          auto read = a.read("Read font system");
          const auto& db = read->font_system.db();
          EXPECT_TRUE(db.query(quillery::Family::named(kIconFontFamily), quillery::Weight::NORMAL,
                               quillery::Stretch::Normal, quillery::Style::Normal));
          // The system's sans-serif family is one the database holds.
          const std::string_view sans = db.family_name(quillery::Family::sans_serif());
          EXPECT_TRUE(db.query(quillery::Family::named(sans), quillery::Weight::NORMAL, quillery::Stretch::Normal,
                               quillery::Style::Normal))
              << sans;
        }
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lumenplate
