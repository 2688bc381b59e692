// A mod resolved for a client's languages, its downloads, and the names a mod
// owns in a client.
#include <gtest/gtest.h>

#include "core/clients/marker.h"
#include "core/mods/files.h"
#include "core/mods/locales.h"
#include "tests/core/client_tree.h"
#include "tests/core/mods_support.h"

namespace tarnwick::core::mods {
namespace {

using testing::ClientTree;
using L = Locale;

// Builds a release with no shared files whose URL carries the placeholder, so each language is its
// own download: enUS owns two templated paths with digests aa and bb, and deDE owns one with cc.
Release per_language() {
  Release r = make_release("2", "https://x/{locale}.zip");
  r.languages[L::enUS] = {{"Data/{locale}/patch-{locale}-4.MPQ", "aa"}, {"Interface/{locale}.txt", "bb"}};
  r.languages[L::deDE] = {{"Data/{locale}/patch-{locale}-4.MPQ", "cc"}};
  return r;
}

// Locale folders under Data are matched ignoring case, so "dede" counts as deDE, and deDE is
// listed before frFR although frFR was made first. Without a Config.wtf the played locale comes
// out as deDE here.
TEST(ModsLocales, ClientLocalesAndPlayedLocale) {
  ClientTree client;
  client.folder("Data/frFR");
  client.folder("Data/dede");
  // xxXX is a folder under Data, yet it is not a known locale, so it adds nothing.
  client.file("Data/xxXX/readme.txt");
  auto locales = read_client_locales(client.root());
  EXPECT_EQ(locales.locales, (std::vector<L>{L::deDE, L::frFR}));
  EXPECT_EQ(locales.played, L::deDE);
  // The locale set in Config.wtf overrides the folder fallback, and a CRLF line ending is still
  // read.
  client.file("WTF/Config.wtf", "SET locale \"frFR\"\r\n");
  EXPECT_EQ(read_client_locales(client.root()).played, L::frFR);

  // A client with no Data locale folders and no config gives an empty list and no played locale.
  ClientTree bare;
  EXPECT_EQ(read_client_locales(bare.root()).locales, std::vector<L>{});
  EXPECT_EQ(read_client_locales(bare.root()).played, std::nullopt);
}

TEST(ModsLocales, PlaceholderFilling) {
  // Every occurrence of the placeholder is replaced. With no locale, a template without the
  // placeholder passes through, while one that needs it gives nullopt. An unclosed "{locale" is
  // left as literal text.
  EXPECT_EQ(expand_locale("a/{locale}/{locale}", L::enGB), "a/enGB/enGB");
  EXPECT_EQ(expand_locale("plain", std::nullopt), "plain");
  EXPECT_EQ(expand_locale("a/{locale}", std::nullopt), std::nullopt);
  EXPECT_EQ(expand_locale("{locale", L::enGB), "{locale");
  using Pairs = std::vector<std::pair<std::optional<L>, std::string>>;
  // One pair comes out per given locale, in the given order. With no locales, only a
  // placeholder-free template gives a single pair with a null locale.
  EXPECT_EQ(expand_locales("Data/{locale}/patch-{locale}-4.MPQ", {L::deDE, L::frFR}),
            (Pairs{{L::deDE, "Data/deDE/patch-deDE-4.MPQ"}, {L::frFR, "Data/frFR/patch-frFR-4.MPQ"}}));
  EXPECT_EQ(expand_locales("x", {}), (Pairs{{std::nullopt, "x"}}));
  EXPECT_EQ(expand_locales("{locale}", {}), std::nullopt);
  // Templated entries fan out once per locale, in locale order, and plain entries appear once, so
  // "a{locale}", "b" over deDE and enUS gives adeDE, aenUS, b.
  EXPECT_EQ(expand_locales_list({"a{locale}", "b"}, {L::deDE, L::enUS}),
            (std::vector<std::string>{"adeDE", "aenUS", "b"}));
  // One entry needing an absent locale fails the whole list.
  EXPECT_EQ(expand_locale_list({"a", "{locale}"}, std::nullopt), std::nullopt);
}

// The client has deDE, enGB and enUS, and the release covers only deDE and enUS. Without an
// instead language, each covered client language gets its own files, sorted by path, and enGB gets
// nothing.
TEST(ModsLocales, PerLanguageReleaseWithAndWithoutInstead) {
  const std::vector<L> client{L::deDE, L::enGB, L::enUS};
  auto plain = localize_release(per_language(), L::enUS, client, std::nullopt);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->files, (std::vector<FilePair>{{"Data/deDE/patch-deDE-4.MPQ", "cc"},
                                                 {"Data/enUS/patch-enUS-4.MPQ", "aa"},
                                                 {"Interface/enUS.txt", "bb"}}));
  EXPECT_TRUE(plain->from.empty());
  // The URL keeps its placeholder. expand_release_paths fills it in, grouping the paths by the
  // language whose download holds them.
  EXPECT_EQ(plain->url, "https://x/{locale}.zip");
  EXPECT_EQ(expand_release_paths(*plain),
            (std::vector<ReleaseDownload>{{"https://x/deDE.zip", {"Data/deDE/patch-deDE-4.MPQ"}},
                                          {"https://x/enUS.zip", {"Data/enUS/patch-enUS-4.MPQ", "Interface/enUS.txt"}}}));

