// Fuzz target: metainfo bytes read into a torrent listing. A refusal must be
// the Torrent error; an accepted listing must keep every promise it makes
// (files, paths inside the download folder, pieces adding up), and the client
// layout is then read from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/torrent/layout.h"
#include "core/torrent/listing.h"

using namespace tarnwick::core;

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

bool inside_part(std::string_view part) {
  return !part.empty() && part != "." && part != ".." && part.find(':') == std::string_view::npos &&
         part.find('\\') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto listing = read_torrent_listing(std::span<const std::uint8_t>(data, size));
  if (!listing) {
    require(listing.error().kind == ErrorKind::Torrent && !listing.error().text.empty());
    return 0;
  }
  require(!listing->files.empty() && !listing->name.empty() && listing->info_hash.size() == 40);
  std::unordered_set<std::string> paths;
  std::uint64_t total = 0;
  for (const auto& file : listing->files) {
    require(paths.insert(file.path).second);
    std::string_view rest = file.path;
    while (true) {
      const auto slash = rest.find('/');
      require(inside_part(rest.substr(0, slash)));
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
    total += file.length;
  }
  require(total > 0 && listing->piece_length > 0);
  require(listing->pieces.size() == (total + listing->piece_length - 1) / listing->piece_length);

  (void)find_client_root(listing->files);
  (void)list_kept_torrent_files(listing->files);
  (void)list_torrent_locales(listing->files);
  std::vector<std::size_t> all(listing->files.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  require(count_file_pieces(*listing, all) <= listing->pieces.size());
  (void)percent_encode(listing->name);
  return 0;
}
