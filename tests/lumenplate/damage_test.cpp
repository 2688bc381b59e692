#include <gtest/gtest.h>

#include "lumenplate/damage.h"

namespace lumenplate {
namespace {

using R = toolkit::Rectangle;
const R window{0, 0, 4000, 4000};

TEST(DamageTest, GroupsNearRectanglesAndKeepsFarOnesApart) {
  struct Case {
    const char* what;
    std::vector<R> damage;
    std::vector<R> groups;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"all outside", {{-50, -50, 20, 20}, {5000, 10, 10, 10}}, {}},
      {"a sliver", {{10, 10, 0.5f, 100}}, {}},
      {"clipped to a sliver", {{3999.5f, 10, 50, 50}}, {}},
      {"clipped to the window", {{-10, -10, 30, 40}}, {{0, 0, 20, 30}}},
      {"touching squares", {{100, 0, 100, 100}, {0, 0, 100, 100}}, {{0, 0, 200, 100}}},
      {"300 apart", {{300, 0, 10, 10}, {0, 0, 10, 10}}, {{0, 0, 310, 10}}},
      {"2100 apart", {{0, 0, 10, 10}, {2100, 0, 10, 10}}, {{0, 0, 10, 10}, {2100, 0, 10, 10}}},
      // C touches A, but B's centre is nearer the origin than C's: B closes
      // A's group, and C cannot go back to it.
      {"order decides",
       {{0, 100, 100, 1000}, {300, 300, 10, 10}, {0, 0, 100, 100}},
       {{0, 0, 100, 100}, {300, 300, 10, 10}, {0, 100, 100, 1000}}},
  };
  for (const auto& c : cases) EXPECT_EQ(group_damage(c.damage, window), c.groups) << c.what;
}

TEST(DamageTest, ManyRectanglesSortStablyByCentreDistance) {
  // More than twenty rectangles, several at the same distance: equal keys
  // keep their order, and the neighbours along a row all merge.
  std::vector<R> damage;
  for (int i = 24; i >= 0; --i) damage.push_back({static_cast<float>(i * 20), 0, 20, 20});
  EXPECT_EQ(group_damage(damage, window), (std::vector<R>{{0, 0, 500, 20}}));

  std::vector<R> mirrored{{0, 300, 10, 10}, {300, 0, 10, 10}};  // same centre distance
  EXPECT_EQ(group_damage(mirrored, {0, 0, 100, 100}), std::vector<R>{});
  EXPECT_EQ(group_damage(mirrored, window), (std::vector<R>{{0, 300, 10, 10}, {300, 0, 10, 10}}));
}

}  // namespace
}  // namespace lumenplate
