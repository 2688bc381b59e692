/*
 * Prepares a launch in three steps. The environment setting is split into words the way a POSIX
 * shell quotes them, with no expansion, and each word is checked to be NAME=value. A
 * WINEDLLOVERRIDES entry naming the DLL files of the mods in the folder's client marker is then
 * merged in. Finally the program is looked up on PATH relative to the folder. parse_launch_env
 * runs these steps in that order and returns the entries; the found path only confirms that the
 * program can be started.
 */
#include "core/launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fmt/format.h>

#include "core/mods/files.h"

namespace tarnwick::core {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The last matching entry wins. The '=' check keeps PATH from matching PATHX=..., and PATH= yields
// an empty string.
std::optional<std::string> find_variable(const std::vector<std::string>& entries, std::string_view name) {
  std::optional<std::string> found;
  for (const auto& e : entries) {
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=') {
      found = e.substr(name.size() + 1);
    }
  }
  return found;
}

void set_variable(std::vector<std::string>& entries, std::string_view name, const std::string& value) {
  // Every earlier entry for the name is removed, so exactly one remains, placed at the end.
  std::erase_if(entries, [&](const std::string& e) {
    return e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=';
  });
  entries.push_back(fmt::format("{}={}", name, value));
}

std::optional<std::string> environment_variable(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

// Whether a found file can be started: a regular file we may execute.
std::error_code runnable(const std::filesystem::path& file) {
  struct stat st {};
  // stat follows symlinks, so a link to an executable counts; a directory or other non-regular
  // file is reported as permission denied.
  if (::stat(file.c_str(), &st) < 0) return std::error_code(errno, std::system_category());
  if (!S_ISREG(st.st_mode)) return std::make_error_code(std::errc::permission_denied);
  if (::access(file.c_str(), X_OK) < 0) return std::error_code(errno, std::system_category());
  return {};
}

}  // namespace

