/*
 * Keeps the facts read from archives in JSON files under a cache root, so later runs can skip
 * reading them again. Archive records sit in a folder per client, named by a short hash of its
 * canonical path, with one file per archive key hash. They are used only while format, path, size,
 * modified time and pool still match the archive. Release records are named by their SHA-256
 * digest. Writes go to a temporary file that is synced, closed and renamed over the target; prune
 * and drop remove what is no longer wanted.
 */
#include "core/patches/cache.h"

#include <fcntl.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <unordered_set>

#include <fmt/format.h>

#include "core/atomic_write.h"
#include "core/mpq/data_folder.h"
#include "core/mpq/facts_json.h"
#include "core/regular_file.h"
#include "core/text.h"
#include "platform/log.h"

namespace tarnwick::core::patches {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view LOG = "tarnwick_core::patches::cache";
constexpr std::size_t WRITE_BUFFER = 8192;
// A name clash is retried up to this many times before giving up.
constexpr int TEMP_NAME_TRIES = 100;

// The switch in read_archive_record maps field numbers 0 to 5 to members in this same order, so
// the two lists must change together; the same holds for RELEASE_FIELDS.
constexpr JsonField ARCHIVE_FIELDS[] = {{"format", true}, {"path", true}, {"size", true},
                                        {"modified", true}, {"pool", true}, {"facts", true}};
constexpr JsonRecord ARCHIVE{"struct Archive", "struct Archive with 6 elements", ARCHIVE_FIELDS};
constexpr JsonField RELEASE_FIELDS[] = {{"format", true}, {"sha256", true}, {"facts", true}};
constexpr JsonRecord RELEASE{"struct Release", "struct Release with 3 elements", RELEASE_FIELDS};

// Reads errno when called, so it must come right after the failing call.
std::error_code last_error() { return {errno, std::system_category()}; }

JsonStatus read_facts_into(JsonReader& in, mpq::Facts& out) {
  auto facts = mpq::read_facts_json(in);
  if (!facts) return std::unexpected(std::move(facts.error()));
  out = std::move(*facts);
  return {};
}

template <typename T, typename F>
JsonResult<T> read_whole(std::string_view text, F&& read) {
  // finish is checked after the record, and either failure is returned as the error.
  JsonReader in(text);
  T record;
  if (auto s = read(in, record); !s) return std::unexpected(std::move(s.error()));
  if (auto s = in.finish(); !s) return std::unexpected(std::move(s.error()));
  return record;
}

bool is_hex_digest(std::string_view text) {
  // Exactly 64 hex digits of either case; anything else gets no release path.
  return text.size() == 64 &&
         text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::optional<std::string> read_text(const fs::path& path) {
  auto bytes = read_regular_file(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// A new file ".tmp" + 6 random letters or digits in `folder`, opened for writing.
std::expected<std::pair<int, fs::path>, std::string> create_temporary(const fs::path& folder) {
  static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // One generator per thread, seeded once from random_device.
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < TEMP_NAME_TRIES; ++attempt) {
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i) name.push_back(ALPHABET[random() % ALPHABET.size()]);
    fs::path path = folder / name;
    // O_EXCL makes the open fail rather than reuse an existing file, so a clash tries a new name;
    // any error other than EEXIST stops at once.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::pair{fd, std::move(path)};
    if (errno != EEXIST) return std::unexpected(last_error().message());
  }
  return std::unexpected(std::string("too many temporary files exist"));
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked, so the loop moves past what was written; an
    // interrupted call is retried.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error().message());
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Writes the record through a temporary file renamed over `target`.
template <typename WriteRecord>
void write_record(const fs::path& target, WriteRecord&& write) {
  // Without a cache folder of its own (an empty or relative root) nothing is
  // kept: the working folder is nobody's cache.
  if (!target.is_absolute()) return;
  // Failures are only logged: the record is not kept and the caller is told nothing.
  const auto fail = [&](std::string_view why) { TLOG_WARN(LOG, "Can't keep {}: {}", path_text(target), why); };
  const fs::path folder = target.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(ec.message());
  auto temporary = create_temporary(folder);
  if (!temporary) return fail(temporary.error());
  const auto [fd, temp] = *temporary;
  std::string sink_error;
  JsonWriter out(
      [&, fd = fd](std::string_view bytes) -> Result<void> {
        if (auto w = write_all(fd, bytes); !w) {
          sink_error = w.error();
          return std::unexpected(Error::io(temp, w.error()));
        }
        return {};
      },
      WRITE_BUFFER);
  write(out);
  std::string why;
  if (!out.finish()) {
    why = sink_error;
  } else if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    why = last_error().message();
  }
  // The descriptor is closed on every path; its error is reported only when nothing failed
  // earlier.
  if (::close(fd) != 0 && why.empty()) why = last_error().message();
  if (why.empty()) {
    // The temporary replaces the target only after writing, syncing and closing have all passed.
    if (auto renamed = rename_and_flush(temp, target); !renamed) why = renamed.error().code.message();
  }
  if (!why.empty()) {
    ::unlink(temp.c_str());
    fail(why);
  }
}

void log_drop_failure(const fs::path& path, std::error_code ec) {
  // A path that's already gone isn't worth a warning.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    TLOG_WARN(LOG, "Can't drop {}: {}", path_text(path), ec.message());
  }
}

}  // namespace

std::string short_digest_hex(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  std::string out;
  // The first 8 of the 32 digest bytes, as 16 lowercase hex digits.
  for (int i = 0; i < 8; ++i) fmt::format_to(std::back_inserter(out), "{:02x}", digest[i]);
  return out;
}

