/*
 * Maps a mods-list path onto a client folder: checked_parts splits and checks it, each part goes
 * through join_ignoring_case, and lies_inside refuses a result outside the folder. is_client_file,
 * exists_in_client and the archive walk all resolve through resolve_client_path, so a refused path
 * reads as absent.
 */
#include "core/mods/client_path.h"

#include "core/client_folder.h"
#include "core/mods/release_facts.h"
#include "core/text.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;

std::vector<std::string_view> checked_parts(std::string_view path) {
  std::vector<std::string_view> parts;
  // Any refusal returns an empty list, which resolve_client_path reads as failure; a leading "/"
  // gives an empty first part and is refused too.
  if (path.empty() || path.find_first_of(std::string_view(":\\\0", 3)) != std::string_view::npos) return {};
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const auto part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return {};
    parts.push_back(part);
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

bool lies_inside(const fs::path& path, const fs::path& folder) {
  const fs::path p = path.lexically_normal();
  const fs::path f = folder.lexically_normal();
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    // A folder written with a trailing "/" ends in an empty element, which must not be compared
    // against the path.
    if (fi->empty() && std::next(fi) == f.end()) break;  // a trailing separator
    if (pi == p.end() || *pi != *fi) return false;
  }
  // The path needs at least one part beyond the folder, so the folder itself doesn't count as
  // inside.
  return pi != p.end();
}

}  // namespace

std::optional<fs::path> resolve_client_path(const fs::path& client, std::string_view path) {
  const auto parts = checked_parts(path);
  if (parts.empty()) return std::nullopt;
  fs::path current = client;
  for (const auto part : parts) current = join_ignoring_case(current, part);
  if (!lies_inside(current, client)) return std::nullopt;
  return current;
}

std::string client_relative_path(const fs::path& client, std::string_view path) {
  const auto resolved = resolve_client_path(client, path);
  if (!resolved) return std::string(path);
  // Parts are joined with "/" whatever the platform separator, each native name passed through
  // lossy_utf8.
  const fs::path relative = resolved->lexically_relative(client);
  std::string out;
  for (const auto& part : relative) {
    if (!out.empty()) out += '/';
    out += lossy_utf8(part.native());
  }
  return out;
}

std::optional<struct stat> stat_followed(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

bool is_client_file(const fs::path& client, std::string_view path) {
  const auto resolved = resolve_client_path(client, path);
  if (!resolved) return false;
  const auto st = stat_followed(*resolved);
  return st && S_ISREG(st->st_mode);
}

bool exists_in_client(const fs::path& client, std::string_view path) {
  const auto resolved = resolve_client_path(client, path);
  return resolved && stat_followed(*resolved);
}

std::optional<Stamp> file_stamp(const struct stat& metadata) {
  // A file without a stamp is read and hashed on every check.
  const auto modified = modified_nanoseconds(metadata.st_mtim.tv_sec, metadata.st_mtim.tv_nsec);
  if (!modified) return std::nullopt;
  return Stamp{static_cast<std::uint64_t>(metadata.st_size), *modified};
}

std::optional<FilePair> next_mod_archive(ModArchiveWalk& walk) {
  // Each call resumes at next_, skipping entries that aren't archive paths or regular files in the
  // client; once the list runs out every further call gives none.
  while (walk.next_ < walk.files_->size()) {
    const FilePair& file = (*walk.files_)[walk.next_++];
    if (!is_archive_path(file.path) || !is_client_file(walk.client_, file.path)) continue;
    return FilePair{client_relative_path(walk.client_, file.path), file.sha256};
  }
  return std::nullopt;
}

}  // namespace tarnwick::core::mods