std::expected<std::vector<std::string>, std::string> split_shell_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (is_blank(c)) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    // Any quote or backslash starts a word even when it adds no byte, so '' or "" alone yields an
    // empty word.
    in_word = true;
    if (c == '\\') {
      if (i + 1 >= text.size()) return std::unexpected("a backslash ends it");
      ++i;
      // Outside quotes a backslash takes the next byte literally; backslash-newline joins lines
      // and adds nothing.
      if (text[i] != '\n') word.push_back(text[i]);
    } else if (c == '\'') {
      const auto end = text.find('\'', i + 1);
      if (end == std::string_view::npos) return std::unexpected("a single quote is not closed");
      word.append(text.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '"') {
      std::size_t j = i + 1;
      for (;; ++j) {
        if (j >= text.size()) return std::unexpected("a double quote is not closed");
        const char d = text[j];
        if (d == '"') break;
        if (d == '\\' && j + 1 < text.size()) {
          const char n = text[j + 1];
          // Inside double quotes only these four bytes and a newline are unescaped; any other
          // backslash stays, so "a\nb" keeps its backslash. A backslash that is the last byte is
          // kept, and the quote then reports not closed.
          if (n == '"' || n == '\\' || n == '$' || n == '`') {
            word.push_back(n);
            ++j;
            continue;
          }
          if (n == '\n') {
            ++j;
            continue;
          }
        }
        word.push_back(d);
      }
      i = j;
    } else {
      word.push_back(c);
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

Result<std::vector<std::string>> parse_env_words(std::string_view env) {
  static constexpr std::string_view setting = "environment variables";
  auto words = split_shell_words(env);
  if (!words) return std::unexpected(Error::launch(std::string(setting), words.error()));
  for (const auto& w : *words) {
    const auto eq = w.find('=');
    // eq == 0 rejects a word such as =x that has no name; the value after the first '=' may hold
    // anything, further '=' included.
    if (eq == std::string::npos || eq == 0) {
      return std::unexpected(Error::launch(std::string(setting), fmt::format("{} is not NAME=value", lossy_utf8(w))));
    }
    // Names are ASCII letters, digits and underscore; a leading digit passes.
    for (std::size_t i = 0; i < eq; ++i) {
      if (!is_name_char(w[i])) {
        return std::unexpected(Error::launch(
            std::string(setting), fmt::format("{} is not a variable name", lossy_utf8(std::string_view(w).substr(0, eq)))));
      }
    }
  }
  return std::move(*words);
}

std::optional<std::string> mod_dll_overrides(const ClientMarker& marker) {
  std::vector<std::string> names;
  for (const auto& [id, mod] : marker.mods) {
    for (const auto& [file, stamp] : mod.files) names.push_back(file);
  }
  std::string list;
  std::vector<std::string> seen;
  for (auto& dll : collect_strings(names)) {
    if (dll.empty()) continue;
    auto key = lower_ascii(dll);
    // Duplicates are found by their ASCII-lowercased name, keeping the first spelling. If
    // collect_strings yields d3d9.dll, D3D9.dll and x.dll, the result is d3d9.dll,x.dll=n,b, which
    // is Wine's syntax for native, then builtin.
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(std::move(key));
    if (!list.empty()) list += ',';
    list += dll;
  }
  if (list.empty()) return std::nullopt;
  return list + "=n,b";
}

std::expected<std::filesystem::path, LaunchProblem> find_program(const std::string& program, std::string_view path_list,
                                                                 const std::filesystem::path& folder) {
  if (program.empty()) return std::unexpected(ProgramMissing{program});
  auto problem_of = [&](std::error_code ec) -> LaunchProblem {
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return ProgramMissing{program};
    return ProgramNotRunnable{program, ec.message()};
  };
  if (program.find('/') != std::string::npos) {
    // A name with a slash is not searched. A relative one is taken within folder, while an
    // absolute one replaces folder entirely under filesystem::path's operator/.
    const std::filesystem::path file = folder / program;
    if (auto ec = runnable(file)) return std::unexpected(problem_of(ec));
    return file;
  }
  // As a shell does: the first runnable match wins; a match that can't be run
  // is the answer only when nothing later can.
  std::optional<std::error_code> refused;
  std::size_t start = 0;
  for (;;) {
    const auto end = path_list.find(':', start);
    const auto entry = path_list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Empty entries, including those from a leading, trailing or doubled colon, stand for folder
    // itself, and relative entries lie within it. For example, "/a::b" tries /a/prog, folder/prog
    // and folder/b/prog in turn.
    const std::filesystem::path dir = entry.empty() ? folder : folder / std::filesystem::path(std::string(entry));
    const auto file = dir / program;
    const auto ec = runnable(file);
    if (!ec) return file;
    // Only the first error other than missing is kept, so a later missing entry does not hide an
    // earlier match that can't be run.
    if (ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory && !refused) refused = ec;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (refused) return std::unexpected(ProgramNotRunnable{program, refused->message()});
  return std::unexpected(ProgramMissing{program});
}

std::expected<std::vector<std::string>, LaunchProblem> parse_launch_env(const std::filesystem::path& folder,
                                                                       std::string_view env,
                                                                       const std::string& program) {
  auto entries = parse_env_words(env);
  if (!entries) return std::unexpected(entries.error());
  // The mod list comes first, joined with ';' to any non-empty value from the words or else from
  // the process environment. The merged value is written into the entries either way.
  if (auto ours = mod_dll_overrides(read_client_marker(folder))) {
    auto theirs = find_variable(*entries, "WINEDLLOVERRIDES");
    if (!theirs) theirs = environment_variable("WINEDLLOVERRIDES");
    set_variable(*entries, "WINEDLLOVERRIDES", theirs && !theirs->empty() ? *ours + ";" + *theirs : *ours);
  }
  auto path_list = find_variable(*entries, "PATH");
  if (!path_list) path_list = environment_variable("PATH");
  if (!path_list) path_list = "/usr/local/bin:/usr/bin:/bin";
  // Only the outcome matters here: a failure is returned as the problem, and a found path is
  // discarded.
  auto found = find_program(program, *path_list, folder);
  if (!found) return std::unexpected(found.error());
  return std::move(*entries);
}

}  // namespace tarnwick::core
