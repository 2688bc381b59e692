/*
 * Builds, checks and stores the font-face cache image. Encoding takes the file-backed faces of a
 * database, gives each distinct file and folder one record, stamps each with its current
 * modification time (and a file's length) and serializes everything through Writer. Decoding walks
 * the same layout with Reader, whose sticky ok flag turns any short or malformed field into a
 * rejected image. Decoding also compares every stored stamp with the disk, so any change rejects
 * the image. load_font_cache reads and decodes the file; on any failure it scans the system fonts
 * and rewrites the file through a temporary file that is flushed and renamed into place.
 */
#include "quillery/font/cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <unordered_map>

#include "platform/fsync.h"
#include "platform/log.h"

namespace quillery {
namespace {

constexpr const char* kTarget = "quillery::font::cache";
// Decoding rejects an image whose first four bytes differ from these or whose version differs from
// kVersion.
constexpr std::uint8_t kMagic[4] = {'Q', 'L', 'F', 'C'};
constexpr std::uint32_t kVersion = 1;

// Smallest encoded sizes, to check counts against the bytes left.
constexpr std::size_t kMinFolder = 4 + 8 + 4;
// A file record with an empty path: 4-byte length prefix, 8-byte seconds, 4-byte nanoseconds and
// 8-byte length, 24 bytes in all.
constexpr std::size_t kMinFile = 4 + 8 + 4 + 8;
// A face record with no families and an empty PostScript name: file index, face index, family
// count, name length prefix, style, weight, stretch and monospaced flag, 21 bytes.
constexpr std::size_t kMinFace = 4 + 4 + 4 + 4 + 1 + 2 + 1 + 1;
constexpr std::size_t kMinString = 4;

// Folders leave length at 0, so the defaulted equality compares folders on time alone and files on
// time and length.
struct Stamp {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  std::uint64_t length = 0;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};

// The stamp of a folder, or of a regular file (with its length); nothing when
// the path can't be examined, is of the other kind, or predates 1970.
std::optional<Stamp> stamp_of(const std::filesystem::path& path, bool folder) {
  struct stat st {};
  // stat follows symbolic links, so a link is stamped with the time of its target.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return std::nullopt;
  // A time before 1970 would not fit the unsigned seconds field.
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  Stamp s;
  s.seconds = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
  s.nanoseconds = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
  if (!folder) s.length = static_cast<std::uint64_t>(st.st_size);
  return s;
}

// Length of the valid UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8_sequence(std::string_view s) {
  // The caller must pass a non-empty view, because the first byte is read unchecked; both callers
  // loop only while input remains.
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return 1;
  std::size_t len;
  char32_t min;
  // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and leads from 0xF5 up
  // would exceed U+10FFFF, so those fall to the rejecting branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the input counts as invalid.
  if (s.size() < len) return 0;
  // The mask keeps the payload bits of the lead byte: 0x7F >> 2 is 0x1F (5 bits) for two bytes,
  // 0x0F for three and 0x07 for four.
  char32_t c = b0 & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // Every continuation byte must have the form 10xxxxxx; its low six bits are shifted in.
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // Rejects overlong forms, values above U+10FFFF and surrogates; for example E0 80 80 decodes to
  // 0, below the 0x800 minimum.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0;
  return len;
}

// An empty string is valid.
bool valid_utf8(std::string_view s) {
  while (!s.empty()) {
    const std::size_t n = utf8_sequence(s);
    if (n == 0) return false;
    s.remove_prefix(n);
  }
  return true;
}

// The path as UTF-8, each byte that isn't part of valid text replaced by
// U+FFFD.
std::string lossy_utf8(const std::filesystem::path& path) {
  std::string_view s = path.native();
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const std::size_t n = utf8_sequence(s);
    // An invalid byte is replaced alone and decoding resumes at the next byte, so "a\xFFb" becomes
    // "a", U+FFFD, "b".
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      s.remove_prefix(1);
    } else {
      out.append(s.substr(0, n));
      s.remove_prefix(n);
    }
  }
  return out;
}

