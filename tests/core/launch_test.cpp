// The launch environment: shell words, env words, the mods' DLL overrides and
// the lookup of the program that starts the game.
#include "core/launch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/mods/files.h"
#include "tests/core/client_tree.h"

namespace tarnwick::core {
namespace {

using testing::ClientTree;
namespace fs = std::filesystem;
using Words = std::vector<std::string>;

TEST(ShellWords, SplitsAsAShellWithoutExpanding) {
  // Single quotes keep everything literally. Inside double quotes, a backslash escapes only ", $
  // and \, so "\n" stays two characters. A bare backslash quotes the next character. Quoted and
  // unquoted parts next to each other form one word, '' yields one empty word, and $, ~ and * are
  // never expanded.
  const std::vector<std::pair<std::string, Words>> cases = {
      {"", {}},
      {"  \t ", {}},
      {"wine", {"wine"}},
      {"  proton   run ", {"proton", "run"}},
      {"'/opt/my wine/bin/wine' --x", {"/opt/my wine/bin/wine", "--x"}},
      {"\"a \\\"b\\\" \\$HOME \\\\ \\n\"", {"a \"b\" $HOME \\ \\n"}},
      {"a\\ b c\\'d", {"a b", "c'd"}},
      {"x'y'\"z\"", {"xyz"}},
      {"''", {""}},
      {"$HOME ~ *", {"$HOME", "~", "*"}},
  };
  for (const auto& [text, words] : cases) {
    auto got = split_shell_words(text);
    ASSERT_TRUE(got) << text << ": " << got.error();
    EXPECT_EQ(*got, words) << text;
  }
  // A quote or backslash that is still open at the end fails with its own message instead of
  // giving words.
  EXPECT_EQ(split_shell_words("'open").error(), "a single quote is not closed");
  EXPECT_EQ(split_shell_words("a \"open").error(), "a double quote is not closed");
  EXPECT_EQ(split_shell_words("a\\").error(), "a backslash ends it");
}

TEST(EnvWords, GiveEntriesOrALaunchError) {
  // The text is split as shell words, so a quoted value can hold spaces. A value may be empty or
  // contain further '=' signs, because only the first '=' splits name from value.
  auto ok = parse_env_words("A=1 WINEDEBUG=-all 'B_2=two words' C= D=x=y");
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, (Words{"A=1", "WINEDEBUG=-all", "B_2=two words", "C=", "D=x=y"}));

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"A=1 lonely", "invalid environment variables: lonely is not NAME=value"},
      {"=x", "invalid environment variables: =x is not NAME=value"},
      {"MY-VAR=1", "invalid environment variables: MY-VAR is not a variable name"},
      {"A='1", "invalid environment variables: a single quote is not closed"},
  };
  // Each failure has kind Launch and carries the "invalid environment variables: " prefix. A bad
  // name (empty, or containing '-') and an unclosed quote each give their own reason.
  for (const auto& [text, message] : bad) {
    auto got = parse_env_words(text);
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error().kind, ErrorKind::Launch);
    EXPECT_EQ(core_error_display(got.error()), message);
  }
}

TEST(ModFiles, CollectStringsGivesTopLevelDllNames) {
  // Only names without a slash that end in ".dll", in any letter case, are kept, with the suffix
  // cut off. "x.dlls" and "readme.txt" are dropped, and ".dll" becomes an empty name.
  EXPECT_EQ(collect_strings({"D3D9.dll", "Foo.DLL", "Data/x.dll", "x.dlls", "Bar.Dll", ".dll", "readme.txt"}),
            (Words{"D3D9", "Foo", "Bar", ""}));
}

TEST(ModFiles, DllOverridesCoverEveryModOnce) {
  ClientMarker marker;
  // A marker with no mods gives no override text at all.
  EXPECT_EQ(mod_dll_overrides(marker), std::nullopt);
  marker.mods["hd"].files = {{"d3d9.dll", {}}, {"Data/patch-x.MPQ", {}}, {"dxvk.conf", {}}};
  marker.mods["input"].files = {{"dinput8.dll", {}}, {"D3D9.DLL", {}}, {".dll", {}}};
  // Names from every mod are lower-cased, and d3d9 and D3D9.DLL count once. The empty name from
  // ".dll" is dropped, and "=n,b" is added once after the comma-joined list.
  EXPECT_EQ(mod_dll_overrides(marker), "d3d9,dinput8=n,b");
}