fs::path client_cache_folder(const fs::path& root, const fs::path& client) {
  std::error_code ec;
  // The canonical path is used when it resolves, so two spellings of one client share a folder;
  // otherwise the path is used as given.
  const fs::path canonical = fs::canonical(client, ec);
  return root / short_digest_hex(path_text(ec ? client : canonical));
}

fs::path archive_cache_path(const fs::path& root, const fs::path& client, std::string_view archive_key) {
  return client_cache_folder(root, client) / (short_digest_hex(archive_key) + ".json");
}

std::optional<fs::path> release_cache_path(const fs::path& root, std::string_view digest) {
  if (!is_hex_digest(digest)) return std::nullopt;
  // The digest is lowercased, so either case finds the same file.
  return root / "releases" / (lower_ascii(digest) + ".json");
}

JsonResult<Archive> read_archive_record(std::string_view text) {
  return read_whole<Archive>(text, [](JsonReader& in, Archive& a) {
    // The last field, facts, is read through read_facts_json.
    return in.read_record(ARCHIVE, [&](std::size_t field) -> JsonStatus {
      switch (field) {
        case 0: return in.read_u32(a.format);
        case 1: return in.read_string(a.path);
        case 2: return in.read_u64(a.size);
        case 3: return in.read_u64(a.modified);
        case 4: return in.read_string(a.pool);
        default: return read_facts_into(in, a.facts);
      }
    });
  });
}

JsonResult<Release> read_release_record(std::string_view text) {
  return read_whole<Release>(text, [](JsonReader& in, Release& r) {
    return in.read_record(RELEASE, [&](std::size_t field) -> JsonStatus {
      switch (field) {
        case 0: return in.read_u32(r.format);
        case 1: return in.read_string(r.sha256);
        default: return read_facts_into(in, r.facts);
      }
    });
  });
}

std::optional<mpq::Facts> read_cached_archive(const fs::path& root, const fs::path& client,
                                              std::string_view archive_key, std::string_view pool) {
  // The archive's current size and time are taken first; without them nothing cached is used.
  const auto stamp = mpq::archive_modified(client / fs::path(std::string(archive_key)));
  if (!stamp) return std::nullopt;
  const auto text = read_text(archive_cache_path(root, client, archive_key));
  if (!text) return std::nullopt;
  auto record = read_archive_record(*text);
  if (!record) {
    // A record that doesn't parse is logged only at debug level and treated as absent, so the
    // facts get read again.
    TLOG_DEBUG(LOG, "Cached facts of {} don't read: {}", archive_key, record.error().text());
    return std::nullopt;
  }
  // Any mismatch means the record describes another state of the archive or pool, and it is
  // ignored.
  if (record->format != 1 || record->path != archive_key || record->size != stamp->size ||
      record->modified != stamp->modified || record->pool != pool) {
    return std::nullopt;
  }
  return std::move(record->facts);
}

std::optional<mpq::Facts> read_cached_release(const fs::path& root, std::string_view digest) {
  const auto path = release_cache_path(root, digest);
  if (!path) return std::nullopt;
  const auto text = read_text(*path);
  if (!text) return std::nullopt;
  auto record = read_release_record(*text);
  // Besides the format, the stored digest must equal the one asked for, ignoring case.
  if (!record || record->format != 1 || record->sha256.size() != digest.size() ||
      lower_ascii(record->sha256) != lower_ascii(digest)) {
    return std::nullopt;
  }
  return std::move(record->facts);
}

void write_cache_file(const fs::path& target, const Archive& record) {
  // Keys are written in ARCHIVE_FIELDS order.
  write_record(target, [&](JsonWriter& out) {
    out.begin_object();
    out.key("format");
    out.number(record.format);
    out.key("path");
    out.string(record.path);
    out.key("size");
    out.number(record.size);
    out.key("modified");
    out.number(record.modified);
    out.key("pool");
    out.string(record.pool);
    out.key("facts");
    (void)mpq::write_facts_json(out, record.facts);
    out.end_object();
  });
}

void write_cache_file(const fs::path& target, const Release& record) {
  write_record(target, [&](JsonWriter& out) {
    out.begin_object();
    out.key("format");
    out.number(record.format);
    out.key("sha256");
    out.string(record.sha256);
    out.key("facts");
    (void)mpq::write_facts_json(out, record.facts);
    out.end_object();
  });
}

void prune_client_cache(const fs::path& root, const fs::path& client, std::span<const std::string> keys) {
  // Like writing, pruning needs an absolute root, so nothing in the working folder is removed.
  if (!root.is_absolute()) return;
  std::unordered_set<std::string> kept;
  // Files are kept by name: the hash of each current key plus .json, just as archive_cache_path
  // names them.
  for (const auto& key : keys) kept.insert(short_digest_hex(key) + ".json");
  const fs::path folder = client_cache_folder(root, client);
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  // An error while stepping through the folder ends the pruning.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    // Every other entry is unlinked, leftover temporaries and names that aren't valid UTF-8
    // included; a failure, such as on a folder, is logged.
    if (is_valid_utf8(name) && kept.contains(name)) continue;
    if (::unlink(it->path().c_str()) != 0) log_drop_failure(it->path(), last_error());
  }
}

void drop_patch_cache(const fs::path& root, const fs::path& client) {
  if (!root.is_absolute()) return;
  const fs::path folder = client_cache_folder(root, client);
  std::error_code ec;
  // The whole client folder goes; a folder that's already missing isn't logged.
  fs::remove_all(folder, ec);
  log_drop_failure(folder, ec);
}

}  // namespace tarnwick::core::patches
