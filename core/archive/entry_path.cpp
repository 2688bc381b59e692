/*
 * Checks an archive entry name and joins it under a destination. Backslashes become slashes,
 * entry_components splits and vets the name, and each ordinary component is appended in turn.
 */
#include "core/archive/entry_path.h"

#include <algorithm>

namespace tarnwick::core {

namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string entry_name_with_slashes(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::optional<std::vector<std::string_view>> entry_components(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  // A drive ("C:", "c:x"), a share, device or verbatim prefix ("//x"), a root ("/x").
  if (name.size() >= 2 && ascii_letter(name[0]) && name[1] == ':') return std::nullopt;
  if (!name.empty() && name[0] == '/') return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The <= lets the piece after the last slash be seen, even an empty one. For example, "a/./b/"
  // gives a and b.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    // ".." is refused rather than resolved, so even "a/../b" fails.
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

Result<std::filesystem::path> join_entry_path(const std::filesystem::path& destination, std::string_view name) {
  // An empty name fails with an empty string as the name in its error.
  if (name.empty()) return std::unexpected(Error::unsafe_entry(std::string()));
  const std::string slashed = entry_name_with_slashes(name);
  const auto parts = entry_components(slashed);
  if (!parts) return std::unexpected(Error::unsafe_entry(std::string(name)));
  // A name made only of "." and slashes, such as "./", yields the destination itself.
  std::filesystem::path out = destination;
  for (const std::string_view part : *parts) out /= std::filesystem::path(std::string(part));
  return out;
}

}  // namespace tarnwick::core