TEST(FindProgram, SearchesLikeAShell) {
  ClientTree tree;
  const auto bin = tree.folder("bin");
  const auto other = tree.folder("other");
  tree.file("bin/plain", "data");  // not executable
  tree.file("other/plain", "#!/bin/sh\n");
  // owner_all adds the execute bit. bin/plain keeps the permissions the tree gives it, which leave
  // it unrunnable.
  fs::permissions(other / "plain", fs::perms::owner_all);
  tree.folder("bin/dir");
  tree.file("client/tools/run.sh", "#!/bin/sh\n");
  fs::permissions(tree / "client/tools/run.sh", fs::perms::owner_all);
  const auto client = tree / "client";
  const std::string path = bin.string() + ":" + other.string();

  // A later runnable match wins over one that can't run.
  EXPECT_EQ(find_program("plain", path, client).value(), other / "plain");
  // A name with a slash is taken from the client folder.
  EXPECT_EQ(find_program("tools/run.sh", path, client).value(), client / "tools/run.sh");

  auto missing = find_program("nowhere", path, client);
  ASSERT_FALSE(missing);
  EXPECT_EQ(std::get<ProgramMissing>(missing.error()).program, "nowhere");

  // When the only match cannot run, the result is ProgramNotRunnable with the system's reason
  // text, not ProgramMissing.
  auto refused = find_program("plain", bin.string(), client);
  ASSERT_FALSE(refused);
  EXPECT_EQ(std::get<ProgramNotRunnable>(refused.error()).error, "Permission denied");
  auto folder = find_program("dir", bin.string(), client);
  ASSERT_FALSE(folder);
  EXPECT_TRUE(std::holds_alternative<ProgramNotRunnable>(folder.error()));
  EXPECT_TRUE(std::holds_alternative<ProgramMissing>(find_program("tools/none", path, client).error()));
}

TEST(LaunchEnv, AddsTheModsDllsBeforeTheUsersOverridesAndLooksTheProgramUp) {
  ClientTree tree;
  tree.file("Wow.exe");
  ASSERT_TRUE(update_client_marker(tree.root(), [](ClientMarker& m) { m.mods["hd"].files = {{"d3d9.dll", {}}}; }));

  ::unsetenv("WINEDLLOVERRIDES");
  auto plain = parse_launch_env(tree.root(), "WINEDEBUG=-all", "sh");
  ASSERT_TRUE(plain);
  // The user's words come first, and the generated WINEDLLOVERRIDES word is added after them.
  EXPECT_EQ(*plain, (Words{"WINEDEBUG=-all", "WINEDLLOVERRIDES=d3d9=n,b"}));

  auto words = parse_launch_env(tree.root(), "WINEDLLOVERRIDES=mscoree=", "sh");
  ASSERT_TRUE(words);
  // A WINEDLLOVERRIDES from the words is merged into one entry: the mods' DLLs, then ';', then the
  // user's value.
  EXPECT_EQ(*words, (Words{"WINEDLLOVERRIDES=d3d9=n,b;mscoree="}));

  ::setenv("WINEDLLOVERRIDES", "winemenubuilder.exe=d", 1);
  auto inherited = parse_launch_env(tree.root(), "", "sh");
  ::unsetenv("WINEDLLOVERRIDES");
  ASSERT_TRUE(inherited);
  EXPECT_EQ(*inherited, (Words{"WINEDLLOVERRIDES=d3d9=n,b;winemenubuilder.exe=d"}));

  // The PATH the words give is the one searched.
  auto lost = parse_launch_env(tree.root(), "PATH=/nonexistent", "sh");
  ASSERT_FALSE(lost);
  // Lookup failures and word errors come back as different alternatives of one error variant.
  EXPECT_TRUE(std::holds_alternative<ProgramMissing>(lost.error()));
  auto bad = parse_launch_env(tree.root(), "oops", "sh");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(std::holds_alternative<Error>(bad.error()));
}

}  // namespace
}  // namespace tarnwick::core
