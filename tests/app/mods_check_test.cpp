// The mods check of a client over fixture clients: statuses, files in the
// way, availability by `requires` and `excludes`, and missing languages.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>

#include "core/digest.h"
#include "src/mods/client_check.h"
#include "tests/support.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using core::mods::Mod;
using core::mods::Release;

void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

Mod mod_with(std::string id, std::vector<core::mods::FilePair> files) {
  Mod mod;
  mod.id = id;
  mod.name = "Mod " + id;
  Release release;
  release.version = "1";
  release.url = "https://example.org/" + id + ".zip";
  release.files = std::move(files);
  mod.releases.push_back(std::move(release));
  return mod;
}

struct ModsCheck : ::testing::Test {
  tests::TempDir dir;
  fs::path client;
  void SetUp() override {
    client = dir.path / "wow";
    fs::create_directories(client / "Data" / "enUS");
    fs::create_directories(client / "Tools");
    write(client / "Tools" / "a.exe", "tool");
    write(client / "Data" / "patch-h.MPQ", "hd archive");
    write(client / "Interface" / "over.txt", "someone else's");
  }
};

TEST_F(ModsCheck, FillsTheFiveMapsByModId) {
  Mods mods;
  mods.version = 2;
  // Present exactly as released: recognised and recorded.
  mods.mods.push_back(mod_with("hd", {{"Data/patch-h.MPQ", core::sha256_hex("hd archive")}}));
  // Its release would write over a file that belongs to something else.
  mods.mods.push_back(mod_with("over", {{"Interface/over.txt", core::sha256_hex("mine")}}));
  struct Needs {
    const char* id;
    std::vector<std::string> requires_;
    std::vector<std::string> excludes;
  };
  for (const auto& n : std::vector<Needs>{{"req-folder", {"tools"}, {}},
                                          {"req-file", {"TOOLS/A.EXE"}, {}},
                                          {"req-missing", {"Nope.exe"}, {}},
                                          {"ex-one", {}, {"Tools/a.exe", "gone.dll"}},
                                          {"ex-both", {}, {"Tools/a.exe", "Tools"}}}) {
    Mod mod = mod_with(n.id, {{std::string(n.id) + ".dll", core::sha256_hex(n.id)}});
    mod.requires_ = n.requires_;
    mod.excludes = n.excludes;
    mods.mods.push_back(std::move(mod));
  }
  Mod bare = mod_with("bare", {});
  bare.releases.clear();
  mods.mods.push_back(bare);
  Mod german = mod_with("german", {});
  german.releases[0].url = "https://example.org/{locale}.zip";
  german.releases[0].languages[core::Locale::deDE] = {{"Data/deDE/patch-deDE-g.MPQ", core::sha256_hex("g")}};
  mods.mods.push_back(german);

  const ClientMods found = check_client_mods(client, mods);

  ASSERT_EQ(found.statuses.size(), 1u);
  EXPECT_EQ(found.statuses.at("hd"), (core::mods::Status{"1", {}}));
  EXPECT_EQ(found.overridden, (std::map<std::string, std::vector<std::string>>{{"over", {"Interface/over.txt"}}}));
  EXPECT_EQ(found.unavailable, (std::set<std::string>{"ex-both", "req-folder", "req-missing"}));
  // An excluded file present is in the way unless every excluded path is a file there.
  EXPECT_EQ(found.foreign, (std::map<std::string, std::vector<std::string>>{{"ex-both", {"Tools/a.exe"}},
                                                                            {"ex-one", {"Tools/a.exe"}}}));
  EXPECT_EQ(found.missing_languages,
            (std::map<std::string, std::vector<core::Locale>>{{"german", {core::Locale::enUS}}}));
  // The recognised install was recorded; a check with a counter reads every
  // file of it whatever its stamp says, and finds the same.
  auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
  EXPECT_EQ(check_client_mods(client, mods, counter), found);
  EXPECT_EQ(counter->load(), std::string("hd archive").size());
}

}  // namespace
}  // namespace tarnwick
