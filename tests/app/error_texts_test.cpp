// The window texts of errors, in English.
#include <gtest/gtest.h>

#include <system_error>

#include "core/error.h"
#include "src/errors.h"
#include "src/i18n.h"

namespace {

using tarnwick::core::Error;

// Each test starts with English applied, since the texts are rendered through the current
// language.
class ErrorTexts : public ::testing::Test {
 protected:
  void SetUp() override { tarnwick::apply_language(*fluent::parse_language_identifier("en")); }
};

TEST_F(ErrorTexts, AreTheEnglishMessages) {
  // The expected text reuses the platform's own message for this code, so the test does not depend
  // on its wording.
  const std::string denied = std::make_error_code(std::errc::permission_denied).message();
  // The two foreign cases show the file count choosing the verb, one file "belongs" and two
  // "belong", with the names joined by ", ".
  const std::pair<Error, std::string> cases[] = {
      {Error::io("/games/wow/WTF", std::make_error_code(std::errc::permission_denied)), "/games/wow/WTF: " + denied},
      {Error::foreign({"Wow.exe"}), "Wow.exe in the client folder belongs to something else"},
      {Error::foreign({"Wow.exe", "Data/common.MPQ"}),
       "Wow.exe, Data/common.MPQ in the client folder belong to something else"},
      {Error::catalog_version(3),
       "the list of addons uses format version 3, which this version of the launcher does not support"},
      {Error::unsupported_version({3, 0, 9, 9551}), "version 3.0.9.9551 is not supported; only 3.3.5a is"},
      {Error::invalid_name("a\"b"), "invalid addon folder name: a\"b"},
      {Error::no_locale(tarnwick::core::Locale::esMX), "the client has no Data/esMX folder"},
      {Error::changed({"A", "B"}), "it has changed: it no longer holds A, B"},
      {Error::unknown_archive(), "the file is not a zip, 7z or rar archive"},
      {Error::launch("command", "unclosed quote"), "invalid command: unclosed quote"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(tarnwick::error_text(error), text);
}

TEST_F(ErrorTexts, ChainDoesNotRepeatTheIoCause) {
  // For an io error the chain equals the message itself: the io cause already follows the path and
  // is not added a second time.
  const auto error = Error::io("/games/wow", std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(tarnwick::error_chain_text(error),
            "/games/wow: " + std::make_error_code(std::errc::no_such_file_or_directory).message());
  // A zip error with a cause gives "zip: " followed by the cause's text.
  EXPECT_EQ(tarnwick::error_chain_text(Error::zip(tarnwick::core::Cause::of("bad header"))), "zip: bad header");
}

}  // namespace
