// The catalog reader: the document's shape with the reader's exact texts, the
// format version checked after the shape, and entries without downloads left out.
#include <gtest/gtest.h>

#include <string>

#include "core/catalog.h"

namespace tarnwick::core {
namespace {

// A catalog around one entry's JSON text.
std::string with_entry(std::string_view entry, std::string_view version = "2") {
  // The positional arguments come from this wrapper, so each case's column numbers count these
  // leading characters too.
  return std::string(R"({"version": )") + std::string(version) + R"(, "sources": [], "entries": [)" +
         std::string(entry) + "]}";
}

// A minimal complete download; entry_with attaches it so an entry survives the reader's rule of
// dropping entries that have no downloads.
constexpr std::string_view DOWNLOAD = R"({"name": "Bags", "source": "gh", "url": "https://x/b.zip", "folders": [{"name": "Bags"}]})";

std::string entry_with(std::string_view members) {
  return std::string(R"({"name": "Bags", )") + std::string(members) + R"(, "downloads": [)" + std::string(DOWNLOAD) + "]}";
}

// The reader's text of a Catalog error, else the error's English text.
std::string failure(std::string_view bytes) {
  // The result is "read" on success, so a case that wrongly parses fails with a readable mismatch.
  auto read = read_catalog(bytes);
  if (read) return "read";
  // Errors of the Catalog kind carry the reader's own message in their source; every other kind,
  // such as a version error, goes through the English display text.
  if (read.error().kind == ErrorKind::Catalog) return read.error().source->text;
  return core_error_display(read.error());
}

TEST(CatalogReader, RefusesWhatDoesNotFitWithTheReadersTexts) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  // Worked column: in the trailing-characters case the text after "{" runs `"version": 2,
  // "sources": [], "entries": []}` to column 44, then a space at 45, so the stray x sits at column
  // 46.
  const Case cases[] = {
      {"empty input", "", "EOF while parsing a value at line 1 column 0"},
      {"trailing characters", R"({"version": 2, "sources": [], "entries": []} x)", "trailing characters at line 1 column 46"},
      {"a duplicate name", with_entry(R"({"name": "A", "name": "B", "downloads": []})"),
       "duplicate field `name` at line 1 column 62"},
      {"a null description", with_entry(entry_with(R"("description": null)")),
       "invalid type: null, expected a string at line 1 column 78"},
      {"null links", with_entry(R"({"name": "A", "downloads": [{"name": "A", "source": "s", "url": "u", "links": null, "folders": []}]})"),
       "invalid type: null, expected a sequence at line 1 column 124"},
      {"version as a fraction", R"({"version": 2.0, "sources": [], "entries": []})",
       "invalid type: floating point `2.0`, expected u32 at line 1 column 15"},
      {"version quoted", R"({"version": "2", "sources": [], "entries": []})",
       "invalid type: string \"2\", expected u32 at line 1 column 15"},
      {"version negative", R"({"version": -2, "sources": [], "entries": []})",
       "invalid value: integer `-2`, expected u32 at line 1 column 14"},
      {"a version 3 missing a key", R"({"version": 3, "sources": [{"id": "gh", "name": "GitHub"}], "entries": []})",
       "missing field `homepage` at line 1 column 57"},
      {"an interface too large", with_entry(R"({"name": "A", "downloads": [{"name": "A", "source": "s", "url": "u", "folders": [{"name": "A", "interface": 4294967296}]}]})"),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 160"},
      {"a broken unknown value", R"({"version": 2, "extra": [1,, "sources": [], "entries": []})", "expected value at line 1 column 28"},
      {"a document that is no object", "[2, []]", "invalid length 2, expected struct Catalog with 3 elements at line 1 column 7"},
      {"a string document", R"("catalog")", "invalid type: string \"catalog\", expected struct Catalog at line 1 column 9"},
  };
  // The case's description is printed with any mismatch to identify which row failed.
  for (const auto& c : cases) EXPECT_EQ(failure(c.bytes), c.expected) << c.what;
}

// Compare the version-3 case in the table above: there, a source without "homepage" makes the
// shape error win over the version, so the version is checked only after the shape fits.
TEST(CatalogReader, AnotherVersionIsRefusedOnlyOnceTheShapeFits) {
  auto read = read_catalog(R"({"version": 3, "sources": [], "entries": []})");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, ErrorKind::CatalogVersion);
  EXPECT_EQ(read.error().format_version, 3u);
  EXPECT_EQ(core_error_display(read.error()),
            "the catalog uses format version 3, which this version of the launcher does not support");
  // Catalog errors are displayed with the prefix "invalid catalog: " in front of the reader's
  // text.
  EXPECT_EQ(core_error_display(read_catalog("").error()), "invalid catalog: EOF while parsing a value at line 1 column 0");
}

TEST(CatalogReader, ReadsEveryFieldAndItsDefaults) {
  const std::string doc = R"({
  "version": 2,
  "future": {"deep": [1, {"x": null}]},
  "sources": [{"id": "gh", "name": "GitHub", "homepage": "https://github.com", "icon": "x.png"}],
  "entries": [
    {"name": "Gone", "downloads": []},
    {"name": "Bags", "description": "All bags in one", "image": "https://x/bags.png", "downloads": [
      {"name": "Bags", "source": "gh", "url": "https://x/bags.zip", "page": "https://x/bags",
       "updated": "2024-01-31", "changes": "https://x/changes", "links": [{"label": "Wiki", "url": "https://x/wiki"}],
       "folders": [{"name": "Bags", "version": "1.2", "interface": 30300, "title": "Bags!"},
                   {"name": "Bags_Options", "version": null, "interface": null, "title": null}]},
      {"name": "Bags old", "source": "gl", "url": "https://y/bags.zip", "folders": []}
    ]},
    {"name": "Also gone", "description": "", "downloads": []},
    {"name": "Bare", "image": null, "downloads": [{"name": "Bare", "source": "nowhere", "url": "u", "folders": []}]}
  ]
})";
  // The document has unknown keys at the top level ("future", nested with null) and in a source
  // ("icon"); both must be ignored.
  auto read = read_catalog(doc);
  ASSERT_TRUE(read) << core_error_display(read.error());
  const Catalog& catalog = *read;
  EXPECT_EQ(catalog.version, 2u);
  ASSERT_EQ(catalog.sources.size(), 1u);
  // Source equality leaves out the icon, so only id, name and homepage are kept.
  EXPECT_EQ(catalog.sources[0], (Source{"gh", "GitHub", "https://github.com"}));
  // "Gone" and "Also gone" have empty downloads lists; a description does not save an entry.
  ASSERT_EQ(catalog.entries.size(), 2u);  // the entries without downloads are gone, the order kept
  const Entry& bags = catalog.entries[0];
  EXPECT_EQ(bags.name, "Bags");
  EXPECT_EQ(bags.description, "All bags in one");
  EXPECT_EQ(bags.image, "https://x/bags.png");
  // picked_source starts unset for every entry read from a catalog.
  EXPECT_FALSE(bags.picked_source);
  ASSERT_EQ(bags.downloads.size(), 2u);
  const Download& first = bags.downloads[0];
  EXPECT_EQ(first.name, "Bags");
  // The source "gh" is checked against nothing here; "gl" and "nowhere" are not listed sources but
  // their downloads are still kept.
  EXPECT_EQ(first.source, "gh");
  EXPECT_EQ(first.url, "https://x/bags.zip");
  EXPECT_EQ(first.page, "https://x/bags");
  EXPECT_EQ(first.updated, "2024-01-31");
  EXPECT_EQ(first.changes, "https://x/changes");
  EXPECT_EQ(first.links, (std::vector<Link>{{"Wiki", "https://x/wiki"}}));
  // Null version, interface and title in a folder read as empty optionals, the same as leaving
  // them out.
  EXPECT_EQ(first.folders, (std::vector<Folder>{{"Bags", "1.2", 30300u, "Bags!"}, {"Bags_Options", {}, {}, {}}}));
  const Download& old = bags.downloads[1];
  EXPECT_FALSE(old.page || old.updated || old.changes);
  EXPECT_TRUE(old.links.empty());
  EXPECT_TRUE(old.folders.empty());
  const Entry& bare = catalog.entries[1];
  EXPECT_EQ(bare.name, "Bare");
  // A missing description reads as an empty string, while a null image reads as no image.
  EXPECT_EQ(bare.description, "");
  EXPECT_FALSE(bare.image);
}

TEST(CatalogReader, AnEmptyCatalogAndTheArrayFormRead) {
  // Surrounding whitespace, including \r\n and tabs, is accepted, and keys may come in any order.
  auto empty = read_catalog(" \r\n\t{\"entries\": [], \"sources\": [], \"version\": 2}\n ");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Catalog{});
  // The positional form lists version, sources as [id, name, homepage], and entries as [name,
  // description, image, downloads], each download as [name, source, url, page, updated, changes,
  // links, folders]; a folder given only its name still reads.
  auto arrays = read_catalog(R"([2, [["gh", "GitHub", "h"]], [["A", "d", null, [["A", "gh", "u", null, null, null, [], [["A"]]]]]]])");
  ASSERT_TRUE(arrays) << core_error_display(arrays.error());
  ASSERT_EQ(arrays->entries.size(), 1u);
  EXPECT_EQ(arrays->entries[0].downloads[0].folders[0].name, "A");
}

}  // namespace
}  // namespace tarnwick::core
