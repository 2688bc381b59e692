/*
 * Routes log messages into one process-wide list while a capture object lives. The constructor
 * sets the filter, empties the list and installs a test sink that appends each message under a
 * static mutex. The destructor removes the sink and restores the default filter. Because the list
 * and the mutex are static, a new capture clears whatever an earlier one collected.
 */
#pragma once
// Collects the log lines written while it lives, at the given filter.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "tests/app/process_support.h"

namespace tests {

class LogCapture {
 public:
  explicit LogCapture(std::string_view filter = "warn,tarnwick=trace") {
    platform::log::set_filter(platform::log::parse_filter(filter));
    std::lock_guard g(mutex());
    lines().clear();
    platform::log::set_test_sink([](platform::log::Level, std::string_view, std::string_view message) {
      std::lock_guard g(mutex());
      lines().emplace_back(message);
    });
  }
  ~LogCapture() {
    platform::log::set_test_sink(nullptr);
    platform::log::set_filter(platform::log::parse_filter(platform::log::default_filter));
  }
  std::vector<std::string> all() const {
    std::lock_guard g(mutex());
    return lines();
  }
  // Counts whole-line equal matches, not substrings, over a copy of the list taken under the lock.
  std::size_t count(std::string_view line) const {
    std::size_t n = 0;
    for (const auto& l : all()) n += l == line;
    return n;
  }
  bool has(std::string_view line) const { return count(line) > 0; }
  // Polls through `eventually` until the line has been logged at least `times` times.
  bool wait_for(std::string_view line, std::size_t times = 1) const {
    return eventually([&] { return count(line) >= times; });
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }
};

}  // namespace tests
