// The AddOns folder lock: names held ignoring ASCII case, a repair holding
// everything, releases.
#include <gtest/gtest.h>

#include "src/addons/folder_lock.h"

using namespace tarnwick;

TEST(FolderLock, HoldsRefusesAndReleases) {
  AddonFolderLock lock;
  EXPECT_FALSE(hold_folders(lock, {"Bagnon", "Bagnon_Config"}));
  // Another job on one of them: refused with the names as it spelled them, nothing taken.
  const auto busy = hold_folders(lock, {"Details", "BAGNON", "bagnon"});
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->folders, (std::vector<std::string>{"BAGNON", "bagnon"}));
  EXPECT_FALSE(is_folder_held(lock, "Details"));
  // A repair waits for every holder.
  const auto repair_busy = hold_all_folders(lock, "Outer");
  ASSERT_TRUE(repair_busy);
  EXPECT_FALSE(repair_busy->repairing);
  release_folders(lock, {"Bagnon", "Bagnon_Config"});
  EXPECT_FALSE(hold_all_folders(lock, "Outer"));
  // While it runs nothing else starts.
  const auto during = hold_folders(lock, {"Details"});
  ASSERT_TRUE(during);
  EXPECT_EQ(during->repairing, std::optional<std::string>("Outer"));
  EXPECT_TRUE(is_folder_held(lock, "anything"));
  release_all_folders(lock);
  EXPECT_FALSE(hold_folders(lock, {"Details"}));
}