// Appends fields in the cache's little-endian layout to out; writing never fails.
class Writer {
 public:
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  void u8(std::uint8_t v) { out.push_back(v); }
  void u16(std::uint16_t v) { le(v, 2); }
  void u32(std::uint32_t v) { le(v, 4); }
  void u64(std::uint64_t v) { le(v, 8); }
  void str(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    bytes(s.data(), s.size());
  }
  std::vector<std::uint8_t> out;

 private:
  // Emits the least significant byte first, so u16(0x0102) appends 02 then 01.
  void le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
};

// Reads fields after checking that enough bytes remain; any shortfall or bad
// value sets `ok` to false and every later read fails too.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  bool ok = true;
  std::size_t left() const { return b_.size() - pos_; }

  // Only checks that n bytes remain without advancing; callers advance pos_. Once ok is false it
  // stays false, so every later read fails as well.
  bool take(std::size_t n) {
    if (!ok || left() < n) return ok = false;
    return true;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(le(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(le(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(le(4)); }
  std::uint64_t u64() { return le(8); }
  // When the length prefix itself is short, u32 yields 0 with ok already false, and take(0) then
  // fails. Invalid UTF-8 is still consumed but marks the reader bad.
  std::string str() {
    const std::uint32_t n = u32();
    if (!take(n)) return {};
    std::string s(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    if (!valid_utf8(s)) ok = false;
    return s;
  }
  // The position advances past the four bytes even on a mismatch; the result folds the comparison
  // into ok.
  bool magic() {
    if (!take(4)) return false;
    const bool m = std::memcmp(b_.data() + pos_, kMagic, 4) == 0;
    pos_ += 4;
    return ok = ok && m;
  }
  // A count of records that are at least `min_size` bytes each: it must fit
  // in what is left.
  std::uint32_t count(std::size_t min_size) {
    // The product is taken in 64 bits so it can't wrap; 1000 folders at 16 bytes each need 16000
    // bytes left. A failed count returns 0, which keeps the loops and reserves that use it empty.
    const std::uint32_t n = u32();
    if (ok && std::uint64_t{n} * min_size > left()) ok = false;
    return ok ? n : 0;
  }

 private:
  // Reads n bytes least significant first, or returns 0 when they are not there.
  std::uint64_t le(int n) {
    if (!take(static_cast<std::size_t>(n))) return 0;
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint64_t{b_[pos_ + static_cast<std::size_t>(i)]} << (8 * i);
    pos_ += static_cast<std::size_t>(n);
    return v;
  }
  std::span<const std::uint8_t> b_;
  std::size_t pos_ = 0;
};

// The first stat turns away non-regular files before opening; O_NONBLOCK keeps open from waiting
// on something like a FIFO, and fstat then checks the object that was actually opened. The size
// only sizes the reservation: reading continues to end of file and retries when interrupted.
std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    out.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      out.insert(out.end(), buf, buf + n);
    }
  } else {
    ::close(fd);
    return std::nullopt;
  }
  ::close(fd);
  return out;
}

// Loops until every byte is written, since write may take fewer, retrying on EINTR. fsync puts the
// data on disk before the caller renames the file. On failure the first errno is returned and the
// descriptor is closed.
std::error_code write_whole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return {errno, std::generic_category()};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::error_code err{errno, std::generic_category()};
      ::close(fd);
      return err;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const std::error_code err{errno, std::generic_category()};
    ::close(fd);
    return err;
  }
  if (::close(fd) != 0) return {errno, std::generic_category()};
  return {};
}

