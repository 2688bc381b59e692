// An addon's saved-settings line and its changed-files sentence.
#include <gtest/gtest.h>

#include "src/addons/saved_summary.h"
#include "src/i18n.h"

using namespace tarnwick;
using Paths = std::vector<std::filesystem::path>;

namespace {
struct SavedSummary : ::testing::Test {
  void SetUp() override { apply_language(*fluent::parse_language_identifier("en")); }
};
}  // namespace

TEST_F(SavedSummary, ClassifiesByTheFoldersAbove) {
  const std::string acc = "WTF/Account/ME/SavedVariables/A.lua";
  for (const auto& [files, text] : std::vector<std::pair<Paths, std::string>>{
           {{}, "No saved settings found."},
           {{acc}, "Saved settings in 1 file, shared by the whole account."},
           // One character twice; the same name on another realm is another character.
           {{"Account/ME/Realm/Hero/SavedVariables/A.lua", "Account/ME/Realm/Hero/SavedVariables/A.lua.bak",
             "Account/ME/Other/Hero/SavedVariables/A.lua"},
            "Saved settings in 3 files, for 2 characters."},
           // The same realm and character under two accounts: one character; any ASCII case.
           {{"ACCOUNT/ME/Realm/Hero/savedvariables/A.lua", "account/YOU/Realm/Hero/SAVEDVARIABLES/A.lua", acc},
            "Saved settings in 3 files: 1 file shared by the whole account, and 2 files for 1 character."},
           // Realm and character names are compared exactly.
           {{"Account/ME/Realm/Hero/SavedVariables/A.lua", "Account/ME/realm/Hero/SavedVariables/A.lua"},
            "Saved settings in 2 files, for 2 characters."},
           // Outside SavedVariables, or too shallow: counted, not classified.
           {{"WTF/A.lua", "SavedVariables/A.lua", "ME/SavedVariables/A.lua"}, "Saved settings in 3 files."},
           // A realm folder named Account makes the file account-wide.
           {{"/games/wow/WTF/Account/ME/Account/Hero/SavedVariables/A.lua"},
            "Saved settings in 1 file, shared by the whole account."},
       }) {
    EXPECT_EQ(saved_settings_summary(files), text);
  }
}

TEST_F(SavedSummary, ChangedFilesNameSixAndCountTheRest) {
  std::vector<std::string> paths{"A/a.lua", "A/b.lua", "A/c.lua", "A/d.lua", "A/e.lua", "A/f.lua"};
  EXPECT_EQ(changed_files_line(paths, false),
            "Changed since it was installed: A/a.lua, A/b.lua, A/c.lua, A/d.lua, A/e.lua, A/f.lua.");
  paths.push_back("A/g.lua");
  EXPECT_EQ(changed_files_line(paths, true),
            "Changed since it was installed: A/a.lua, A/b.lua, A/c.lua, A/d.lua, A/e.lua, A/f.lua and 1 more. "
            "Reinstall puts the installed version back.");
}
