#pragma once
// One logger for the whole program: lines go to standard error, filtered by
// target (a module path such as "tarnwick::download") and level.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::log {

enum class Level { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

struct Directive {
  std::string target;  // empty: applies to every target
  Level level = Level::Error;
};

struct Filter {
  std::vector<Directive> directives;  // most specific target wins
  Level level_for(std::string_view target) const;
};

// Parses a filter such as "warn,tarnwick=info,tarnwick::download=debug".
// Directives that can't be parsed are returned in `bad` and skipped.
Filter parse_filter(std::string_view spec, std::vector<std::string>* bad = nullptr);

inline constexpr std::string_view default_filter = "warn,tarnwick=info";

// Reads TARNWICK_LOG (else the default filter) and TARNWICK_LOG_STYLE
// (auto, always, never); warns on standard error about bad directives.
void init_from_env();
void set_filter(Filter filter);

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message);

// Test seam: every line written goes to this sink as well when set, one line
// at a time; the sink must not log.
using Sink = void (*)(Level, std::string_view target, std::string_view message);
void set_test_sink(Sink sink);

template <typename... Args>
void log(Level level, std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (enabled(level, target)) write(level, target, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace platform::log

#define TLOG_ERROR(target, ...) ::platform::log::log(::platform::log::Level::Error, target, __VA_ARGS__)
#define TLOG_WARN(target, ...) ::platform::log::log(::platform::log::Level::Warn, target, __VA_ARGS__)
#define TLOG_INFO(target, ...) ::platform::log::log(::platform::log::Level::Info, target, __VA_ARGS__)
#define TLOG_DEBUG(target, ...) ::platform::log::log(::platform::log::Level::Debug, target, __VA_ARGS__)
#define TLOG_TRACE(target, ...) ::platform::log::log(::platform::log::Level::Trace, target, __VA_ARGS__)
