// The mods list reader (record rules, version, positions) and its safety
// filter (paths, releases and mods dropped, order kept).
#include <gtest/gtest.h>

#include <string>

#include "core/mods/filter.h"
#include "core/mods/list.h"
#include "tests/core/mods_support.h"

namespace tarnwick::core::mods {
namespace {

// A mod that passes the filter, as JSON, with `extra` members appended.
std::string mod_json(std::string_view id, std::string_view extra = "") {
  // The mod has an id, a name, a source object and one release with one file. extra goes just
  // before the closing brace, so it must begin with a comma.
  return std::string(R"({"id":")") + std::string(id) +
         R"(","name":"N","source":{"name":"S","page":"https://example.org"},)"
         R"("releases":[{"version":"1","url":"https://example.org/a.zip","files":[["a.dll","00"]]}])" +
         std::string(extra) + "}";
}

std::string list_json(std::string_view mods) { return R"({"version":2,"mods":[)" + std::string(mods) + "]}"; }

std::string read_error(std::string_view text) {
  auto mods = read_mods_list(text);
  if (mods) return "(read)";
  // Mods errors are compared as their raw text. Other kinds go through core_error_display, which
  // adds that kind's own wording.
  return mods.error().kind == ErrorKind::Mods ? mods.error().text : core_error_display(mods.error());
}

TEST(ModsList, ReadingErrorsGiveTheirTextsAndPositions) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{}", "missing field `version` at line 1 column 2"},
      {"[2]", "invalid length 1, expected struct Mods with 2 elements at line 1 column 3"},
      {"\xEF\xBB\xBF{\"version\":2,\"mods\":[]}", "expected value at line 1 column 1"},
      {R"({"version":2,"mods":[]} x)", "trailing characters at line 1 column 25"},
      {R"({"version":2.0,"mods":[]})", "invalid type: floating point `2.0`, expected u32 at line 1 column 14"},
      {R"({"version":"2","mods":[]})", "invalid type: string \"2\", expected u32 at line 1 column 14"},
      {R"({"version":-1,"mods":[]})", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
      {R"({"version":3})", "missing field `mods` at line 1 column 13"},
      {"7", "invalid type: integer `7`, expected struct Mods at line 1 column 1"},
      {R"({"version":2,"mods":[["x","N"]]})",
       "invalid length 3, expected struct Mod with 14 elements at line 1 column 30"},
      {list_json(R"({"id":"a","name":"N","source":{"name":"S","page":"p"},"releases":[{"version":"1","url":"u",)"
                 R"("updated":null,"updated":"x","files":[["a","b"]]}]})"),
       "duplicate field `updated` at line 1 column 136"},
      {list_json(mod_json("a", R"(,"settings":[1])")), "invalid type: integer `1`, expected a string at line 1 column 194"},
      {list_json(R"({"id":"a","name":"N","source":{"name":"S","page":"p"},"releases":[{"version":"1","url":"u","files":[["a"]]}]})"),
       "invalid length 1, expected a tuple of size 2 at line 1 column 126"},
      {list_json(R"({"id":"a","name":"N","source":{"name":"S","page":"p"},"releases":[{"version":"1","url":"u","files":[["a","b","c"]]}]})"),
       "trailing characters at line 1 column 131"},
      {list_json(mod_json("a", R"(,"config":null)")), "invalid type: null, expected a map at line 1 column 194"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

TEST(ModsList, VersionIsCheckedAfterTheWholeDocument) {
  // The version member comes last here, and the version check waits until the whole document has
  // been read.
  auto three = read_mods_list(R"({"mods":[],"version":3})");
  ASSERT_FALSE(three);
  EXPECT_EQ(three.error().kind, ErrorKind::ModsVersion);
  EXPECT_EQ(three.error().format_version, 3u);
  EXPECT_EQ(core_error_display(three.error()),
            "the list of mods uses format version 3, which this version of the launcher does not support");

  // With version 3 and a bad body, the body's reading error comes back instead of ModsVersion.
  auto bad = read_mods_list(R"({"version":3,"mods":[{"id":1}]})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, ErrorKind::Mods);
  EXPECT_EQ(core_error_display(bad.error()),
            "invalid list of mods: invalid type: integer `1`, expected a string at line 1 column 28");

  // A skipped value has no depth limit.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // Members in any order, array form, and CR, LF and tab around the record all read. The member
  // "extra" holds 200 nested arrays and is skipped.
  for (const std::string& text : std::vector<std::string>{R"({"mods":[],"version":2})", "[2, []]",
                                                          " \r\n\t{\"version\":2,\"mods\":[]} \n",
                                                          R"({"version":2,"extra":)" + deep + R"(,"mods":[]})"}) {
    auto mods = read_mods_list(text);
    ASSERT_TRUE(mods) << text;
    EXPECT_EQ(mods->version, 2u);
    EXPECT_TRUE(mods->mods.empty());
  }
}

TEST(ModsList, FieldsReadAsListed) {
  const std::string text = list_json(
      R"({"id":"full","name":"Full","homepage":{"x":[1,2,{"y":null}]},)"
      R"("source":["S","https://s"],"settings":["WTF/x.txt"],"writes":["w.log"],)"
      R"("config":{"b":"1","a":"2","b":"3"},"platforms":["windows","mac"],"requires":["r"],)"
      R"("excludes":["e"],"conflicts":["c"],"alternatives":["other"],"version_in":{"file":"v.txt","after":"V="},)"
      R"("releases":[{"version":"2","url":"https://d/{locale}.zip","updated":"2024","changes":null,"files":[],)"
      R"("from":{"Data/{locale}/p.MPQ":"in/p.MPQ"},"inside":"top",)"
      R"("languages":{"ENUS":[["Data/{locale}/p.MPQ","aa"]],"xxXX":[["q","bb"]],"deDE":[["d","cc"]],"dede":[["e","dd"]],"enUS":[["Data/{locale}/p.MPQ","zz"]]}},)"
      R"({"version":"1","url":"https://d/1.zip","files":[["a.dll","ee"]],"setup":[{"run":"a.dll","arguments":["-q"],"creates":"done"}]}]},)"
      R"(["arr","Array","",{"name":"S","page":"p"},[{"version":"1","url":"u","files":[["f","00"]]}]],)" +
      mod_json("nulls", R"(,"version_in":null)"));
  auto mods = read_mods_list(text);
  ASSERT_TRUE(mods) << mods.error().text;
  ASSERT_EQ(mods->mods.size(), 3u);
  const Mod& full = mods->mods[0];
  EXPECT_EQ(full.description, "");
  EXPECT_EQ(full.source, (Source{"S", "https://s"}));
  // config is a map, not a record, so a repeated key is not an error. The later "b":"3" replaces
  // "1", and the keys come out in order.
  EXPECT_EQ(full.config, (std::map<std::string, std::string>{{"a", "2"}, {"b", "3"}}));
  EXPECT_EQ(full.requires_, std::vector<std::string>{"r"});
  // The version_in object is read by its two members, file and after.
  EXPECT_EQ(full.version_in, (VersionIn{"v.txt", "V="}));
  ASSERT_EQ(full.releases.size(), 2u);
  const Release& first = full.releases[0];
  EXPECT_EQ(first.updated, "2024");
  EXPECT_EQ(first.changes, std::nullopt);
  EXPECT_EQ(first.inside, "top");
  // xxXX names no locale; of ENUS and enUS the greater text (enUS) wins; of
  // deDE and dede, dede.
  EXPECT_EQ(first.languages, (std::map<Locale, std::vector<FilePair>>{{Locale::deDE, {{"e", "dd"}}},
                                                                      {Locale::enUS, {{"Data/{locale}/p.MPQ", "zz"}}}}));
  EXPECT_EQ(full.releases[1].setup, (std::vector<Step>{{"a.dll", {"-q"}, "done"}}));
  // The second mod is in array form. Its third element, "", takes the description slot, and only
  // the required positions up to releases are given.
  EXPECT_EQ(mods->mods[1].id, "arr");
  EXPECT_EQ(mods->mods[1].releases[0].files, (std::vector<FilePair>{{"f", "00"}}));
  // A null version_in reads as absent.
  EXPECT_EQ(mods->mods[2].version_in, std::nullopt);
}

TEST(ModsFilter, SafePaths) {
  // Only whole "." or ".." segments count, so "..x" passes. Spaces, {locale}, control bytes and
  // non-ASCII bytes are allowed.
  for (const char* safe : {"Data/patch-Z.MPQ", "..x", "a.b/c", "Interface/My Folder/x.lua",
                           "Data/{locale}/patch-{locale}-4.MPQ", "\x01weird\xC3\xA9"}) {
    EXPECT_TRUE(is_safe_path(safe)) << safe;
  }
  // Rejected: empty paths, leading or trailing slashes, empty, "." or ".." segments, drive
  // prefixes, backslashes, and an embedded NUL.
  for (const std::string& unsafe : std::vector<std::string>{"", "/abs", "trail/", "a//b", "./a", "a/./b", "a/..", "../a", "C:/x", "C:x", "a\\b",
                             std::string("a\0b", 3)}) {
    EXPECT_FALSE(is_safe_path(unsafe)) << unsafe;
  }
}

Release release_with(std::vector<FilePair> files) { return make_release("1", "u", std::move(files)); }

TEST(ModsFilter, ReleaseRules) {
  Release plain = release_with({{"a.dll", "x"}, {"Data/p.MPQ", "y"}});
  EXPECT_TRUE(keep_release(plain));

  // Each check copies plain, applies one change, and returns keep_release's verdict on the copy.
  const auto with = [&](auto change) {
    Release r = plain;
    change(r);
    return keep_release(r);
  };
  EXPECT_FALSE(with([](Release& r) { r.files.push_back({"../x", "z"}); }));
  EXPECT_FALSE(with([](Release& r) { r.files.clear(); }));
  EXPECT_FALSE(with([](Release& r) { r.inside = "/top"; }));
  EXPECT_TRUE(with([](Release& r) { r.inside = "top/inner"; }));
  // A from key must name a file of the release with the same letter case, and its value must
  // itself be a safe path without NUL bytes.
  EXPECT_TRUE(with([](Release& r) { r.from["a.dll"] = "bin/a.dll"; }));
  EXPECT_FALSE(with([](Release& r) { r.from["A.dll"] = "bin/a.dll"; }));  // no such file, by case
  EXPECT_FALSE(with([](Release& r) { r.from["a.dll"] = "bin/../a.dll"; }));
  EXPECT_FALSE(with([](Release& r) { r.from[std::string("a.dll\0", 6)] = "x"; }));
  EXPECT_FALSE(with([](Release& r) { r.from["a.dll"] = std::string("x\0y", 3); }));
  // A setup step must run one of the release's own file paths, and its creates path must be safe.
  EXPECT_TRUE(with([](Release& r) { r.setup.push_back({"a.dll", {}, "done.txt"}); }));
  EXPECT_FALSE(with([](Release& r) { r.setup.push_back({"a.dll", {}, "C:/done"}); }));
  EXPECT_FALSE(with([](Release& r) { r.setup.push_back({"bin/a.dll", {}, "done"}); }));
  // Languages: no `files` beside them, "{locale}" in the address, a file somewhere.
  Release languages = make_release("1", "https://x/{locale}.zip");
  languages.languages[Locale::enUS] = {{"Data/{locale}/p.MPQ", "y"}};
  EXPECT_TRUE(keep_release(languages));
  // A from key is also accepted when it names a file that appears only in a language list.
  languages.from["Data/{locale}/p.MPQ"] = "p.MPQ";  // a key only in a language list
  EXPECT_TRUE(keep_release(languages));
  Release both = languages;
  both.files.push_back({"a.dll", "x"});
  EXPECT_FALSE(keep_release(both));
  Release no_placeholder = languages;
  no_placeholder.url = "https://x/enUS.zip";
  EXPECT_FALSE(keep_release(no_placeholder));
  Release empty_lists = make_release("1", "https://x/{locale}.zip");
  empty_lists.languages[Locale::enUS] = {};
  empty_lists.languages[Locale::deDE] = {};
  // At least one language list must hold a file.
  EXPECT_FALSE(keep_release(empty_lists));
  Release step_in_language = languages;
  step_in_language.setup.push_back({"Data/{locale}/p.MPQ", {}, "done"});
  // A setup step may not run a file that appears only in a language list.
  EXPECT_FALSE(keep_release(step_in_language));
  Release step_runs_from_value = plain;
  step_runs_from_value.from["a.dll"] = "bin/a.dll";
  step_runs_from_value.setup.push_back({"bin/a.dll", {}, "done"});
  // A step must name the client path (a.dll), not the path inside the archive.
  EXPECT_FALSE(keep_release(step_runs_from_value));
}

TEST(ModsFilter, ModsDroppedAndOrderKept) {
  const std::string bad_release = R"({"version":"0","url":"u","files":[["/etc/passwd","00"]]})";
  const std::string text = list_json(
      mod_json("first") + "," + mod_json("Upper") + "," + mod_json("under_score") + "," + mod_json("") + "," +
      mod_json("my-mod-2", R"(,"platforms":["\\:"],"alternatives":["..","/"],"config":{"a/b":"c"})") + "," +
      mod_json("bad-writes", R"(,"writes":["a/../b"])") + "," + mod_json("bad-after", R"(,"version_in":{"file":"v","after":""})") +
      "," + mod_json("bad-version-file", R"(,"version_in":{"file":"C:v","after":"x"})") + "," +
      R"({"id":"only-bad","name":"N","source":["S","p"],"releases":[)" + bad_release + "]}," +
      R"({"id":"mixed","name":"N","source":["S","p"],"releases":[)" + bad_release +
      R"(,{"version":"1","url":"u","files":[["ok","00"]]}]},)" + mod_json("last"));
  auto mods = read_mods_list(text);
  ASSERT_TRUE(mods) << mods.error().text;
  std::vector<std::string> ids;
  for (const auto& mod : mods->mods) ids.push_back(mod.id);
  // "Upper", "under_score" and the empty id are dropped for their ids. bad-writes, bad-after and
  // bad-version-file are dropped for those members. my-mod-2 stays, so its odd platforms,
  // alternatives and config text are not checked as paths. only-bad is dropped because none of its
  // releases is left. Survivors keep their order.
  EXPECT_EQ(ids, (std::vector<std::string>{"first", "my-mod-2", "mixed", "last"}));
  ASSERT_EQ(mods->mods[2].releases.size(), 1u);
  // Of mixed's two releases, only the good one remains.
  EXPECT_EQ(mods->mods[2].releases[0].version, "1");

  for (const char* field : {"settings", "requires", "excludes", "conflicts"}) {
    // In the JSON each value is a\b, which has a backslash. Each of these four members drops the
    // whole mod when it holds one.
    auto one = read_mods_list(list_json(mod_json("m", std::string(",\"") + field + "\":[\"a\\\\b\"]")));
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->mods.empty()) << field;
  }
}

}  // namespace
}  // namespace tarnwick::core::mods
