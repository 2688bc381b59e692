/*
 * Tests errors.h: the message id and named arguments each core::Error maps to, the one-line chain
 * built from nested causes, the capped list of error toasts and the size texts. The mapping test
 * flattens each message's arguments into one string with args_text and gathers the kinds it met,
 * so its case list must keep up with every ErrorKind. The chain tests link Cause values by hand
 * through shared_ptr, each holding the next, and one wraps an Error through core::as_cause.
 */
#include "src/errors.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick;
using core::Cause;
using core::Error;

namespace {

// Joins the arguments in their stored order as name=value pairs separated by "; ": strings go in
// double quotes with no escaping, and any other value is read as a double and printed with fmt's
// "{}", which prints 3.0 as "3", hence "count=1" and "version=3".
std::string args_text(const MessageArgs& args) {
  std::string out;
  for (const auto& [name, value] : args) {
    if (!out.empty()) out += "; ";
    if (auto s = std::get_if<std::string>(&value)) out += name + "=\"" + *s + "\"";
    else out += name + "=" + fmt::format("{}", std::get<double>(value));
  }
  return out;
}

}  // namespace

TEST(ErrorMessages, EveryCaseMapsToItsIdAndArguments) {
  // The io case's expected "No such file or directory" is the platform's wording for this code.
  const auto io = std::make_error_code(std::errc::no_such_file_or_directory);
  const std::vector<std::tuple<Error, std::string, std::string>> cases = {
      {Error::io("/p", io), "error-io", "path=\"/p\"; error=\"No such file or directory\""},
      {Error::not_a_client("/g"), "error-not-a-client", "path=\"/g\""},
      {Error::unknown_version("/g"), "error-unknown-version", "path=\"/g\""},
      {Error::no_headers("/g"), "error-no-headers", "path=\"/g\""},
      {Error::unsupported_version({3, 0, 9, 9551}), "error-unsupported-version", "version=\"3.0.9.9551\""},
      {Error::unknown_archive(), "error-unknown-archive", ""},
      {Error::zip(Cause::of("z")), "error-zip", "error=\"z\""},
      {Error::seven_zip(Cause::of("s")), "error-seven-zip", "error=\"s\""},
      {Error::rar(Cause::of("r")), "error-rar", "error=\"r\""},
      {Error::unsafe_entry("../e"), "error-unsafe-entry", "entry=\"../e\""},
      {Error::no_addon(), "error-no-addon", ""},
      {Error::changed({"A", "B"}), "error-changed", "folders=\"A, B\""},
      {Error::in_addons("/a"), "error-in-addons", "path=\"/a\""},
      {Error::checksum("f"), "error-checksum", "file=\"f\""},
      {Error::not_in_release("f"), "error-not-in-release", "file=\"f\""},
      {Error::undownloaded("u"), "error-undownloaded", "url=\"u\""},
      {Error::torrent("r"), "error-torrent", "reason=\"r\""},
      {Error::mpq("/m", "r"), "error-mpq", "archive=\"/m\"; reason=\"r\""},
      {Error::foreign({"Wow.exe"}), "error-foreign", "count=1; files=\"Wow.exe\""},
      {Error::foreign({"a", "b"}), "error-foreign", "count=2; files=\"a, b\""},
      {Error::no_language(), "error-no-language", ""},
      {Error::invalid_name("a\"b"), "error-invalid-name", "name=\"a\"b\""},
      {Error::no_locale(core::Locale::esES), "error-no-locale", "locale=\"esES\""},
      {Error::played_locale(core::Locale::enUS), "error-played-locale", "locale=\"enUS\""},
      {Error::outside_wtf("/x"), "error-outside-wtf", "path=\"/x\""},
      {Error::catalog(Cause::of("j")), "error-catalog", "error=\"j\""},
      {Error::catalog_version(3), "error-catalog-version", "version=3"},
      {Error::mods("j"), "error-mods", "error=\"j\""},
      {Error::mods_version(4), "error-mods-version", "version=4"},
      {Error::config_read(Cause::of("t")), "error-config-read", "error=\"t\""},
      {Error::config_write(Cause::of("t")), "error-config-write", "error=\"t\""},
      {Error::not_an_export("/e", "r"), "error-not-an-export", "path=\"/e\"; reason=\"r\""},
      {Error::export_version(2), "error-export-version", "version=2"},
      {Error::launch("command", "p"), "error-launch", "setting=\"command\"; problem=\"p\""},
  };
  // Kinds go into a set, so the two foreign cases count once; the size check fails as soon as an
  // ErrorKind has no case here.
  std::set<core::ErrorKind> kinds;
  for (const auto& [error, id, args] : cases) {
    const auto m = error_message(error);
    EXPECT_EQ(m.id, id);
    EXPECT_EQ(args_text(m.args), args) << id;
    kinds.insert(error.kind);
  }
  EXPECT_EQ(kinds.size(), static_cast<std::size_t>(core::ERROR_KIND_COUNT));
}

