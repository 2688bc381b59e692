// A mod's state in a client: recorded installs and their problems, hand
// installs adopted or left unknown, native DLLs and manual versions.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/digest.h"
#include "core/mods/check.h"
#include "core/mods/files.h"
#include "core/mods/manual_version.h"
#include "core/mods/status.h"
#include "tests/core/client_tree.h"
#include "tests/core/mods_support.h"
#include "tests/core/pe_fixture.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;
using testing::ClientTree;
namespace p = problem;

// Mod "hd" with two releases: 2 (current) and 1.
struct Fixture {
  // Tests check_mod on a temporary client: the problems a recorded install reports, how stored
  // stamps spare rehashing, and hand installs that are adopted into the marker or left unknown. It
  // also covers find_native_dlls and reading a manual version from a DLL's version resource or
  // from text. Fixture gives each test a client with a Data/enUS folder and the mod hd. put writes
  // files whose content matches a release's digests, record writes the mod's marker entry, and
  // check runs check_mod and turns a failed check into a test failure.
  ClientTree client;
  Mod mod = make_mod("hd", "HD");
  Fixture() {
    client.folder("Data/enUS");
    mod.settings = {"WTF/hd.txt"};
    mod.config = {{"gxApi", "d3d9"}};
    Release two = make_release("2", "https://x/2.zip", {{"D3D9.DLL", sha256_hex("dll 2")}, {"Data/patch-H.MPQ", sha256_hex("mpq 2")}});
    // The setup's hd.done is the name a NotSetUp problem reports.
    two.setup = {{"D3D9.DLL", {}, "hd.done"}};
    Release one = make_release("1", "https://x/1.zip", {{"D3D9.DLL", sha256_hex("dll 1")}, {"Data/patch-H.MPQ", sha256_hex("mpq 1")},
                                                {"WTF/hd.txt", sha256_hex("settings")}});
    mod.releases = {two, one};
  }
  void put(const std::string& version) {
    // The fixture writes d3d9.dll while releases list D3D9.DLL, so every check also relies on
    // case-insensitive names.
    client.file("d3d9.dll", "dll " + version);
    // The digests of each release were made from "dll " and "mpq " plus its version, so put("1")
    // writes "dll 1" and "mpq 1".
    client.file("Data/patch-H.MPQ", "mpq " + version);
  }
  void record(const std::string& version, bool set_up = true) {
    ASSERT_TRUE(update_client_marker(client.root(), [&](ClientMarker& m) {
      // The url u differs from every release url.
      m.mods["hd"] = ModMarker{version, "u", set_up, std::nullopt, {}};
    }));
  }
  std::optional<Status> check(std::vector<const Mod*> alternatives = {}, CheckOptions options = {}) {
    auto r = check_mod(client.root(), mod, alternatives, options);
    EXPECT_TRUE(r);
    // A failed check gives nullopt only after the EXPECT has failed, so it cannot pass silently as
    // "not installed".
    return r ? *r : std::nullopt;
  }
};

TEST(ModsStatus, RecordedInstallsAndTheirProblems) {
  {
    Fixture f;
    EXPECT_EQ(f.check(), std::nullopt);  // not installed
    f.put("2");
    f.record("2");
    f.client.file("hd.done");
    EXPECT_EQ(f.check(), (Status{"2", {}}));
  }
  {
    Fixture f;
    f.put("2");
    // The record's set_up is false, so NotSetUp is reported even though hd.done exists.
    f.record("2", false);
    f.client.file("hd.done");
    fs::remove(f.client / "Data/patch-H.MPQ");
    f.client.file("d3d9.dll", "changed");
    // The config starts with a UTF-8 byte order mark and ends its line with CRLF, yet gxApi is
    // still read as opengl.
    f.client.file("WTF/Config.wtf", "\xEF\xBB\xBFSET gxApi \"opengl\"\r\n");
    const auto status = f.check();
    // Problems come in this order, each naming the file as the release spells it (D3D9.DLL, not
    // d3d9.dll). Config holds the key, the value found and the value wanted.
    EXPECT_EQ(status, (Status{"2",
                              {p::Missing{{"Data/patch-H.MPQ"}}, p::Changed{{"D3D9.DLL"}}, p::NotSetUp{{"hd.done"}},
                               p::Config{{{"gxApi", "opengl", "d3d9"}}}}}));
    // debug_text gives a fixed debug form of the status, which this pins character for character.
    EXPECT_EQ(debug_text(*status),
              "Status { release: Some(\"2\"), problems: [Missing([\"Data/patch-H.MPQ\"]), Changed([\"D3D9.DLL\"]), "
              "NotSetUp([\"hd.done\"]), Config([(\"gxApi\", \"opengl\", \"d3d9\")])] }");
  }
  {
    Fixture f;
    f.put("2");
    f.record("0.9");
    f.client.file("WTF/Config.wtf", "SET gxApi \"D3D9\"\n");  // the same ignoring case
    // Only Unlisted is reported for a recorded version that no release lists.
    EXPECT_EQ(f.check(), (Status{"0.9", {p::Unlisted{"0.9"}}}));
  }
}