  // With enUS as instead, enGB receives copies of enUS's files under enGB names. They are grouped
  // under the enUS key because that download supplies them, so the map still has only two keys:
  // deDE and enUS.
  auto instead = localize_release(per_language(), L::enUS, client, L::enUS);
  ASSERT_TRUE(instead);
  const std::vector<FilePair> en{{"Data/enGB/patch-enGB-4.MPQ", "aa"},
                                 {"Interface/enGB.txt", "bb"},
                                 {"Data/enUS/patch-enUS-4.MPQ", "aa"},
                                 {"Interface/enUS.txt", "bb"}};
  EXPECT_EQ(instead->languages.at(L::enUS), en);
  EXPECT_EQ(instead->languages.size(), 2u);
  // The enGB files come from the enUS download, under their enUS names.
  EXPECT_EQ(instead->from, (std::map<std::string, std::string>{
                               {"Data/enGB/patch-enGB-4.MPQ", "Data/enUS/patch-enUS-4.MPQ"},
                               {"Interface/enGB.txt", "Interface/enUS.txt"}}));
  // The enUS download now carries four paths: its own two plus the two enGB copies.
  const auto downloads = expand_release_paths(*instead);
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(downloads[1].url, "https://x/enUS.zip");
  EXPECT_EQ(downloads[1].paths.size(), 4u);

  // An instead language the release lacks is no help.
  auto lacking = localize_release(per_language(), L::enUS, client, L::frFR);
  ASSERT_TRUE(lacking);
  EXPECT_EQ(lacking->files.size(), 3u);
  // A `from` entry of a language path: the instead copy takes its value in the downloaded language.
  Release mapped = per_language();
  mapped.from["Interface/{locale}.txt"] = "text/{locale}/x.txt";
  auto with_from = localize_release(mapped, L::enUS, client, L::enUS);
  ASSERT_TRUE(with_from);
  EXPECT_EQ(with_from->from.at("Interface/enGB.txt"), "text/enUS/x.txt");
  EXPECT_EQ(with_from->from.at("Interface/enUS.txt"), "text/enUS/x.txt");
  EXPECT_EQ(with_from->from.at("Interface/deDE.txt"), "text/deDE/x.txt");
}

// A shared templated file is expanded for every client locale with the same digest, and its `from`
// key and value expand together. Results are sorted by path, so both Data paths come before a.dll.
TEST(ModsLocales, WhatMakesAModUnresolvable) {
  Mod mod = make_mod("m", "M");
  mod.releases.push_back(make_release("1", "u", {{"Data/{locale}/x.MPQ", "aa"}, {"a.dll", "bb"}}));
  mod.releases[0].from["Data/{locale}/x.MPQ"] = "x-{locale}.MPQ";
  auto two = localize_mod(mod, L::deDE, {L::deDE, L::frFR}, std::nullopt);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->releases[0].files, (std::vector<FilePair>{{"Data/deDE/x.MPQ", "aa"}, {"Data/frFR/x.MPQ", "aa"}, {"a.dll", "bb"}}));
  EXPECT_EQ(two->releases[0].from, (std::map<std::string, std::string>{{"Data/deDE/x.MPQ", "x-deDE.MPQ"},
                                                                       {"Data/frFR/x.MPQ", "x-frFR.MPQ"}}));
  // With no played locale and no client locales, the shared templated file cannot be expanded, so
  // the mod cannot be resolved.
  EXPECT_FALSE(localize_mod(mod, std::nullopt, {}, std::nullopt));

  // The per-language release with no client locales yields empty files rather than a failure.
  Mod plain = make_mod("p", "P");
  plain.releases.push_back(make_release("1", "u", {{"a.dll", "bb"}}));
  plain.releases.push_back(per_language());
  auto no_locales = localize_mod(plain, std::nullopt, {}, std::nullopt);
  ASSERT_TRUE(no_locales);
  EXPECT_TRUE(no_locales->releases[1].files.empty());

