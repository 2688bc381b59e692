#pragma once
// The game client inside a torrent: where its Wow.exe is, which folder of the
// torrent is the client, the language of each file, the files to download for
// a set of languages, and the player's own files that are never replaced.
// Pure functions of a listing; none touches a file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/locale.h"
#include "core/torrent/listing.h"

namespace tarnwick::core {

struct ClientExe {
  std::size_t index = 0;
  ListingFile file;
};

// The last part of the path is Wow.exe in any ASCII case.
bool is_client_exe_name(std::string_view path);
// Some file lies under a Data folder (any ASCII case) beside the path.
bool has_data_folder_beside(const std::vector<ListingFile>& files, std::string_view path);

// The shallowest Wow.exe with a Data folder beside it (the first listed on a
// tie); none when the torrent holds no client.
std::optional<ClientExe> find_client_exe(const std::vector<ListingFile>& files);
// The folder of that Wow.exe inside the torrent, ending in '/', or the empty
// text when it lies at the top; none when the torrent holds no client.
std::optional<std::string> find_client_root(const std::vector<ListingFile>& files);
// The folder the client fills when the torrent downloads into `base`.
std::filesystem::path client_folder_for_torrent(const std::filesystem::path& base,
                                                const std::vector<ListingFile>& files);

// The language of a file: it lies inside <root>Data/<code>/ (any ASCII case).
std::optional<Locale> locale_of_torrent_file(const std::vector<ListingFile>& files, std::size_t index);
// The same with the client root already found.
std::optional<Locale> locale_of_torrent_path(std::string_view root, std::string_view path);

std::vector<std::size_t> list_common_files(const std::vector<ListingFile>& files);
std::vector<std::size_t> list_locale_files(const std::vector<ListingFile>& files, Locale locale);
// The files to download for those languages (every file for none), ascending.
std::vector<std::size_t> list_files_for_locales(const std::vector<ListingFile>& files,
                                                const std::set<Locale>& locales);
// The languages the torrent holds, in locale order.
std::vector<Locale> list_torrent_locales(const std::vector<ListingFile>& files);

// How many distinct pieces the chosen files touch (padding files touch none).
std::uint64_t count_file_pieces(const TorrentListing& listing, const std::vector<std::size_t>& chosen);

// The files under the client root that belong to the player (or are the
// launcher's own files at the top of the client): never replaced.
std::set<std::size_t> list_kept_torrent_files(const std::vector<ListingFile>& files);

// Settings, logs, caches, error reports, screenshots, addons and realm lists.
bool is_player_file(std::string_view relative_path);

}  // namespace tarnwick::core
