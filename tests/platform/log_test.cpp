/*
 * Checks log filter parsing. A bare level sets the default, and target=level directives cover that
 * target and its :: children but not names that merely start with it. The most specific match
 * wins, and malformed directives are returned in order and skipped.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

using namespace platform::log;

TEST(LogFilter, DefaultAndSpecificTargets) {
  const auto f = parse_filter(default_filter);
  EXPECT_EQ(f.level_for("tarnwick"), Level::Info);
  EXPECT_EQ(f.level_for("tarnwick::download"), Level::Info);
  EXPECT_EQ(f.level_for("tarnwickish"), Level::Warn);
  EXPECT_EQ(f.level_for("libtorrent"), Level::Warn);

  const auto g = parse_filter("error,tarnwick=info,tarnwick::download=trace");
  EXPECT_EQ(g.level_for("tarnwick::download::engine"), Level::Trace);
  EXPECT_EQ(g.level_for("tarnwick::clients"), Level::Info);
  EXPECT_EQ(g.level_for("other"), Level::Error);
}

TEST(LogFilter, BadDirectivesAreSkipped) {
  std::vector<std::string> bad;
  const auto f = parse_filter("warn,tarnwick=debug,=?,x=loud,a=b=c", &bad);
  EXPECT_EQ(bad, (std::vector<std::string>{"=?", "x=loud", "a=b=c"}));
  EXPECT_EQ(f.level_for("tarnwick::x"), Level::Debug);
  EXPECT_EQ(f.level_for("else"), Level::Warn);
}