  // Fields filled with the played locale alone need one, even with Data locales.
  const auto without_played = [&](auto change) {
    Mod m = plain;
    change(m);
    return localize_mod(m, std::nullopt, {L::deDE}, std::nullopt).has_value();
  };
  // A settings template can still be filled from the Data locales.
  EXPECT_TRUE(without_played([](Mod& m) { m.settings = {"WTF/{locale}.txt"}; }));
  // requires_, excludes, the version_in path, a setup entry's third field and a `from` value under
  // a non-templated key each make resolution fail without a played locale.
  EXPECT_FALSE(without_played([](Mod& m) { m.requires_ = {"Data/{locale}"}; }));
  EXPECT_FALSE(without_played([](Mod& m) { m.excludes = {"Data/{locale}"}; }));
  EXPECT_FALSE(without_played([](Mod& m) { m.version_in = VersionIn{"{locale}.txt", "v"}; }));
  EXPECT_FALSE(without_played([](Mod& m) { m.releases[0].setup = {{"a.dll", {}, "{locale}.done"}}; }));
  EXPECT_FALSE(without_played([](Mod& m) { m.releases[0].from["a.dll"] = "{locale}/a.dll"; }));
}

// The client has deDE, enGB and enUS folders and plays enGB. The release covers deDE and enUS, so
// enGB is the one missing language.
TEST(ModsLocales, ClientFolderResolutionAndMissingLanguages) {
  ClientTree client;
  client.folder("Data/deDE");
  client.folder("Data/enGB");
  client.folder("Data/enUS");
  client.file("WTF/Config.wtf", "SET locale \"enGB\"\n");
  Mod mod = make_mod("lang", "Lang");
  mod.releases.push_back(per_language());
  EXPECT_EQ(list_missing_languages(client.root(), mod.releases), std::vector<L>{L::enGB});
  // No releases, or releases without per-language files, leave nothing missing.
  EXPECT_EQ(list_missing_languages(client.root(), {}), std::vector<L>{});
  EXPECT_EQ(list_missing_languages(client.root(), {make_release("1", "u", {{"a", "b"}})}), std::vector<L>{});

  // With no marker the three files of deDE and enUS are listed. effective_instead echoes an asked
  // language and gives none when none is asked.
  auto no_marker = list_mod_files(mod, client.root());
  ASSERT_TRUE(no_marker);
  EXPECT_EQ(no_marker->releases[0].files.size(), 3u);
  EXPECT_EQ(effective_instead(client.root(), mod, std::nullopt), std::nullopt);
  EXPECT_EQ(effective_instead(client.root(), mod, L::enUS), L::enUS);

  // The marker's fourth field records enUS as the instead language. list_mod_files then adds the
  // two enGB copies, giving 5 files, and effective_instead returns enUS unasked.
  ASSERT_TRUE(update_client_marker(client.root(), [](ClientMarker& m) {
    m.mods["lang"] = ModMarker{"2", "https://x/{locale}.zip", true, L::enUS, {}};
  }));
  auto recorded = list_mod_files(mod, client.root());
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->releases[0].files.size(), 5u);
  EXPECT_EQ(effective_instead(client.root(), mod, std::nullopt), L::enUS);

  // A client that lacks none of the first release's languages keeps no instead.
  client.folder("Data/enGB");
  Mod complete = mod;
  complete.releases[0].languages[L::enGB] = {{"x", "y"}};
  EXPECT_EQ(effective_instead(client.root(), complete, L::enUS), std::nullopt);
}

TEST(ModsFiles, AlternativesAndNameSets) {
  std::vector<Mod> mods(4);
  mods[0].id = "a";
  // a lists b, itself and an unknown id, and c lists a.
  mods[0].alternatives = {"b", "a", "ghost"};
  mods[1].id = "b";
  mods[2].id = "c";
  mods[2].alternatives = {"a"};
  mods[3].id = "d";
  const auto ids = [](const std::vector<const Mod*>& found) {
    std::vector<std::string> out;
    for (const Mod* m : found) out.push_back(m->id);
    return out;
  };
  // Alternatives count from either side: a gets b from its own list and c from c's list. Its own
  // id and unknown ids are skipped, and the order follows the mods vector.
  EXPECT_EQ(ids(find_alternative_mods(mods, mods[0])), (std::vector<std::string>{"b", "c"}));
  // b lists nothing, yet it gets a because a lists b.
  EXPECT_EQ(ids(find_alternative_mods(mods, mods[1])), (std::vector<std::string>{"a"}));
  EXPECT_EQ(ids(find_alternative_mods(mods, mods[3])), std::vector<std::string>{});

  Mod m = make_mod("m", "M");
  m.settings = {"WTF/m.txt"};
  m.writes = {"m.log"};
  m.releases.push_back(make_release("2", "u", {{"a.dll", "1"}, {"Data/x.MPQ", "2"}}));
  m.releases[0].setup = {{"a.dll", {}, "done"}};
  m.releases.push_back(make_release("1", "u", {{"a.dll", "0"}, {"A.DLL", "0"}}));
  // Created names are the writes plus each setup entry's third field.
  EXPECT_EQ(list_mod_created_names(m), (std::set<std::string>{"done", "m.log"}));
  // File names add the settings and the files of every release, older ones included. Names
  // differing only in case stay separate entries.
  EXPECT_EQ(list_mod_file_names(m),
            (std::set<std::string>{"A.DLL", "Data/x.MPQ", "WTF/m.txt", "a.dll", "done", "m.log"}));
}