TEST(ModsStatus, StampsSpareReadsAndAreNoted) {
  Fixture f;
  f.put("2");
  f.record("2");
  f.client.file("hd.done");
  std::uint64_t read = 0;
  // The callback adds up the bytes hashed. hash_all is set to true only further down.
  CheckOptions options{[&](std::uint64_t bytes) { read += bytes; }, false, true};
  EXPECT_EQ(f.check({}, options), (Status{"2", {}}));
  // Each file's content is five bytes ("dll 2" and "mpq 2"), so hashing both reads 10.
  EXPECT_EQ(read, 10u);  // both files hashed, their stamps noted
  EXPECT_EQ(read_client_marker(f.client.root()).mods.at("hd").files.size(), 2u);
  read = 0;
  EXPECT_EQ(f.check({}, options), (Status{"2", {}}));
  // With stamps stored by the first check, the second check hashes nothing.
  EXPECT_EQ(read, 0u);
  options.hash_all = true;
  EXPECT_EQ(f.check({}, options), (Status{"2", {}}));
  // hash_all makes the check hash both files again despite the stamps.
  EXPECT_EQ(read, 10u);
}

TEST(ModsStatus, HandInstallsAdoptedOrUnknown) {
  {
    Fixture f;  // the second release, by hand: adopted with its stamps
    f.put("1");
    const auto status = f.check();
    // WTF/hd.txt, which release 1 also lists but which is the mod's settings file, is absent, yet
    // no problem is reported.
    EXPECT_EQ(status, (Status{"1", {}}));
    const auto marker = read_client_marker(f.client.root()).mods.at("hd");
    EXPECT_EQ(marker.version, "1");
    EXPECT_EQ(marker.url, "https://x/1.zip");
    // The adopted record takes release 1's url, is marked set up, and stores stamps for the two
    // files put wrote.
    EXPECT_TRUE(marker.set_up);
    EXPECT_EQ(marker.files.size(), 2u);
  }
  {
    Fixture f;  // an alternative with as many files matches too: left unknown
    f.put("1");
    f.client.file("lite/a.lua", "a");
    f.client.file("lite/b.lua", "b");
    Mod alt = make_mod("hd-lite", "Lite");
    alt.releases = {make_release("1", "u", {{"lite/a.lua", sha256_hex("a")}, {"lite/b.lua", sha256_hex("b")}})};
    // hd-lite's two files match as fully as hd's two, so neither mod is chosen.
    const auto status = f.check({&alt});
    // Unknown carries no release, plus the native DLL name D3D9 in the release's spelling without
    // its extension.
    EXPECT_EQ(status, (Status{std::nullopt, {p::Unknown{std::nullopt, {"D3D9"}}}}));
    EXPECT_FALSE(read_client_marker(f.client.root()).mods.contains("hd"));
  }
  {
    Fixture f;  // files that match no release
    f.client.file("d3d9.dll", "someone else's");
    f.client.file("Data/patch-H.MPQ", "x");
    // Unmatched content gives the same Unknown result as an ambiguous match.
    EXPECT_EQ(f.check(), (Status{std::nullopt, {p::Unknown{std::nullopt, {"D3D9"}}}}));
  }
  {
    Fixture f;  // a release of settings alone is never adopted
    // Release s lists only the settings file, and release 1 is kept as the second release.
    f.mod.releases = {make_release("s", "u", {{"WTF/hd.txt", sha256_hex("settings")}}), f.mod.releases[1]};
    f.client.file("d3d9.dll", "dll 1");
    f.client.file("Data/patch-H.MPQ", "other");
    // d3d9.dll matches release 1 but the patch file does not, and WTF/hd.txt is not in the client.
    const auto status = f.check();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->release, std::nullopt);
    EXPECT_FALSE(read_client_marker(f.client.root()).mods.contains("hd"));
  }
}

TEST(ModsStatus, NativeDlls) {
  ClientTree client;
  client.file("d3d9.dll", "x");
  client.folder("dinput8.dll");
  Mod mod = make_mod("m", "M");
  mod.releases = {make_release("2", "u", {{"D3D9.DLL", "a"}, {"Data/x.dll", "b"}, {"dinput8.dll", "c"}}),
                  make_release("1", "u", {{"D3D9.DLL", "d"}})};
  // dinput8.dll is a folder and Data/x.dll is not at the client's top level, so neither counts.
  // Release 1's second D3D9.DLL adds no second entry.
  EXPECT_EQ(find_native_dlls(client.root(), mod), std::vector<std::string>{"D3D9"});
}

