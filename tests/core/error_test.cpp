/*
 * Checks the English text core_error_display gives for each Error factory, which errors expose a
 * separate Cause, how lossy_utf8 replaces invalid UTF-8, and that locale codes parse ignoring
 * ASCII case only.
 */
#include "core/error.h"

#include <gtest/gtest.h>

using namespace tarnwick::core;

TEST(ErrorText, EveryCaseHasItsEnglishText) {
  const std::vector<std::pair<Error, std::string>> cases = {
      {Error::io("/c/config.toml", std::make_error_code(std::errc::permission_denied)),
       "/c/config.toml: Permission denied"},
      {Error::not_a_client("/g"), "no Wow.exe found in /g"},
      {Error::unknown_version("/g/Wow.exe"), "could not read the client version from /g/Wow.exe"},
      {Error::no_headers("/g/Wow.exe"), "/g/Wow.exe has no Windows program headers"},
      {Error::unsupported_version({3, 0, 9, 9551}), "client version 3.0.9.9551 is not supported; only 3.3.5a is"},
      {Error::unknown_archive(), "unrecognized archive format"},
      {Error::zip(Cause::of("bad header")), "zip: bad header"},
      {Error::seven_zip(Cause::of("bad")), "7z: bad"},
      {Error::rar(Cause::of("bad")), "rar: bad"},
      {Error::unsafe_entry("../x"), "archive entry escapes the extraction directory: ../x"},
      {Error::no_addon(), "no addon in it: no folder holds a .toc file"},
      {Error::changed({"Foo", "Foo_Options"}), "it has changed: it no longer holds Foo, Foo_Options"},
      {Error::in_addons("/g/Interface/AddOns/X"), "/g/Interface/AddOns/X is in Interface/AddOns already"},
      {Error::checksum("Data/a.MPQ"), "Data/a.MPQ isn't the file its release has"},
      {Error::not_in_release("a.dll"), "a.dll is missing from the download"},
      {Error::undownloaded("https://x/y"), "https://x/y wasn't downloaded"},
      {Error::torrent("no files"), "not a usable torrent: no files"},
      {Error::mpq("/g/Data/patch.MPQ", "is cut short"), "/g/Data/patch.MPQ: is cut short"},
      {Error::foreign({"Data/a.MPQ", "Wow.exe"}), "Data/a.MPQ, Wow.exe in the client folder belong to something else"},
      {Error::foreign({"Wow.exe"}), "Wow.exe in the client folder belongs to something else"},
      {Error::foreign({}), " in the client folder belong to something else"},
      {Error::no_language(), "the client has no language data in its Data folder"},
      {Error::invalid_name("a\"b"), "invalid addon folder name: \"a\\\"b\""},
      {Error::invalid_name("t\tn\n\x01"), "invalid addon folder name: \"t\\tn\\n\\u{1}\""},
      {Error::no_locale(Locale::esES), "the client has no Data/esES folder"},
      {Error::played_locale(Locale::zhTW), "the game plays in zhTW: switch it to another language first"},
      {Error::outside_wtf("/x"), "refusing to delete /x: not inside the installation's WTF folder"},
      {Error::catalog(Cause::of("expected value at line 1 column 1")),
       "invalid catalog: expected value at line 1 column 1"},
      {Error::catalog_version(3),
       "the catalog uses format version 3, which this version of the launcher does not support"},
      {Error::mods("trailing characters"), "invalid list of mods: trailing characters"},
      {Error::mods_version(9),
       "the list of mods uses format version 9, which this version of the launcher does not support"},
      {Error::config_read(Cause::of("x")), "invalid config file: x"},
      {Error::config_write(Cause::of("y")), "could not serialize config: y"},
      {Error::not_an_export("/e.zip", "no addons.toml"), "/e.zip is not an export of the launcher: no addons.toml"},
      {Error::export_version(2),
       "the export uses format version 2, which this version of the launcher does not support"},
      {Error::launch("command", "unclosed quote"), "invalid command: unclosed quote"},
      {Error::not_a_client(std::filesystem::path("/bad\xff/x")), "no Wow.exe found in /bad\xEF\xBF\xBD/x"},
  };
  // Each error is compared against its full expected text.
  for (const auto& [error, text] : cases) EXPECT_EQ(core_error_display(error), text);
}

// io, zip and config_read carry a Cause the caller can read. mods and torrent put their text in
// the message, so cause() is empty for them.
TEST(ErrorText, CausesFollowTheTable) {
  EXPECT_TRUE(cause(Error::io("/p", std::make_error_code(std::errc::io_error))).has_value());
  EXPECT_EQ(cause(Error::zip(Cause::of("z")))->text, "z");
  EXPECT_EQ(cause(Error::config_read(Cause::of("t")))->text, "t");
  // The mods list's reader text is part of the error, not a cause.
  EXPECT_FALSE(cause(Error::mods("m")).has_value());
  EXPECT_FALSE(cause(Error::torrent("r")).has_value());
}

// One invalid byte becomes one replacement character.
TEST(LossyUtf8, ReplacesEachBrokenSequenceOnce) {
  EXPECT_EQ(lossy_utf8("plain"), "plain");
  EXPECT_EQ(lossy_utf8("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(lossy_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  // A truncated three-byte sequence is one replacement, then the next byte.
  EXPECT_EQ(lossy_utf8("\xE2\x82" "A"), "\xEF\xBF\xBD" "A");
  // Surrogates and overlong forms are invalid.
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(lossy_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Only ASCII letter case is ignored. A trailing newline or space, a hyphen, a short code, an empty
// string or an unknown code all fail. locale_code gives back the canonical mixed-case spelling.
TEST(Locales, ParseIgnoringAsciiCaseOnly) {
  EXPECT_EQ(parse_locale("ENUS"), Locale::enUS);
  EXPECT_EQ(parse_locale("EnUs"), Locale::enUS);
  EXPECT_EQ(parse_locale("zhtw"), Locale::zhTW);
  for (const char* bad : {"xxXX", "enUS\n", "en-US", "enU", "enUS ", ""}) EXPECT_FALSE(parse_locale(bad)) << bad;
  EXPECT_EQ(locale_code(Locale::esMX), "esMX");
}
