#pragma once
// Shared helpers of the text engine tests: font paths, temporary folders and
// a capture of log lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log.h"

namespace quillery::test {

namespace fs = std::filesystem;

inline fs::path asset_font(const char* name) { return fs::path(TARNWICK_SOURCE_DIR) / "assets" / "fonts" / name; }
inline const fs::path kFiraRegular = asset_font("FiraSans-Regular.ttf");
inline const fs::path kFiraBold = asset_font("FiraSans-Bold.ttf");
inline const fs::path kCinzelRegular = asset_font("Cinzel-Regular.ttf");
inline const fs::path kCinzelBold = asset_font("Cinzel-Bold.ttf");
// From the test dependencies (fonts-inter-variable, fonts-noto-cjk).
inline const fs::path kInterVariable = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
inline const fs::path kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

inline std::vector<std::uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const fs::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "quillery-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Collects every log line written while it lives, with the filter opened
// to trace for quillery and lumenplate.
class LogCapture {
 public:
  LogCapture() {
    platform::log::set_filter(platform::log::parse_filter("warn,quillery=trace,lumenplate=trace"));
    std::lock_guard lock(mutex());
    lines().clear();
    platform::log::set_test_sink(&sink);
  }
  ~LogCapture() {
    platform::log::set_test_sink(nullptr);
    platform::log::set_filter(platform::log::parse_filter(platform::log::default_filter));
  }
  struct Line {
    platform::log::Level level;
    std::string target;
    std::string message;
  };
  std::vector<Line> take() {
    std::lock_guard lock(mutex());
    return std::exchange(lines(), {});
  }
  // The messages of one target, in order.
  std::vector<std::string> messages(std::string_view target) {
    std::vector<std::string> out;
    for (auto& l : take())
      if (l.target == target) out.push_back(l.message);
    return out;
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<Line>& lines() {
    static std::vector<Line> l;
    return l;
  }
  static void sink(platform::log::Level level, std::string_view target, std::string_view message) {
    std::lock_guard lock(mutex());
    lines().push_back({level, std::string(target), std::string(message)});
  }
};

}  // namespace quillery::test