// A DLL whose version resource names the product version.
void build_versioned_dll(const fs::path& target, const std::string& product_version) {
  ClientTree work;
  // A single ret at _start is enough for the linker to make a DLL.
  work.file("start.s", ".text\n.globl _start\n_start:\n  ret\n");
  work.file("res.rc", fmt::format("1 VERSIONINFO\nFILEVERSION 1,0,0,5\nBEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n"
                                  "    BLOCK \"040904b0\"\n    BEGIN\n      VALUE \"ProductVersion\", \"{}\"\n"
                                  "    END\n  END\nEND\n",
                                  product_version));
  // Assembler, resource compiler and linker run in turn, each reading the previous step's output
  // from the work folder.
  testing::run_tool({"i686-w64-mingw32-as", (work / "start.s").string(), "-o", (work / "start.o").string()});
  testing::run_tool({"i686-w64-mingw32-windres", "--preprocessor=cpp", (work / "res.rc").string(), "-O", "coff", "-o",
                     (work / "res.o").string()});
  // -e _start names the entry symbol, and the DLL is written straight to target.
  testing::run_tool({"i686-w64-mingw32-ld", "--dll", "-e", "_start", "-o", target.string(), (work / "start.o").string(),
                     (work / "res.o").string()});
}

TEST(ModsManualVersion, ProductVersionOfABuiltDll) {
  ClientTree client;
  build_versioned_dll(client / "d3d9.dll", "1.0.0.5");
  client.folder("Data");
  // The spaces around 1.0 check that the value is trimmed.
  build_versioned_dll(client / "Data/first.dll", " 1.0 ");
  Mod mod = make_mod("m", "M");
  mod.releases = {make_release("2", "u", {{"d3d9.dll", "a"}})};
  // With one DLL listed, its ProductVersion string is returned.
  EXPECT_EQ(find_manual_version(client.root(), mod), "1.0.0.5");
  mod.releases[0].files.push_back({"Data/first.dll", "b"});  // sorts first
  // Data/first.dll now sorts before d3d9.dll, and its padded value comes back trimmed.
  EXPECT_EQ(find_manual_version(client.root(), mod), "1.0");
  mod.version_in = VersionIn{"missing.txt", "v="};  // version_in names the one place looked at
  // Both DLLs still exist, yet no version is found.
  EXPECT_EQ(find_manual_version(client.root(), mod), std::nullopt);
}

TEST(ModsManualVersion, TextAndKeyRules) {
  // k is ProductVersion in UTF-16LE, two bytes per character, 28 in all. The explicit length keeps
  // the NUL bytes.
  const std::string k = std::string("P\0r\0o\0d\0u\0c\0t\0V\0e\0r\0s\0i\0o\0n\0", 28);
  // u16 widens ASCII to UTF-16LE by following each byte with a NUL.
  const auto u16 = [](std::string_view ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
  };
  const struct {
    std::string bytes, after;
    std::optional<std::string> version;
  } texts[] = {
      {std::string("x v=2.4.1\0 tail", 15), "v=", "2.4.1"},
      {"v=2.4.1\r\n", "v=", std::nullopt},
      {"v=" + std::string(40, 'a'), "v=", std::string(32, 'a')},
      {"abc v=", "v=", std::nullopt},
      {"v= 1 v=2", "v=", std::nullopt},
      {"v", "v=", std::nullopt},
      {"V=1", "v=", std::nullopt},
  };
  // The value after the marker stops at a NUL and is capped at 32 characters, and the marker is
  // matched with its case. A CRLF-ended value, an empty value, a text with two markers, or a text
  // without the full marker gives no version.
  for (const auto& c : texts) EXPECT_EQ(version_after_text(c.bytes, c.after), c.version) << c.bytes;

  const struct {
    std::string bytes;
    std::optional<std::string> version;
  } keys[] = {
      {k + std::string(4, '\0') + u16("1.0.0.5") + std::string(2, '\0'), "1.0.0.5"},
      {"x" + k + std::string(2, '\0') + u16(" 1.0 ") + std::string(2, '\0'), "1.0"},
      {k + std::string(4, '\0'), std::nullopt},
      {k + u16(std::string(70, '7')), std::string(64, '7')},
      {k + u16("1\x01"), std::nullopt},
      {k + std::string("\x00\xD8", 2) + u16("1"), std::nullopt},  // an unpaired surrogate
      {"ProductVersion\0\0001.0", std::nullopt},                  // eight-bit text
  };
  // The key may start at any offset, and two or four NUL bytes of padding after it are skipped.
  // The UTF-16 value runs to a NUL, is trimmed and is capped at 64 characters. Padding alone, a
  // control character, an unpaired surrogate, or the key in eight-bit text gives no version.
  for (const auto& c : keys) EXPECT_EQ(product_version_in(c.bytes), c.version);
}

}  // namespace
}  // namespace tarnwick::core::mods
