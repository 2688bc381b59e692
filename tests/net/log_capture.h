/*
 * Gathers every log message into `lines` while an instance lives: construction points a static
 * slot at `lines`, opens the filter to trace and installs `capture` as the sink, and destruction
 * undoes these in reverse order.
 */
#pragma once
// Every log line written while one of these lives, at every level.
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace tests {

class LogCapture {
 public:
  LogCapture() {
    sink() = &lines;
    platform::log::set_filter(platform::log::parse_filter("trace"));
    platform::log::set_test_sink(&capture);
  }
  ~LogCapture() {
    platform::log::set_test_sink(nullptr);
    platform::log::set_filter(platform::log::parse_filter(platform::log::default_filter));
    sink() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines;

 private:
  // One slot serves all instances, so a second live capture takes it over.
  static std::vector<std::string>*& sink() {
    static std::vector<std::string>* current = nullptr;
    return current;
  }
  static void capture(platform::log::Level, std::string_view, std::string_view message) {
    if (sink()) sink()->emplace_back(message);
  }
};

}  // namespace tests