TEST(ErrorChain, CausesAreAppendedUnlessAlreadyContained) {
  Cause third{"disk full", nullptr};
  // make_shared copies the Cause it is given, so each outer Cause holds its own copy of the chain
  // below it.
  Cause second{"write failed", std::make_shared<Cause>(third)};
  Cause first{"could not save", std::make_shared<Cause>(second)};
  // Each cause's text is appended after ": ".
  EXPECT_EQ(error_chain_text(first), "could not save: write failed: disk full");

  // A contained cause is skipped, and the chain goes on past it.
  Cause inner{"timed out", nullptr};
  Cause contained{"request", std::make_shared<Cause>(inner)};
  Cause outer{"request failed", std::make_shared<Cause>(contained)};
  // "request" is already inside "request failed", so it is skipped, yet its own cause "timed out"
  // still follows.
  EXPECT_EQ(error_chain_text(outer), "request failed: timed out");

  Cause empty{"", nullptr};
  Cause with_empty{"top", std::make_shared<Cause>(empty)};
  // An empty cause adds nothing, not even the ": ".
  EXPECT_EQ(error_chain_text(with_empty), "top");

  // An Error met as a cause gives its English text.
  Cause wrapping{"could not install", std::make_shared<Cause>(core::as_cause(Error::no_addon()))};
  // The wrapped no_addon error contributes its English message, a text that itself holds a colon.
  EXPECT_EQ(error_chain_text(wrapping), "could not install: no addon in it: no folder holds a .toc file");
}

TEST(Toasts, AtMostFiveWithoutRepeats) {
  Toasts toasts;
  for (int i = 1; i <= 5; ++i) push_error_toast(toasts, fmt::format("t{}", i));
  // A toast already in the list is not added again, and the one there keeps its place.
  push_error_toast(toasts, "t3");
  EXPECT_EQ(toasts, (Toasts{"t1", "t2", "t3", "t4", "t5"}));
  // A sixth distinct toast drops the oldest, t1, so five remain.
  push_error_toast(toasts, "t6");
  EXPECT_EQ(toasts, (Toasts{"t2", "t3", "t4", "t5", "t6"}));
}

TEST(FormatSize, UnitsAndRounding) {
  // Below 1 MiB sizes are whole KB rounded up (0 → 0, 1 → 1, 1025 → 2, 1048575 → 1024); from
  // 1048576 they are MB with one decimal, so 1.25 MiB shows 1.2 and 1.75 MiB shows 1.8; one byte
  // under 1 GiB still prints 1024.0 MB; from 1073741824 they are GB, and UINT64_MAX, one byte
  // under 2^34 GiB, prints 17179869184.0 GB.
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0 KB"},
      {1, "1 KB"},
      {1024, "1 KB"},
      {1025, "2 KB"},
      {1048575, "1024 KB"},
      {1048576, "1.0 MB"},
      {1310720, "1.2 MB"},
      {1835008, "1.8 MB"},
      {1073741823, "1024.0 MB"},
      {1073741824, "1.0 GB"},
      {17179869184ull, "16.0 GB"},
      {UINT64_MAX, "17179869184.0 GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(format_size(bytes), text) << bytes;
}
