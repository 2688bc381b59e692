/*
 * Tests the on-disk font cache. The first load_font_cache scans the font roots and writes a cache
 * file, and later loads read the faces back from that file. A damaged, foreign or stale file is
 * refused; the roots are then rescanned and the cache is rewritten. Image assembles cache bytes by
 * hand as little-endian fields (magic, version, folder, file and face records), so
 * decode_font_cache can be given exact layouts. Fixture copies three project fonts into a
 * temporary root, one of them in a sub-folder, and summary reduces a Database to per-face fields
 * that can be compared.
 */
#include "quillery/font/cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "support.h"

namespace quillery {
namespace {

using namespace test;

// Builds cache images field by field.
struct Image {
  // The bytes of the image in call order. Every builder returns *this so that records can be
  // chained.
  std::vector<std::uint8_t> b;
  Image& raw(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Image& u8(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // Writes the low n bytes of v, least significant first: le(0x0102, 2) gives 02 01. Any higher
  // bytes are dropped.
  Image& le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Image& u16(std::uint16_t v) { return le(v, 2); }
  Image& u32(std::uint32_t v) { return le(v, 4); }
  Image& u64(std::uint64_t v) { return le(v, 8); }
  // A string is a u32 byte length followed by the bytes, with no terminator.
  Image& str(std::string_view s) { return u32(static_cast<std::uint32_t>(s.size())).raw(s); }
  // The magic is followed by a u32 version. Version 2 is refused, as the wrong-version case shows.
  Image& header(std::uint32_t version = 1) { return raw("QLFC").u32(version); }
  // A folder record is the path plus the folder's modification time in seconds and nanoseconds. It
  // is read with stat at build time, so the record matches the folder on disk.
  Image& folder(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return str(p.string()).u64(static_cast<std::uint64_t>(st.st_mtim.tv_sec)).u32(static_cast<std::uint32_t>(st.st_mtim.tv_nsec));
  }
  // A file record adds the size in bytes to the path and modification time. The size-change case
  // shows that a new length alone makes the cache stale.
  Image& file(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return str(p.string())
        .u64(static_cast<std::uint64_t>(st.st_mtim.tv_sec))
        .u32(static_cast<std::uint32_t>(st.st_mtim.tv_nsec))
        .u64(static_cast<std::uint64_t>(st.st_size));
  }
  // A face record holds an index into the file records, two u32 fields written as 0 and 1, the
  // family and PostScript name strings, and then the style, weight, stretch and monospace bytes.
  // The defaults give style 0, weight 400, stretch 5, not monospaced, family Fira Sans.
  Image& face(std::uint32_t file, std::uint8_t style = 0, std::uint16_t weight = 400, std::uint8_t stretch = 5,
              std::uint8_t mono = 0, std::string_view family = "Fira Sans") {
    return u32(file).u32(0).u32(1).str(family).str("PS").u8(style).u16(weight).u8(stretch).u8(mono);
  }
};

// A font root holding copies of the project's fonts, one in a sub-folder.
struct Fixture {
  TempDir dir;
  fs::path root = dir / "fonts";
  // The folders above the cache file are not created here. The first load that writes the cache
  // has to create them.
  fs::path cache = dir / "data/tarnwick/fonts.cache";
  Fixture() {
    fs::create_directories(root / "cinzel");
    fs::copy_file(kFiraRegular, root / "FiraSans-Regular.ttf");
    fs::copy_file(kFiraBold, root / "FiraSans-Bold.ttf");
    fs::copy_file(kCinzelRegular, root / "cinzel/Cinzel-Regular.ttf");
  }
  // The fixture root is the only system font root, so a scan finds exactly the three copied faces.
  Database db() const {
    Database d;
    d.set_system_font_roots({root});
    return d;
  }
  FontCacheOutcome load(Database& d) const { return load_font_cache(d, cache); }
  // Loads into a throwaway database. This is used just to check or refresh the cache file.
  FontCacheOutcome load() const {
    Database d = db();
    return load(d);
  }
};

struct FaceSummary {
  std::string family, ps, path;
  std::uint32_t index;
  Style style;
  std::uint16_t weight;
  Stretch stretch;
  bool mono;
  friend bool operator==(const FaceSummary&, const FaceSummary&) = default;
};

// Each face becomes fields comparable with ==, taking the first family name or an empty one, in
// the database's face order. Equal summaries therefore show that a round trip keeps both the order
// and the values.
std::vector<FaceSummary> summary(const Database& db) {
  std::vector<FaceSummary> out;
  for (const auto& f : db.faces())
    out.push_back({f.families.empty() ? "" : f.families.front().name, f.post_script_name,
                   source_path(f.source)->string(), f.index, f.style, f.weight.value, f.stretch, f.monospaced});
  return out;
}

TEST(FontCache, FirstStartScansAndWritesLaterStartsReadIt) {
  Fixture fx;
  Database first = fx.db();
  EXPECT_EQ(fx.load(first), FontCacheOutcome::Scanned);
  ASSERT_EQ(first.len(), 3U);
  const auto bytes = read_bytes(fx.cache);
  ASSERT_GE(bytes.size(), 12U);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QLFC");
  // Byte 4 is the low byte of the little-endian version field.
  EXPECT_EQ(bytes[4], 1);
  for (const auto& e : fs::directory_iterator(fx.cache.parent_path()))
    EXPECT_EQ(e.path().filename(), "fonts.cache") << "no temporary file is left behind";

  // A fresh database reads the faces back without scanning.
  LogCapture log;
  Database second = fx.db();
  EXPECT_EQ(fx.load(second), FontCacheOutcome::Loaded);
  EXPECT_EQ(summary(second), summary(first));
  const auto lines = log.messages("quillery::font::cache");
  EXPECT_EQ(lines, (std::vector<std::string>{fmt::format("Loaded 3 font faces from cache '{}'.", fx.cache.string())}));
  EXPECT_EQ(read_bytes(fx.cache), bytes) << "an accepted cache isn't rewritten";

  // So does a child process.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        Database d = fx.db();
        const bool ok = fx.load(d) == FontCacheOutcome::Loaded && d.len() == 3;
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(FontCache, DamagedOrForeignFilesAreRefusedAndRewritten) {
  // A fixed seed keeps the random-byte case identical on every run.
  std::mt19937 rng(12345);
  std::vector<std::uint8_t> random(4096);
  for (auto& b : random) b = static_cast<std::uint8_t>(rng());

  Fixture fx;
  fx.load();
  const auto good = read_bytes(fx.cache);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // Each case must be refused, fall back to a scan that still finds all three faces, and leave a
  // cache the next load accepts. The oversized cases declare a count or length far beyond the
  // file's size.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"shorter than a header", {'Q', 'L', 'F', 'C', 1, 0, 0}},
      {"cut in the middle", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"cut by one byte", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"wrong version", Image().header(2).u32(0).u32(0).u32(0).b},
      {"foreign magic", Image().raw("QLFX").u32(1).u32(0).u32(0).u32(0).b},
      {"oversized folder count", Image().header().u32(0xFFFFFFFF).b},
      {"oversized face count", Image().header().u32(0).u32(0).u32(0xFFFFFFFF).b},
      {"oversized family count",
       Image().header().u32(0).u32(1).file(fx.root / "FiraSans-Regular.ttf").u32(1).u32(0).u32(0).u32(0xFFFFFFFF).b},
      {"oversized string length", Image().header().u32(1).u32(0xFFFFFFF0).b},
      {"random bytes", random},
  };
  for (const auto& c : cases) {
    write_bytes(fx.cache, c.bytes);
    Database d = fx.db();
    EXPECT_EQ(fx.load(d), FontCacheOutcome::Scanned) << c.name;
    EXPECT_EQ(d.len(), 3U) << c.name;
    EXPECT_EQ(fx.load(), FontCacheOutcome::Loaded) << c.name << ": rewritten";
  }
}

TEST(FontCache, RecordRules) {
  Fixture fx;
  const fs::path font = fx.root / "FiraSans-Regular.ttf";
  // A valid prefix: one folder record for the root and one file record for the regular Fira file.
  // Callers append the face count and the faces.
  auto image = [&] { return Image().header().u32(1).folder(fx.root).u32(1).file(font); };
  auto decode = [](const Image& i) { return decode_font_cache(i.b); };

  // Valid, with extra bytes after the last face.
  auto ok = decode(image().u32(1).face(0).raw("trailing bytes"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->size(), 1U);

  // A bad file index rejects the whole file, good faces before it included.
  EXPECT_FALSE(decode(image().u32(2).face(0).face(1)));

  struct Case {
    std::uint8_t style;
    std::uint16_t weight;
    std::uint8_t stretch;
    std::uint8_t mono;
    bool accepted;
  };
  // Style 3 and stretch 0 or 10 are refused. Style 1 or 2, stretch 1 or 9, and weights 0 and 65535
  // are accepted.
  for (const auto& c : std::vector<Case>{{3, 400, 5, 0, false},
                                         {0, 400, 0, 0, false},
                                         {0, 400, 10, 0, false},
                                         {2, 0, 1, 0, true},
                                         {1, 65535, 9, 2, true}}) {
    auto faces = decode(image().u32(1).face(0, c.style, c.weight, c.stretch, c.mono));
    ASSERT_EQ(faces.has_value(), c.accepted) << int(c.style) << " " << c.weight << " " << int(c.stretch);
    if (!faces) continue;
    const FaceInfo& f = faces->front();
    EXPECT_EQ(static_cast<int>(f.style), c.style);
    EXPECT_EQ(f.weight.value, c.weight);
    EXPECT_EQ(stretch_number(f.stretch), c.stretch);
    EXPECT_EQ(f.monospaced, c.mono != 0) << "any non-zero byte is monospaced";
    // Family names read from the cache come back with the default name language.
    EXPECT_EQ(f.families.front().language, kDefaultNameLanguage);
    EXPECT_EQ(*source_path(f.source), font);
  }

  // Family names and paths must be UTF-8.
  EXPECT_FALSE(decode(image().u32(1).face(0, 0, 400, 5, 0, "Bad\xFF")));

  // An empty cache is accepted: nothing in it can go stale.
  fs::create_directories(fx.cache.parent_path());
  // A cache with zero folders, files and faces.
  write_bytes(fx.cache, Image().header().u32(0).u32(0).u32(0).b);
  Database empty = fx.db();
  EXPECT_EQ(fx.load(empty), FontCacheOutcome::Loaded);
  EXPECT_EQ(empty.len(), 0U);

  // A rejected cache enters none of its faces: with no fonts to scan the
  // database stays empty.
  TempDir nothing;
  write_bytes(fx.cache, image().u32(2).face(0).face(1).b);
  Database d;
  d.set_system_font_roots({nothing.path()});
  EXPECT_EQ(load_font_cache(d, fx.cache), FontCacheOutcome::Scanned);
  EXPECT_EQ(d.len(), 0U);
}

TEST(FontCache, ChangesOnDiskMakeItStale) {
  struct Case {
    const char* name;
    std::function<void(const Fixture&)> change;
    std::size_t faces_after;
  };
  // Sets both the access and the modification time to t.
  auto set_mtime = [](const fs::path& p, timespec t) {
    const timespec times[2] = {t, t};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
  };
  auto mtime = [](const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mtim;
  };
  const std::vector<Case> cases = {
      {"a touched file",
       [&](const Fixture& fx) {
         const auto p = fx.root / "cinzel/Cinzel-Regular.ttf";
         auto t = mtime(p);
         // Moves the time by one nanosecond, wrapping within the second, so only the nanosecond
         // field differs.
         t.tv_nsec = (t.tv_nsec + 1) % 1000000000;
         set_mtime(p, t);
       },
       3},
      {"a file of another length at the same time",
       [&](const Fixture& fx) {
         const auto p = fx.root / "FiraSans-Bold.ttf";
         const auto folder_time = mtime(fx.root);
         const auto t = mtime(p);
         fs::resize_file(p, fs::file_size(p) + 1);
         set_mtime(p, t);
         // The folder's time is restored as well, so the file's size is the only difference the
         // cache can notice.
         set_mtime(fx.root, folder_time);
       },
       3},
      {"a removed file", [](const Fixture& fx) { fs::remove(fx.root / "FiraSans-Bold.ttf"); }, 2},
      {"a font in a new sub-folder",
       [](const Fixture& fx) {
         fs::create_directories(fx.root / "cinzel/bold");
         fs::copy_file(kCinzelBold, fx.root / "cinzel/bold/Cinzel-Bold.ttf");
       },
       4},
      {"a font file replaced by a FIFO",
       [](const Fixture& fx) {
         // The name is kept but is no longer a regular file, so the rescan finds only two faces.
         fs::remove(fx.root / "FiraSans-Bold.ttf");
         ::mkfifo((fx.root / "FiraSans-Bold.ttf").c_str(), 0600);
       },
       2},
  };
  for (const auto& c : cases) {
    Fixture fx;
    // Each case starts from a freshly written cache. The second load must rescan and the third
    // must accept the rewritten file.
    ASSERT_EQ(fx.load(), FontCacheOutcome::Scanned);
    c.change(fx);
    Database d = fx.db();
    EXPECT_EQ(fx.load(d), FontCacheOutcome::Scanned) << c.name;
    EXPECT_EQ(d.len(), c.faces_after) << c.name;
    EXPECT_EQ(fx.load(), FontCacheOutcome::Loaded) << c.name;
  }
}

TEST(FontCache, CollectionsGiveOneFileRecordAndAFaceRecordPerFace) {
  Fixture fx;
  // A symlinked collection: after a round trip its faces share one path, and their indices run 0,
  // 1, 2 and so on in order.
  fs::create_symlink(kNotoCjk, fx.root / "cjk.ttc");
  Database d = fx.db();
  fx.load(d);
  Database back = fx.db();
  ASSERT_EQ(fx.load(back), FontCacheOutcome::Loaded);
  std::vector<std::uint32_t> indices;
  for (const auto& f : back.faces())
    if (*source_path(f.source) == fx.root / "cjk.ttc") indices.push_back(f.index);
  ASSERT_GE(indices.size(), 2U);
  for (std::size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(indices[i], i);
}

TEST(FontCache, TemporaryFileAndWriteFailures) {
  // The temporary path is the cache path with the given number and .tmp appended.
  EXPECT_EQ(font_cache_temp_path("/data/tarnwick/fonts.cache", 4242), fs::path("/data/tarnwick/fonts.cache.4242.tmp"));

  Fixture fx;
  // A regular file stands where a folder is needed, so the cache can't be written below it.
  write_bytes(fx.dir / "blocker", {'x'});
  const fs::path impossible = fx.dir / "blocker/fonts.cache";
  LogCapture log;
  Database d = fx.db();
  // A failed write still gives Scanned and keeps the scanned faces, logging a single warning that
  // begins with the path.
  EXPECT_EQ(load_font_cache(d, impossible), FontCacheOutcome::Scanned);
  EXPECT_EQ(d.len(), 3U) << "the scanned faces stay";
  const auto warnings = log.messages("quillery::font::cache");
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_TRUE(warnings[0].starts_with(fmt::format("Failed to write font cache '{}': ", impossible.string())))
      << warnings[0];
}

}  // namespace
}  // namespace quillery
