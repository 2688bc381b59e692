// Fuzz target: the outside texts a mod job turns into names and lines. The
// first line is a mod id (kept only when the marker would accept it), the
// second a release version, the third a download address: the kept copy's
// path must stay one file inside the mod's folder. The rest is what a setup
// program prints: split into lines, each checked for wine's debug form and
// its words joined.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/clients/marker.h"
#include "core/text.h"
#include "platform/piped.h"
#include "src/mods/release_downloads.h"
#include "src/mods/setup_run.h"

namespace {

std::string_view take_line(std::string_view& input) {
  const auto end = input.find('\n');
  const auto line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto id = take_line(input);
  const auto version = take_line(input);
  const auto address = take_line(input);
  if (tarnwick::core::is_safe_mod_id(id)) {
    const std::filesystem::path kept = "/kept";
    const auto path = tarnwick::download_file_name(kept, id, version, address);
    if (path.parent_path() != kept / std::string(id)) __builtin_trap();
    const auto name = path.filename().string();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) __builtin_trap();
  }
  if (input.size() > 60'000) return 0;  // what one pipe holds unread
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return 0;
  std::string_view rest = input;
  while (!rest.empty()) {
    const ssize_t n = ::write(fds[1], rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fds[1]);
  std::error_code error;
  platform::read_lines(
      fds[0], -1,
      [](std::string_view line) {
        if (line.find('\n') != std::string_view::npos) __builtin_trap();
        (void)tarnwick::is_wine_debug_line(line);
        if (tarnwick::core::is_valid_utf8(line)) (void)tarnwick::core::split_space(line);
        return true;
      },
      [] { return false; }, error);
  ::close(fds[0]);
  return 0;
}
