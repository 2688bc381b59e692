// Children in a group of their own, ended as one; pidfds that follow them.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(GroupedSpawn, StartsInItsOwnGroupOrSaysWhyNot) {
  auto missing = platform::spawn_grouped({"/nonexistent/program"}, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
  auto nowhere = platform::spawn_grouped({"/bin/true"}, {.cwd = "/nonexistent/folder"});
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error(), std::errc::no_such_file_or_directory);

  auto child = platform::spawn_grouped({"/bin/sh", "-c", "read line; exit 3"}, {.parent_death_signal = SIGKILL});
  ASSERT_TRUE(child) << child.error().message();
  EXPECT_EQ(::getpgid(child->pid), child->pid);
  // Standard input is /dev/null, so the read ends at once.
  EXPECT_TRUE(eventually([&] { return !platform::pidfd_running(child->pidfd.get()); }));
  auto status = platform::wait_for(child->pid);
  ASSERT_TRUE(status);
  EXPECT_EQ(platform::exit_code_of(*status), 3);
}

TEST(GroupedSpawn, EndingTheGroupTakesStubbornMembersTooAfterTheGrace) {
  // As in the wrapper: what the leader leaves behind becomes our child.
  ASSERT_TRUE(platform::become_child_subreaper());
  // The leader starts a member that ignores SIGTERM, and says its pid.
  char tmpl[] = "/tmp/tarnwick-group-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  const std::string note = dir + "/member";
  auto leader = platform::spawn_grouped(
      {"/bin/sh", "-c", "sh -c 'trap \"\" TERM; echo $$ > " + note + ".tmp; mv " + note + ".tmp " + note +
                            "; while :; do sleep 0.05; done' & wait"},
      {});
  ASSERT_TRUE(leader);
  ASSERT_TRUE(eventually([&] { return !slurp(note).empty(); }));
  const pid_t member = std::stoi(slurp(note));

  const auto start = std::chrono::steady_clock::now();
  auto ended = platform::end_process_group(leader->pid, 300ms);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(ended) << ended.error().message();
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 2s);
  EXPECT_EQ(::kill(-leader->pid, 0), -1);
  EXPECT_FALSE(platform::pidfd_running(leader->pidfd.get()));
  // The member was the leader's child; it was handed to us and reaped.
  EXPECT_EQ(::kill(member, 0), -1);
  std::filesystem::remove_all(dir);
}
