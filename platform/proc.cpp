/*
 * Reads facts about other processes from the files and links under /proc/<pid>, opening each entry
 * afresh on every call. Failures, such as a process that has ended or an entry it may not read,
 * come back as an empty optional or vector instead of an error.
 */
#include "platform/proc.h"

#include <dirent.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

namespace platform {
namespace {

std::filesystem::path proc_entry(pid_t pid, const char* what) {
  return std::filesystem::path("/proc") / std::to_string(pid) / what;
}

std::optional<std::string> read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The file is read to the end of the stream instead of by a stated size, and bad() then tells a
  // read error from a normal end.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::vector<std::string> split_nul(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // A final NUL ends the last word without adding an empty one, while inner empty words stay:
  // a\0\0b\0 gives a, an empty word, and b.
  while (start < bytes.size()) {
    auto end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    out.emplace_back(bytes, start, end - start);
    start = end + 1;
  }
  return out;
}

std::optional<std::filesystem::path> link_of(pid_t pid, const char* what) {
  std::error_code ec;
  auto target = std::filesystem::read_symlink(proc_entry(pid, what), ec);
  if (ec) return std::nullopt;
  return target;
}

}  // namespace

std::vector<pid_t> find_processes(const std::function<bool(std::string_view comm)>& accept) {
  std::vector<pid_t> out;
  DIR* dir = ::opendir("/proc");
  if (dir == nullptr) return out;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // Only names that are wholly a positive number count as processes; entries such as self, or a
    // name like 12ab, are skipped.
    if (ec != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
    auto comm = read_whole(proc_entry(pid, "comm"));
    if (!comm) continue;
    if (!comm->empty() && comm->back() == '\n') comm->pop_back();
    if (accept(*comm)) out.push_back(pid);
  }
  ::closedir(dir);
  return out;
}

std::optional<std::filesystem::path> process_image(pid_t pid) { return link_of(pid, "exe"); }

std::optional<std::filesystem::path> process_folder(pid_t pid) { return link_of(pid, "cwd"); }

std::vector<std::string> process_arguments(pid_t pid) {
  auto bytes = read_whole(proc_entry(pid, "cmdline"));
  return bytes ? split_nul(*bytes) : std::vector<std::string>{};
}

std::optional<std::string> process_variable(pid_t pid, std::string_view name) {
  auto bytes = read_whole(proc_entry(pid, "environ"));
  if (!bytes) return std::nullopt;
  for (const auto& entry : split_nul(*bytes)) {
    // The byte after the name must be '=', so PATH matches PATH=/bin but not PATHS=x; the size
    // check keeps that index in range, and the first match wins.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

}  // namespace platform
