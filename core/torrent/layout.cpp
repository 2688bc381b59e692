/*
 * Answers questions about the game client inside a torrent from its listing alone: where the
 * client's Wow.exe lies, which folder is its root, which language folder each file sits in, which
 * files to fetch for a set of languages, how many pieces a choice of files touches, and which
 * files belong to the player. Most functions first find the client root through find_client_exe,
 * with the empty text standing for the top of the torrent when none is found. Paths are then
 * matched against `<root>Data/<code>/`, with ASCII case ignored everywhere except in the root
 * prefix.
 */
#include "core/torrent/layout.h"

#include <algorithm>
#include <unordered_set>

#include "core/client_folder.h"
#include "core/text.h"

namespace tarnwick::core {
namespace {

// The folder part keeps its trailing slash, so "a/b/c" gives "a/b/", and a path with no slash
// gives the empty view, meaning the top.
std::string_view folder_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// "a/b/c" gives "c"; a path without a slash is returned whole.
std::string_view last_part(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A torrent without a client is treated as if the client filled its top folder.
std::string root_or_top(const std::vector<ListingFile>& files) { return find_client_root(files).value_or(""); }

}  // namespace

// The length check skips the case-insensitive compare for most names; "Wow.exe" and "WOW.EXE" both
// match.
bool is_client_exe_name(std::string_view path) {
  const auto name = last_part(path);
  return name.size() == 7 && equal_ignoring_ascii_case(name, "wow.exe");
}

bool has_data_folder_beside(const std::vector<ListingFile>& files, std::string_view path) {
  // For "Game/Wow.exe" the wanted prefix is "game/data/", which matches a listed "Game/DATA/x"
  // because both sides are lower-cased.
  const std::string wanted = lower_ascii(std::string(folder_of(path)) + "data/");
  return std::any_of(files.begin(), files.end(), [&](const ListingFile& file) {
    return file.path.size() >= wanted.size() && lower_ascii(std::string_view(file.path).substr(0, wanted.size())) == wanted;
  });
}

std::optional<ClientExe> find_client_exe(const std::vector<ListingFile>& files) {
  // Every folder (lower-cased, with its trailing '/') that holds a Data
  // folder, gathered once, so that the walk stays linear in the listing.
  std::unordered_set<std::string> with_data;
  // For "Game/Data/enUS/x" the parts before slashes are "game", "data" and "enus", and reaching
  // "data" inserts "game/". A last part named "data" is a file, not a folder, so it never counts.
  for (const auto& file : files) {
    const std::string lower = lower_ascii(file.path);
    std::size_t at = 0;
    while (true) {
      const auto slash = lower.find('/', at);
      if (slash == std::string::npos) break;
      if (std::string_view(lower).substr(at, slash - at) == "data") with_data.insert(lower.substr(0, at));
      at = slash + 1;
    }
  }
  std::optional<std::size_t> best;
  std::size_t best_depth = 0;
  // Depth is the number of slashes. Because `>=` skips ties, the first Wow.exe listed at the
  // shallowest depth wins, and deeper candidates are dropped before the set lookup.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& path = files[i].path;
    if (!is_client_exe_name(path)) continue;
    const auto depth = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
    if (best && depth >= best_depth) continue;
    // The key is lower-cased with its trailing slash, the same form the gathering loop inserted,
    // so a top-level Wow.exe looks up "".
    if (!with_data.contains(lower_ascii(folder_of(path)))) continue;
    best = i;
    best_depth = depth;
  }
  if (!best) return std::nullopt;
  return ClientExe{*best, files[*best]};
}

std::optional<std::string> find_client_root(const std::vector<ListingFile>& files) {
  const auto exe = find_client_exe(files);
  if (!exe) return std::nullopt;
  return std::string(folder_of(exe->file.path));
}

std::filesystem::path client_folder_for_torrent(const std::filesystem::path& base,
                                                const std::vector<ListingFile>& files) {
  // Trailing slashes are stripped so that appending the root adds no empty part; a client at the
  // top fills `base` itself.
  std::string root = root_or_top(files);
  while (!root.empty() && root.back() == '/') root.pop_back();
  if (root.empty()) return base;
  return base / std::filesystem::path(root);
}

std::optional<Locale> locale_of_torrent_path(std::string_view root, std::string_view path) {
  // The root prefix is compared case-sensitively, exactly as find_client_root returned it. For
  // root "Game/" and path "Game/Data/xx/f", the text "xx" goes to parse_locale, while
  // "Game/Data/f" has no third part and gives none.
  if (!path.starts_with(root)) return std::nullopt;
  std::string_view rest = path.substr(root.size());
  const auto first = rest.find('/');
  if (first == std::string_view::npos || !equal_ignoring_ascii_case(rest.substr(0, first), "data")) return std::nullopt;
  rest.remove_prefix(first + 1);
  const auto second = rest.find('/');
  if (second == std::string_view::npos) return std::nullopt;  // no third part
  return parse_locale(rest.substr(0, second));
}

std::optional<Locale> locale_of_torrent_file(const std::vector<ListingFile>& files, std::size_t index) {
  if (index >= files.size()) return std::nullopt;
  return locale_of_torrent_path(root_or_top(files), files[index].path);
}

std::vector<std::size_t> list_common_files(const std::vector<ListingFile>& files) {
  const std::string root = root_or_top(files);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Files outside the client root have no locale, so they count as common too.
    if (!locale_of_torrent_path(root, files[i].path)) out.push_back(i);
  }
  return out;
}

