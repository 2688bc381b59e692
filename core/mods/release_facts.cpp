/*
 * Gathers the facts of a release's MPQ archives for conflict analysis. inspect_release_archives
 * resolves the release for the client's locale and picks the archive paths. It then walks each
 * expanded download that carries one. A download recognised by sniff_archive is unpacked into its
 * own numbered subfolder of a staging folder; otherwise the download bytes are the archive
 * themselves. Each archive's digest is verified against the listing before its facts come from the
 * patch cache, or from mpq inspection that is then cached. Results are keyed by listed digest, so
 * the same archive listed twice is verified and inspected once.
 */
#include "core/mods/release_facts.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "core/addons/install.h"
#include "core/archive/kind.h"
#include "core/archive/unpack.h"
#include "core/digest.h"
#include "core/mods/locales.h"
#include "core/mpq/archive.h"
#include "core/mpq/inspect.h"
#include "core/patches/cache.h"
#include "core/text.h"
#include "platform/log.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view LOG = "tarnwick_core::mods";
// Read size for streaming an unpacked file into the digest.
constexpr std::size_t HASH_BUFFER = 8192;

// Views the downloaded bytes as text, without a copy, for sha256_hex.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The digest of an unpacked file: NotInRelease when it can't be opened, Io
// when a read fails.
Result<std::string> hash_unpacked(const fs::path& file, const std::string& inner) {
  // A file missing from the unpacked download means the release doesn't carry the listed path.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(Error::not_in_release(inner));
  Sha256 digest;
  char buffer[HASH_BUFFER];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      // An interrupted read is retried rather than failing the hash.
      if (errno == EINTR) continue;
      // errno is captured before close, which could overwrite it.
      const std::error_code ec(errno, std::system_category());
      ::close(fd);
      return std::unexpected(Error::io(file, ec));
    }
    if (got == 0) break;
    digest.update(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  ::close(fd);
  return digest.finish_hex();
}

// An unreadable archive still yields facts with one problem, rather than failing the whole
// inspection.
mpq::Facts unreadable_facts(const Error& error) {
  mpq::Facts facts;
  facts.problems.push_back(fmt::format("can't be read: {}", core_error_display(error)));
  return facts;
}

Result<StagingFolder> make_temporary_folder(const std::optional<fs::path>& work_folder) {
  // The staging folder gets a random name inside the given work folder, else inside the system
  // temporary folder.
  if (work_folder) return create_staging_folder_in(*work_folder, random_staging_name);
  std::error_code ec;
  const fs::path system = fs::temp_directory_path(ec);
  if (ec) return std::unexpected(Error::io(system, ec));
  return create_staging_folder_in(system, random_staging_name);
}

}  // namespace

bool is_archive_path(std::string_view path) {
  // The length test keeps a bare ".mpq" out; "a.MPQ" counts as an archive.
  return path.size() > 4 && lower_ascii(path.substr(path.size() - 4)) == ".mpq";
}

bool release_has_archives(const Release& release) {
  const auto any_archive = [](const std::vector<FilePair>& files) {
    return std::ranges::any_of(files, [](const FilePair& file) { return is_archive_path(file.path); });
  };
  return any_archive(release.files) ||
         std::ranges::any_of(release.languages, [&](const auto& language) { return any_archive(language.second); });
}

Result<ReleaseFacts> inspect_release_archives(const fs::path& client, const Mod& mod, const Release& release,
                                              const DownloadedFiles& downloads, std::optional<Locale> instead,
                                              const std::optional<fs::path>& work_folder, const fs::path& cache_root) {
  const std::optional<Locale> kept_instead = effective_instead(client, mod, instead);
  const ClientLocales locales = read_client_locales(client);
  const auto resolved = localize_release(release, locales.played, locales.locales, kept_instead);
  if (!resolved) return std::unexpected(Error::no_language());

  std::vector<const FilePair*> archives;
  for (const auto& file : resolved->files) {
    if (is_archive_path(file.path)) archives.push_back(&file);
  }
  ReleaseFacts result;
  // With no archives, nothing is unpacked and no download is needed.
  if (archives.empty()) return result;

  auto temporary = make_temporary_folder(work_folder);
  if (!temporary) return std::unexpected(std::move(temporary.error()));

  const auto expanded = expand_release_paths(*resolved);
  // The index `n` names each download's subfolder so that unpacked trees never collide.
  for (std::size_t n = 0; n < expanded.size(); ++n) {
    const ReleaseDownload& download = expanded[n];
    std::vector<const FilePair*> carried;
    for (const FilePair* file : archives) {
      if (std::ranges::find(download.paths, file->path) != download.paths.end()) carried.push_back(file);
    }
    // Only downloads carrying an archive must be present; a missing one fails as Undownloaded.
    if (carried.empty()) continue;
    const auto found = downloads.find(download.url);
    if (found == downloads.end()) return std::unexpected(Error::undownloaded(download.url));
    const std::span<const std::uint8_t> bytes = found->second;

    std::optional<fs::path> root;
    if (sniff_archive(bytes)) {
      const fs::path folder = temporary->path() / fmt::format("{}", n);
      std::error_code ec;
      fs::create_directory(folder, ec);
      if (ec) return std::unexpected(Error::io(folder, ec));
      if (auto r = extract_archive(bytes, folder); !r) return std::unexpected(std::move(r.error()));
      // When the release sets `inside`, paths are looked up under that subfolder of the unpacked
      // tree.
      root = resolved->inside ? folder / fs::path(*resolved->inside) : folder;
    }
    std::optional<std::string> plain_digest;

    for (const FilePair* file : carried) {
      // This digest was already verified and inspected through an earlier download.
      if (result.contains(file->sha256)) continue;
      fs::path unpacked;
      if (root) {
        const auto mapped = resolved->from.find(file->path);
        // `from` maps a listed path to its path inside the download; unmapped paths are used as
        // listed.
        const std::string& inner = mapped != resolved->from.end() ? mapped->second : file->path;
        unpacked = *root / fs::path(inner);
        auto digest = hash_unpacked(unpacked, inner);
        if (!digest) return std::unexpected(std::move(digest.error()));
        // A mismatch fails the call before the cache is consulted, so cached facts are only used
        // for verified bytes.
        if (*digest != file->sha256) return std::unexpected(Error::checksum(file->path));
      } else {
        // The whole download is hashed once and shared by every archive it carries, since each
        // compares against the same bytes.
        if (!plain_digest) plain_digest = sha256_hex(as_text(bytes));
        if (*plain_digest != file->sha256) return std::unexpected(Error::checksum(file->path));
      }

      if (auto cached = patches::read_cached_release(cache_root, file->sha256)) {
        result.emplace(file->sha256, std::move(*cached));
        continue;
      }
      auto archive = root ? mpq::open_mpq(unpacked)
                          : mpq::open_mpq_bytes(fs::path(file->path), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
      mpq::Facts facts;
      if (archive) {
        facts = mpq::inspect_archive(*archive);
      } else {
        TLOG_DEBUG(LOG, "{} ({}) can't be read: {}", file->path, root ? path_text(unpacked) : file->path,
                   core_error_display(archive.error()));
        facts = unreadable_facts(archive.error());
      }
      if (const auto target = patches::release_cache_path(cache_root, file->sha256)) {
        // Facts are cached under the lower-cased digest, including the facts of unreadable
        // archives.
        patches::write_cache_file(*target, patches::Release{1, lower_ascii(file->sha256), facts});
      }
      result.emplace(file->sha256, std::move(facts));
    }
  }
  return result;
}

}  // namespace tarnwick::core::mods