void write_cache(const std::filesystem::path& cache_path, std::span<const std::uint8_t> bytes) {
  std::error_code err;
  const auto parent = cache_path.parent_path();
  // Missing parent folders are created; a failure there skips the write and is only logged.
  if (!parent.empty()) std::filesystem::create_directories(parent, err);
  if (!err) {
    // The temporary name carries the process ID, so processes that write at the same time use
    // different files.
    const auto tmp = font_cache_temp_path(cache_path, static_cast<long>(::getpid()));
    err = write_whole(tmp, bytes);
    if (!err) {
      // rename replaces the old cache in one step, so a reader sees the old file or the new one
      // and never a partial one. When rename fails, the temporary file is removed.
      if (::rename(tmp.c_str(), cache_path.c_str()) != 0) {
        err = {errno, std::generic_category()};
        ::unlink(tmp.c_str());
      } else if (!parent.empty()) {
        (void)platform::flush_folder(parent);
      }
    }
  }
  if (err) TLOG_WARN(kTarget, "Failed to write font cache '{}': {}", cache_path.string(), err.message());
}

}  // namespace

std::filesystem::path font_cache_temp_path(const std::filesystem::path& cache_path, long pid) {
  // Appends to the whole path instead of replacing an extension: "/c/fonts.bin" with pid 42 gives
  // "/c/fonts.bin.42.tmp".
  return std::filesystem::path(cache_path.native() + fmt::format(".{}.tmp", pid));
}

std::vector<std::uint8_t> encode_font_cache(const Database& db) {
  std::vector<std::filesystem::path> files;
  struct FaceRef {
    const FaceInfo* face;
    std::uint32_t file;
  };
  std::vector<FaceRef> faces;
  std::unordered_map<std::string, std::uint32_t> file_index;
  for (const FaceInfo& f : db.faces()) {
    const auto* path = source_path(f.source);
    // Faces for which source_path gives no path, such as faces from bytes in memory, are left out
    // of the image.
    if (!path) continue;
    // Files are numbered in order of first appearance: faces from a.ttc, b.ttf, a.ttc give files
    // [a, b] and indices 0, 1, 0.
    auto [it, added] = file_index.try_emplace(path->native(), static_cast<std::uint32_t>(files.size()));
    if (added) files.push_back(*path);
    faces.push_back({&f, it->second});
  }
  std::vector<std::filesystem::path> folders;
  // Linear search keeps the first occurrence and the insertion order: scanned folders first, then
  // any file's parent that is not already listed.
  auto add_folder = [&](const std::filesystem::path& p) {
    if (std::find(folders.begin(), folders.end(), p) == folders.end()) folders.push_back(p);
  };
  for (const auto& f : db.scanned_folders()) add_folder(f);
  for (const auto& f : files)
    if (f.has_parent_path()) add_folder(f.parent_path());

  Writer w;
  w.bytes(kMagic, 4);
  w.u32(kVersion);
  w.u32(static_cast<std::uint32_t>(folders.size()));
  for (const auto& p : folders) {
    // A path that can't be stamped is written with a zero stamp and not skipped, so decoding
    // compares it with whatever is on disk then.
    const Stamp s = stamp_of(p, true).value_or(Stamp{});
    w.str(lossy_utf8(p));
    w.u64(s.seconds);
    w.u32(s.nanoseconds);
  }
  w.u32(static_cast<std::uint32_t>(files.size()));
  for (const auto& p : files) {
    const Stamp s = stamp_of(p, false).value_or(Stamp{});
    w.str(lossy_utf8(p));
    w.u64(s.seconds);
    w.u32(s.nanoseconds);
    w.u64(s.length);
  }
  w.u32(static_cast<std::uint32_t>(faces.size()));
  for (const auto& [f, file] : faces) {
    w.u32(file);
    w.u32(f->index);
    w.u32(static_cast<std::uint32_t>(f->families.size()));
    for (const auto& name : f->families) w.str(name.name);
    w.str(f->post_script_name);
    // The style and stretch casts rely on the numbering the decoder checks: style at most 2, and a
    // stretch number that stretch_from_number accepts.
    w.u8(static_cast<std::uint8_t>(f->style));
    w.u16(f->weight.value);
    w.u8(static_cast<std::uint8_t>(stretch_number(f->stretch)));
    w.u8(f->monospaced ? 1 : 0);
  }
  return std::move(w.out);
}