std::vector<std::size_t> list_locale_files(const std::vector<ListingFile>& files, Locale locale) {
  const std::string root = root_or_top(files);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (locale_of_torrent_path(root, files[i].path) == locale) out.push_back(i);
  }
  return out;
}

std::vector<std::size_t> list_files_for_locales(const std::vector<ListingFile>& files,
                                                const std::set<Locale>& locales) {
  const std::string root = root_or_top(files);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto locale = locale_of_torrent_path(root, files[i].path);
    // An empty set keeps every file, and a file with no locale is kept whatever the set holds.
    if (locales.empty() || !locale || locales.contains(*locale)) out.push_back(i);
  }
  return out;
}

std::vector<Locale> list_torrent_locales(const std::vector<ListingFile>& files) {
  const std::string root = root_or_top(files);
  std::set<Locale> found;
  for (const auto& file : files) {
    if (const auto locale = locale_of_torrent_path(root, file.path)) found.insert(*locale);
  }
  return {found.begin(), found.end()};
}

// Files are walked in their listing order, which is their byte order, so each file's piece range
// starts at or after the previous one. With piece length 16, a file at 0 of length 20 spans pieces
// 0 to 1. The next file, at 20 of length 10, spans pieces 1 to 1, which after clipping leaves
// nothing new, so the count is 2.
std::uint64_t count_file_pieces(const TorrentListing& listing, const std::vector<std::size_t>& chosen) {
  // A zero piece length would divide by zero below.
  if (listing.piece_length == 0) return 0;
  const std::set<std::size_t> wanted(chosen.begin(), chosen.end());
  // Pieces of the chosen files as ranges, merged as they come in offset order.
  std::uint64_t count = 0;
  std::optional<std::uint64_t> last;  // the highest piece counted so far
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < listing.files.size(); ++i) {
    const auto& file = listing.files[i];
    if (wanted.contains(i) && !file.padding && file.length > 0) {
      std::uint64_t first = offset / listing.piece_length;
      const std::uint64_t end = (offset + file.length - 1) / listing.piece_length;
      if (last && first <= *last) first = *last + 1;
      if (first <= end) {
        count += end - first + 1;
        last = end;
      }
    }
    offset += file.length;
  }
  return count;
}

std::set<std::size_t> list_kept_torrent_files(const std::vector<ListingFile>& files) {
  const std::string root = root_or_top(files);
  std::set<std::size_t> kept;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string_view path = files[i].path;
    // Files outside the client root are never kept.
    if (!path.starts_with(root)) continue;
    const auto rest = path.substr(root.size());
    // Besides the player's files, a top-level name starting with ".tarnwick" directly under the
    // root is kept; deeper ones are not.
    if (is_player_file(rest) || (rest.find('/') == std::string_view::npos && rest.starts_with(".tarnwick"))) {
      kept.insert(i);
    }
  }
  return kept;
}

// Only the first part of the lower-cased path is compared with the folder names. Addons match by
// prefix, and realmlist.wtf matches at any depth.
bool is_player_file(std::string_view relative_path) {
  const std::string lower = lower_ascii(relative_path);
  const std::string_view path = lower;
  const auto first = path.substr(0, path.find('/'));
  for (std::string_view folder : {"wtf", "logs", "cache", "errors", "screenshots"}) {
    if (first == folder) return true;
  }
  return path.starts_with("interface/addons/") || last_part(path) == "realmlist.wtf";
}

}  // namespace tarnwick::core
