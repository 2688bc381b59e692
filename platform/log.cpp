/*
 * Filters and writes log lines. A filter is a list of directives, each a target prefix with a
 * level, parsed from a comma-separated spec. For a given target, the longest covering directive
 * sets the level. enabled checks a level against the global filter. write hands each line to a
 * test sink when one is set, and in every case formats it with a UTC time stamp and optional
 * colour and writes it to standard error.
 */
#include "platform/log.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>

namespace platform::log {
namespace {

// Guards g_filter and g_colour, and keeps writes to standard error from interleaving.
std::mutex g_mutex;
// Applies the default spec until init_from_env or set_filter replaces it.
Filter g_filter = parse_filter(default_filter);
bool g_colour = false;
// Atomic, so that write can check for a sink without taking a lock.
std::atomic<Sink> g_sink{nullptr};
// Held while a line is handed to the sink: lines written from several
// threads reach it one at a time, and once the sink is replaced no line is
// still on its way into the old one.
std::mutex g_sink_mutex;

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Level names match in any case; anything else gives none.
std::optional<Level> parse_level(std::string_view s) {
  const auto l = lower(s);
  if (l == "off") return Level::Off;
  if (l == "error") return Level::Error;
  if (l == "warn") return Level::Warn;
  if (l == "info") return Level::Info;
  if (l == "debug") return Level::Debug;
  if (l == "trace") return Level::Trace;
  return std::nullopt;
}

bool valid_target(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' || c == '.')) return false;
  }
  return true;
}

// A directive for "a::b" covers "a::b" itself and everything below it.
bool covers(std::string_view directive, std::string_view target) {
  // An empty directive covers every target. e.g. "net" covers "net" and "net::peer", but not
  // "network".
  if (directive.empty()) return true;
  if (!target.starts_with(directive)) return false;
  return target.size() == directive.size() || target.substr(directive.size()).starts_with("::");
}

const char* level_name(Level l) {
  switch (l) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN ";
    case Level::Info: return "INFO ";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    default: return "";
  }
}

const char* level_colour(Level l) {
  switch (l) {
    case Level::Error: return "\x1b[31m";
    case Level::Warn: return "\x1b[33m";
    case Level::Info: return "\x1b[32m";
    case Level::Debug: return "\x1b[34m";
    default: return "\x1b[36m";
  }
}

}  // namespace

// The longest covering directive wins, and on equal length the later one does. e.g. with
// "info,net=debug", "net::peer" gets Debug, "ui" gets Info, and a target nothing covers gets Off.
Level Filter::level_for(std::string_view target) const {
  const Directive* best = nullptr;
  for (const auto& d : directives) {
    if (covers(d.target, target) && (!best || d.target.size() >= best->target.size())) best = &d;
  }
  return best ? best->level : Level::Off;
}

Filter parse_filter(std::string_view spec, std::vector<std::string>* bad) {
  Filter filter;
  // A "/regex" suffix is not supported; it is reported like any bad directive.
  while (!spec.empty()) {
    // Splits the spec on commas and trims whitespace from each part; empty parts are skipped.
    const auto comma = spec.find(',');
    auto part = spec.substr(0, comma);
    spec = comma == std::string_view::npos ? std::string_view{} : spec.substr(comma + 1);
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front()))) part.remove_prefix(1);
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.remove_suffix(1);
    if (part.empty()) continue;
    const auto eq = part.find('=');
    std::optional<Directive> d;
    if (eq == std::string_view::npos) {
      // A bare level sets the default for all targets; a bare valid target enables it at Trace.
      if (auto level = parse_level(part)) d = Directive{"", *level};
      else if (valid_target(part)) d = Directive{std::string(part), Level::Trace};
    } else {
      const auto target = part.substr(0, eq);
      const auto value = part.substr(eq + 1);
      // A value containing a second '=' is rejected, and "net=" enables that target at Trace.
      if (value.find('=') == std::string_view::npos && valid_target(target)) {
        if (value.empty()) d = Directive{std::string(target), Level::Trace};
        else if (auto level = parse_level(value)) d = Directive{std::string(target), *level};
      }
    }
    if (d) {
      filter.directives.push_back(std::move(*d));
    } else if (bad) {
      bad->emplace_back(part);
    }
  }
  return filter;
}

void set_filter(Filter filter) {
  std::lock_guard lock(g_mutex);
  g_filter = std::move(filter);
}

void init_from_env() {
  const char* spec = std::getenv("TARNWICK_LOG");
  std::vector<std::string> bad;
  auto filter = parse_filter(spec ? std::string_view(spec) : default_filter, &bad);
  const char* style = std::getenv("TARNWICK_LOG_STYLE");
  const std::string s = style ? lower(style) : "auto";
  // "always" forces colour and "never" turns it off; any other value uses colour only when
  // standard error is a terminal.
  bool colour = s == "always" || (s != "never" && isatty(STDERR_FILENO));
  {
    std::lock_guard lock(g_mutex);
    g_filter = std::move(filter);
    g_colour = colour;
  }
  // The warnings are printed after the lock is released.
  for (const auto& b : bad) {
    std::fprintf(stderr, "warning: invalid logging spec '%s', ignoring it\n", b.c_str());
  }
}

bool enabled(Level level, std::string_view target) {
  std::lock_guard lock(g_mutex);
  // A message passes when its level is not Off and is at or below the target's level in the enum's
  // order.
  return level != Level::Off && level <= g_filter.level_for(target);
}

void set_test_sink(Sink sink) {
  std::lock_guard lock(g_sink_mutex);
  g_sink.store(sink);
}

void write(Level level, std::string_view target, std::string_view message) {
  // Checked without the lock first; the sink is loaded again under the lock because it may have
  // been replaced meanwhile. The line still goes to standard error too.
  if (g_sink.load()) {
    std::lock_guard lock(g_sink_mutex);
    if (auto sink = g_sink.load()) sink(level, target, message);
  }
  const auto now = std::chrono::system_clock::now();
  const auto secs = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  // gmtime_r gives UTC without sharing a static buffer between threads.
  gmtime_r(&secs, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::string line;
  bool colour;
  {
    std::lock_guard lock(g_mutex);
    colour = g_colour;
  }
  // Only the level name is coloured, and the colour is reset right after it.
  if (colour) {
    line = fmt::format("[{} {}{}\x1b[0m {}] {}\n", stamp, level_colour(level), level_name(level), target, message);
  } else {
    line = fmt::format("[{} {} {}] {}\n", stamp, level_name(level), target, message);
  }
  // Holding g_mutex across the write and the flush keeps lines from different threads whole.
  std::lock_guard lock(g_mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform::log
