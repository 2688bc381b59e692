/*
 * Sets and unsets environment variables for one test and records each name's earlier value, so the
 * destructor puts it back, or removes the name if it was absent before.
 */
#pragma once
// Setting environment variables for one test and putting them back after.
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

namespace tests {

class EnvGuard {
 public:
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  void set(const std::string& name, const std::string& value) {
    keep(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    keep(name);
    ::unsetenv(name.c_str());
  }

 private:
  void keep(const std::string& name) {
    // Only the first change to a name is recorded, so later sets keep the value from before the
    // test.
    if (saved_.contains(name)) return;
    const char* v = ::getenv(name.c_str());
    saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace tests
