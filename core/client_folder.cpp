/*
 * Resolves paths inside a client folder one name at a time: it prefers the exact spelling and
 * otherwise scans the folder for a name that differs only in ASCII case. The locale helpers build
 * on that lookup. list_data_locales scans Data for entries that parse as locales and are folders,
 * and the join and archive helpers resolve each path part in turn. Folder listings are held in
 * Dir, which closes the stream through closedir when it goes out of scope.
 */
#include "core/client_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace tarnwick::core {
namespace {

using Dir = std::unique_ptr<DIR, int (*)(DIR*)>;

// An empty folder means the current one, which matches how `folder / name` stays relative.
Dir open_folder(const std::filesystem::path& folder) {
  return Dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
}

// Uses lstat, so a dangling link with the exact name still counts as found and is returned as
// written.
bool exists_no_follow(const std::filesystem::path& p) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0;
}

bool is_folder_followed(const std::filesystem::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file_followed(const std::filesystem::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Example: with entries data and DATA and the name Data, the exact path is missing and both
// entries match; DATA is returned because 'D' sorts before 'd'.
std::filesystem::path join_ignoring_case(const std::filesystem::path& folder, std::string_view name) {
  std::filesystem::path plain = folder / std::filesystem::path(std::string(name));
  // The name as written wins; the listing is needed only when it is missing.
  if (exists_no_follow(plain)) return plain;
  Dir dir = open_folder(folder);
  // A folder that can't be listed gives the unchanged path.
  if (!dir) return plain;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view entry_name(entry->d_name);
    if (entry_name == "." || entry_name == "..") continue;
    // Names are compared as bytes; non-ASCII letters only match themselves.
    if (!equal_ignoring_ascii_case(entry_name, name)) continue;
    // Several spellings in a case-sensitive folder: take the bytewise smallest,
    // so that the answer never depends on the listing order.
    if (!best || entry_name < *best) best = std::string(entry_name);
  }
  return best ? folder / std::filesystem::path(*best) : plain;
}

std::vector<Locale> list_data_locales(const std::filesystem::path& client) {
  std::vector<Locale> out;
  const std::filesystem::path data = join_ignoring_case(client, "Data");
  Dir dir = open_folder(data);
  if (!dir) return out;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    const auto locale = parse_locale(name);
    if (!locale) continue;
    if (is_folder_followed(data / std::filesystem::path(std::string(name)))) out.push_back(*locale);
  }
  // Sorted by Locale's own ordering and then deduplicated, so two entries that parse to the same
  // locale give it only once.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::filesystem::path join_locale_data_folder(const std::filesystem::path& client, Locale locale) {
  return join_ignoring_case(join_ignoring_case(client, "Data"), locale_code(locale));
}

std::filesystem::path join_addons_folder(const std::filesystem::path& client) {
  return join_ignoring_case(join_ignoring_case(client, "Interface"), "AddOns");
}

bool has_locale_archive(const std::filesystem::path& client, Locale locale) {
  const std::string archive = fmt::format("locale-{}.MPQ", locale_code(locale));
  return is_file_followed(join_ignoring_case(join_locale_data_folder(client, locale), archive));
}

}  // namespace tarnwick::core
