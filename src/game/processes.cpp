/*
 * Finds Wow.exe processes whose image lies directly in the asked client folders and follows them
 * across scans through pidfds held in the shared GameProcesses. scan_game_processes locks that
 * state and drops processes whose pidfd shows they have ended. It walks the process list only when
 * some asked folder has no live followed process. Each new candidate's image is resolved by
 * game_image, either the exe itself or a wine command line mapped through its prefix, and the
 * process is kept only if it matches some spelling of an asked folder. Folders are compared as
 * normalised forward-slash text, ignoring ASCII case.
 */
#include "src/game/processes.h"

#include <algorithm>
#include <cctype>

#include "core/text.h"
#include "platform/folders.h"
#include "platform/proc.h"

namespace tarnwick {
namespace {

// "WOW.EXE" and "wow.exe" both match.
bool is_wow_name(std::string_view name) { return core::lower_ascii(name) == "wow.exe"; }

std::filesystem::path settled(const std::filesystem::path& path) {
  std::error_code ec;
  auto out = std::filesystem::weakly_canonical(path, ec);
  // Links are resolved where the path exists; on an error the path is only normalised lexically,
  // without touching the disk.
  return ec ? path.lexically_normal() : out;
}

// A folder and, when links or dots make it differ, its settled form.
std::vector<std::filesystem::path> spellings(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out{folder};
  auto real = settled(folder);
  // The resolved form is added only when it differs, so a plain folder costs one comparison.
  if (real != folder) out.push_back(std::move(real));
  return out;
}

bool matches_any(const GameProcess& process, const std::vector<std::filesystem::path>& forms) {
  return std::any_of(forms.begin(), forms.end(), [&](const auto& f) { return match_game_process(process, f); });
}

}  // namespace

GameProcesses& game_processes() {
  // Function-local static: one shared instance, initialised once even when several threads call
  // this first.
  static GameProcesses processes;
  return processes;
}

std::string normalize_process_path(const std::filesystem::path& path) {
  std::string text = core::lossy_utf8(path.native());
  while (text.starts_with("\\\\?\\")) text.erase(0, 4);
  std::replace(text.begin(), text.end(), '\\', '/');
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

bool paths_match_ignoring_case(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto x = normalize_process_path(a);
  const auto y = normalize_process_path(b);
  // lower_ascii folds only ASCII letters, so non-ASCII letters must match exactly.
  return x.size() == y.size() && core::lower_ascii(x) == core::lower_ascii(y);
}

bool match_game_process(const GameProcess& process, const std::filesystem::path& folder) {
  const auto text = normalize_process_path(process.image);
  const auto slash = text.rfind('/');
  // A bare file name has no folder to compare.
  if (slash == std::string::npos) return false;
  // The root folder itself is "/" (its text without the trailing slash is empty).
  const std::string parent = slash == 0 ? "/" : text.substr(0, slash);
  return paths_match_ignoring_case(parent, folder);
}

std::optional<std::filesystem::path> dos_path_in_prefix(std::string_view dos, const std::filesystem::path& prefix) {
  // Needs a letter, a colon and a separator: "C:\Games" passes, while "C:Games" and
  // "\\server\share" give none.
  if (dos.size() < 3 || !std::isalpha(static_cast<unsigned char>(dos[0])) || dos[1] != ':' ||
      (dos[2] != '\\' && dos[2] != '/')) {
    return std::nullopt;
  }
  std::string rest(dos.substr(3));
  std::replace(rest.begin(), rest.end(), '\\', '/');
  // The drive letter is lowercased: "C:\Games\WoW\Wow.exe" becomes
  // <prefix>/dosdevices/c:/Games/WoW/Wow.exe.
  const std::string drive{static_cast<char>(std::tolower(static_cast<unsigned char>(dos[0]))), ':'};
  return prefix / "dosdevices" / drive / rest;
}

std::optional<std::filesystem::path> game_image(pid_t pid) {
  auto exe = platform::process_image(pid);
  // When the process image itself is named Wow.exe, it is the answer and the command line is not
  // read.
  if (exe && is_wow_name(exe->filename().native())) return exe;
  const auto args = platform::process_arguments(pid);
  if (args.empty() || args.front().empty()) return std::nullopt;
  const auto& first = args.front();
  std::filesystem::path prefix;
  // The prefix comes from the process's WINEPREFIX, then its HOME/.wine, and last from this
  // program's own home/.wine.
  if (auto p = platform::process_variable(pid, "WINEPREFIX"); p && !p->empty()) {
    prefix = *p;
  } else if (auto home = platform::process_variable(pid, "HOME"); home && !home->empty()) {
    prefix = std::filesystem::path(*home) / ".wine";
  } else {
    prefix = platform::home_dir() / ".wine";
  }
  // Settling resolves the dosdevices link to the real folder, so the result compares against
  // client folders.
  if (auto mapped = dos_path_in_prefix(first, prefix)) return settled(*mapped);
  std::filesystem::path image(first);
  if (image.is_relative()) {
    auto cwd = platform::process_folder(pid);
    if (!cwd) return std::nullopt;
    // A relative first word is resolved against the process's working folder; if that folder can't
    // be read, there is no image.
    image = *cwd / image;
  }
  return settled(image);
}

std::vector<std::filesystem::path> scan_game_processes(const std::vector<std::filesystem::path>& folders,
                                                       GameProcesses& processes) {
  std::lock_guard guard(processes.lock);
  auto& kept = processes.kept;
  // Ended processes are dropped first so that a dead process never counts as live below.
  std::erase_if(kept, [](const GameProcess& p) { return !platform::pidfd_running(p.handle.get()); });

  std::vector<std::vector<std::filesystem::path>> forms;
  for (const auto& folder : folders) forms.push_back(spellings(folder));
  auto has_live = [&](std::size_t i) {
    return std::any_of(kept.begin(), kept.end(), [&](const GameProcess& p) { return matches_any(p, forms[i]); });
  };
  bool all_live = true;
  // Stops at the first folder without a live process, since one gap is enough to trigger a walk.
  for (std::size_t i = 0; i < folders.size() && all_live; ++i) all_live = has_live(i);
  if (!all_live) {
    ++processes.listings;
    for (const pid_t pid : platform::find_processes(is_wow_name)) {
      // Already followed pids are skipped, so no process is kept twice.
      if (std::any_of(kept.begin(), kept.end(), [&](const GameProcess& p) { return p.pid == pid; })) continue;
      auto handle = platform::open_pidfd(pid);
      if (!handle) continue;
      auto image = game_image(pid);
      // The pidfd was opened first: a process that is still running now is the one named.
      if (!image || !platform::pidfd_running(handle->get())) continue;
      GameProcess process{std::move(*image), std::move(*handle), pid};
      if (std::any_of(forms.begin(), forms.end(), [&](const auto& f) { return matches_any(process, f); })) {
        // Processes of folders that were not asked about are not kept; a later walk looks at them
        // again.
        kept.push_back(std::move(process));
      }
    }
  }
  std::vector<std::filesystem::path> found;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // Results keep the asked order, and a folder asked twice with an identical path is reported
    // once.
    if (has_live(i) && std::find(found.begin(), found.end(), folders[i]) == found.end()) found.push_back(folders[i]);
  }
  return found;
}

}  // namespace tarnwick