std::optional<std::vector<FaceInfo>> decode_font_cache(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  // Without the magic or the right version the rest of the image is not examined.
  if (!r.magic() || r.u32() != kVersion || !r.ok) return std::nullopt;

  const std::uint32_t folders = r.count(kMinFolder);
  // The first folder whose stamp differs, or that can no longer be stamped, rejects the image
  // before any later record is read.
  for (std::uint32_t i = 0; r.ok && i < folders; ++i) {
    const std::string path = r.str();
    Stamp stored;
    stored.seconds = r.u64();
    stored.nanoseconds = r.u32();
    if (!r.ok) return std::nullopt;
    const auto now = stamp_of(path, true);
    if (!now || !(*now == stored)) return std::nullopt;
  }

  const std::uint32_t file_count = r.count(kMinFile);
  std::vector<std::filesystem::path> files;
  // The reservation is bounded because count has checked it against the bytes left.
  files.reserve(file_count);
  for (std::uint32_t i = 0; r.ok && i < file_count; ++i) {
    std::filesystem::path path = r.str();
    Stamp stored;
    stored.seconds = r.u64();
    stored.nanoseconds = r.u32();
    stored.length = r.u64();
    if (!r.ok) return std::nullopt;
    const auto now = stamp_of(path, false);
    if (!now || !(*now == stored)) return std::nullopt;
    files.push_back(std::move(path));
  }

  const std::uint32_t face_count = r.count(kMinFace);
  std::vector<FaceInfo> faces;
  faces.reserve(face_count);
  for (std::uint32_t i = 0; r.ok && i < face_count; ++i) {
    FaceInfo f;
    const std::uint32_t file = r.u32();
    // A face must refer to one of the file records already decoded.
    if (!r.ok || file >= files.size()) return std::nullopt;
    f.source = SourceFile{files[file]};
    f.index = r.u32();
    const std::uint32_t names = r.count(kMinString);
    f.families.reserve(names);
    // The image stores no name languages, so every family name gets kDefaultNameLanguage.
    for (std::uint32_t k = 0; r.ok && k < names; ++k) f.families.push_back({r.str(), kDefaultNameLanguage});
    f.post_script_name = r.str();
    const std::uint8_t style = r.u8();
    const std::uint16_t weight = r.u16();
    const std::uint8_t stretch = r.u8();
    const std::uint8_t mono = r.u8();
    // Styles above 2 are rejected before the cast to Style.
    if (!r.ok || style > 2) return std::nullopt;
    const auto s = stretch_from_number(stretch);
    if (!s) return std::nullopt;
    f.style = static_cast<Style>(style);
    f.weight = Weight{weight};
    f.stretch = *s;
    f.monospaced = mono != 0;
    faces.push_back(std::move(f));
  }
  // Catches a failed count, which ends its loop early with ok false and would otherwise yield a
  // short list.
  if (!r.ok) return std::nullopt;
  return faces;
}

FontCacheOutcome load_font_cache(Database& db, const std::filesystem::path& cache_path) {
  // A missing or unreadable file, a bad image and a changed stamp all lead to the same full scan.
  if (auto bytes = read_file(cache_path)) {
    if (auto faces = decode_font_cache(*bytes)) {
      TLOG_DEBUG(kTarget, "Loaded {} font faces from cache '{}'.", faces->size(), cache_path.string());
      // Faces are pushed in image order, and the database's push_face_info assigns their IDs.
      for (auto& f : *faces) db.push_face_info(std::move(f));
      return FontCacheOutcome::Loaded;
    }
  }
  db.load_system_fonts();
  // The image is built from the whole database after the scan, with stamps taken at this moment.
  write_cache(cache_path, encode_font_cache(db));
  return FontCacheOutcome::Scanned;
}

}  // namespace quillery