// The client's only Data locale is enGB, so first's templated file becomes data/engb/one.mpq.
// Owner keys are lowercased.
TEST(ModsFiles, OwnerMapOfInstalledMods) {
  ClientTree client;
  client.folder("Data/enGB");
  Mod first = make_mod("first", "First");
  first.settings = {"WTF/first.txt"};
  first.releases.push_back(make_release("2", "u", {{"Shared.dll", "1"}, {"Data/{locale}/one.MPQ", "2"}}));
  first.releases.push_back(make_release("1", "u", {{"old-only.dll", "1"}}));
  Mod second = make_mod("second", "Second");
  second.releases.push_back(make_release("9", "u", {{"shared.DLL", "1"}, {"two.dll", "2"}}));
  second.releases.push_back(make_release("8", "u", {{"eight.dll", "1"}}));
  Mod absent = make_mod("absent", "Absent");
  absent.releases.push_back(make_release("1", "u", {{"absent.dll", "1"}}));
  // absent has no marker entry, so its file on disk is claimed by no one.
  client.file("absent.dll", "present but not recorded");
  // first is recorded at version 2, so only release 2's files and its settings are claimed, and
  // old-only.dll is not. second's recorded version matches none of its releases, so files from
  // both its releases are claimed.
  ASSERT_TRUE(update_client_marker(client.root(), [](ClientMarker& m) {
    m.mods["first"] = make_marker("2", "u");
    m.mods["second"] = make_marker("gone", "u");  // no longer listed: every name it may write
  }));
  // Shared.dll and shared.DLL are one key, and it maps to first, which is listed before second.
  const auto owners = collect_mod_files({first, second, absent}, client.root());
  EXPECT_EQ(owners, (std::map<std::string, std::string>{{"data/engb/one.mpq", "first"},
                                                        {"eight.dll", "second"},
                                                        {"shared.dll", "first"},
                                                        {"two.dll", "second"},
                                                        {"wtf/first.txt", "first"}}));
}

TEST(ModsFiles, ModPathsForOneLocaleAndDllNames) {
  Mod m = make_mod("m", "M");
  m.settings = {"WTF/{locale}.txt"};
  Release one = make_release("1", "u", {{"A.dll", "1"}, {"WTF/{locale}.txt", "2"}});
  Release two = make_release("2", "https://x/{locale}");
  two.languages[L::deDE] = {{"Data/{locale}/x.MPQ", "3"}};
  two.languages[L::enUS] = {{"A.dll", "4"}};
  m.releases = {one, two};
  // Walks the given releases with enGB as the locale. Each path is lowercased, and duplicates are
  // not removed.
  ModPathWalk walk(m, m.releases, L::enGB);
  std::vector<std::string> paths;
  while (auto p = next_mod_path(walk)) paths.push_back(*p);
  // Release one's WTF/{locale}.txt, which the mod also lists as a setting, does not appear. deDE's
  // templated path is expanded with the walk's locale, giving engb.
  EXPECT_EQ(paths, (std::vector<std::string>{"a.dll", "data/engb/x.mpq", "a.dll"}));
  ModPathWalk empty(m, {}, L::enGB);
  EXPECT_EQ(next_mod_path(empty), std::nullopt);

  // Only names at the top level ending in .dll, in any case, are kept, minus the extension, in
  // input order. Data/x.dll, x.dlls and dll are dropped, and .dll gives an empty name.
  EXPECT_EQ(collect_strings({"D3D9.dll", "Foo.DLL", "Data/x.dll", "x.dlls", "Bar.Dll", ".dll", "dll"}),
            (std::vector<std::string>{"D3D9", "Foo", "Bar", ""}));
}

}  // namespace
}  // namespace tarnwick::core::mods
