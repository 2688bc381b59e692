/*
 * Unpacks RAR archives through libarchive after walking the raw headers itself. scan_rar4 and
 * scan_rar5 record, per member, the split, encrypted, redirect and directory flags, the dictionary
 * size and the stored name. With these, extract_rar_archive can refuse a member before libarchive
 * reads it. Each entry is then checked against the budget, links are skipped, and the rest are
 * written through prepare_rar_member. Names are read under Utf8NamesScope.
 */
#include "core/archive/rar.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/archive/archive_locale.h"
#include "core/archive/entry_path.h"
#include "core/archive/unpack.h"
#include "platform/log.h"

namespace tarnwick::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view log_target = "tarnwick::archive";
constexpr std::string_view password_required = "a password is required";

std::string io_text(std::string_view text) { return "I/O error: " + std::string(text); }
std::string io_text(int err) { return io_text(std::error_code(err, std::generic_category()).message()); }

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Walks headers from just past the 7-byte signature; each starts with 7 bytes holding type at +2,
// flags at +3 and size at +5. A header that doesn't fit ends the walk with the members found, or
// nothing if there are none.
std::optional<RarHeaders> scan_rar4(std::span<const std::uint8_t> b) {
  RarHeaders out;
  out.generation = RarGeneration::Rar15;
  std::size_t at = 7;
  while (at + 7 <= b.size()) {
    const std::uint8_t type = b[at + 2];
    const std::uint16_t flags = le16(b.data() + at + 3);
    const std::uint16_t size = le16(b.data() + at + 5);
    if (size < 7 || at + size > b.size()) return out.members.empty() ? std::nullopt : std::optional(out);
    std::uint64_t data = 0;
    // These headers carry a 32-bit data size at +7, which is skipped along with the header to
    // reach the next one.
    if (type == 0x74 || type == 0x7A || (flags & 0x8000) != 0) {
      if (size < 11) return std::nullopt;
      data = le32(b.data() + at + 7);
    }
    if (type == 0x73 && (flags & 0x0080) != 0) {
      out.headers_encrypted = true;
      return out;
    }
    if (type == 0x74) {
      if (size < 32) return std::nullopt;
      const std::uint8_t* h = b.data() + at;
      RarMember m;
      std::size_t name_at = 32;
      // Flag 0x0100 adds the high 32 bits of the data size and moves the name from +32 to +40.
      if ((flags & 0x0100) != 0) {
        if (size < 40) return std::nullopt;
        data |= static_cast<std::uint64_t>(le32(h + 32)) << 32;
        name_at = 40;
      }
      const std::size_t name_size = le16(h + 26);
      if (name_at + name_size > size) return std::nullopt;
      std::string name(reinterpret_cast<const char*>(h + name_at), name_size);
      // With flag 0x0200 the name is cut at its first NUL. unicode_name then makes the caller take
      // libarchive's name instead.
      if ((flags & 0x0200) != 0) {
        m.unicode_name = true;
        name.resize(strnlen(name.data(), name.size()));
      }
      m.name = std::move(name);
      m.split = (flags & 0x0003) != 0;
      m.encrypted = (flags & 0x0004) != 0;
      // When bits 5 to 7 of the flags are all set, the member is a directory. Otherwise they give
      // the dictionary as 64 KiB shifted by their value, so 2 gives 256 KiB.
      m.directory = (flags & 0x00E0) == 0x00E0;
      if (!m.directory) m.dictionary = std::uint64_t{0x10000} << ((flags >> 5) & 7);
      out.members.push_back(std::move(m));
    }
    if (type == 0x7B) break;
    if (data > b.size() - at - size) break;
    at += size + static_cast<std::size_t>(data);
  }
  return out;
}

// Reads base-128 numbers: 7 bits per byte, low group first, with a set high bit meaning more
// follows. For example, bytes 0x96 0x01 give 0x16 + (1 << 7) = 150. Running off the end, or going
// past ten bytes, sets ok false and reads 0.
struct VintReader {
  const std::uint8_t* p;
  const std::uint8_t* end;
  bool ok = true;
  std::uint64_t next() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 70; shift += 7) {
      if (p >= end) {
        ok = false;
        return 0;
      }
      const std::uint8_t byte = *p++;
      if (shift < 64) value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    ok = false;
    return 0;
  }
  // Skipping past the end leaves p at end and ok false, so later reads fail too.
  void skip(std::uint64_t n) {
    if (n > static_cast<std::uint64_t>(end - p)) {
      ok = false;
      p = end;
      return;
    }
    p += n;
  }
};

// Walks headers from past the 8-byte signature. Four bytes are passed over, then a vint gives the
// size of the header that follows. The next header starts after this header and its data area.
std::optional<RarHeaders> scan_rar5(std::span<const std::uint8_t> b) {
  RarHeaders out;
  out.generation = RarGeneration::Rar5;
  std::size_t at = 8;
  while (at + 5 <= b.size()) {
    VintReader size_reader{b.data() + at + 4, b.data() + b.size()};
    const std::uint64_t header_size = size_reader.next();
    if (!size_reader.ok || header_size == 0 || header_size > static_cast<std::uint64_t>(size_reader.end - size_reader.p))
      return std::nullopt;
    const std::uint8_t* header = size_reader.p;
    VintReader r{header, header + header_size};
    const std::uint64_t type = r.next();
    const std::uint64_t flags = r.next();
    std::uint64_t extra_size = 0, data_size = 0;
    if ((flags & 0x01) != 0) extra_size = r.next();
    if ((flags & 0x02) != 0) data_size = r.next();
    if (!r.ok || extra_size > header_size) return std::nullopt;
    // A type 4 header sets headers_encrypted and stops the walk, as a 0x73 header with flag 0x0080
    // does in scan_rar4.
    if (type == 4) {
      out.headers_encrypted = true;
      return out;
    }
    if (type == 2) {
      RarMember m;
      const std::uint64_t file_flags = r.next();
      r.next();  // unpacked size
      r.next();  // attributes
      if ((file_flags & 0x02) != 0) r.skip(4);
      if ((file_flags & 0x04) != 0) r.skip(4);
      const std::uint64_t compression = r.next();
      r.next();  // host system
      const std::uint64_t name_length = r.next();
      if (!r.ok || name_length > static_cast<std::uint64_t>(r.end - r.p)) return std::nullopt;
      m.name.assign(reinterpret_cast<const char*>(r.p), static_cast<std::size_t>(name_length));
      m.directory = (file_flags & 0x01) != 0;
      // split comes from the header flags 0x08 and 0x10, not from file_flags.
      m.split = (flags & 0x18) != 0;
      if (!m.directory) {
        // Bits 10 to 14 give the dictionary as 128 KiB shifted left, so 3 gives 1 MiB. A shift
        // above 40 gives UINT64_MAX instead of being shifted.
        const unsigned shift = static_cast<unsigned>((compression >> 10) & 0x1F);
        m.dictionary = shift > 40 ? UINT64_MAX : std::uint64_t{0x20000} << shift;
      }
      // The extra area: records of size, type and data.
      VintReader extra{header + header_size - extra_size, header + header_size};
      while (extra.ok && extra.p < extra.end) {
        const std::uint64_t record_size = extra.next();
        const std::uint8_t* record_start = extra.p;
        if (!extra.ok || record_size > static_cast<std::uint64_t>(extra.end - record_start)) break;
        // Only each record's type is read. The pointer then moves from record_start by
        // record_size, so fields left unread are stepped over.
        const std::uint64_t record_type = extra.next();
        if (record_type == 1) m.encrypted = true;
        if (record_type == 5) m.redirect = true;
        extra.p = record_start;
        extra.skip(record_size);
      }
      out.members.push_back(std::move(m));
    }
    if (type == 5) break;
    const std::uint64_t next = static_cast<std::uint64_t>(header - b.data()) + header_size;
    // A data area reaching past the buffer ends the walk with the members so far.
    if (data_size > b.size() - next) break;
    at = static_cast<std::size_t>(next + data_size);
  }
  return out;
}

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::string archive_text(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? std::string(text) : std::string("unknown error");
}

}  // namespace

std::optional<RarHeaders> scan_rar_headers(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint8_t, 7> rar4{0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  static constexpr std::array<std::uint8_t, 8> rar5{0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};
  // The RAR 5 signature is tried first; the two signatures share their first six bytes.
  if (bytes.size() >= 8 && std::equal(rar5.begin(), rar5.end(), bytes.begin())) return scan_rar5(bytes);
  if (bytes.size() >= 7 && std::equal(rar4.begin(), rar4.end(), bytes.begin())) return scan_rar4(bytes);
  return std::nullopt;
}

// The name bytes are made UTF-8 by lossy_utf8 before checking, and a refused name becomes I/O
// error text. A directory is created and answered with RarDiscard. A file has its parents created
// and is opened truncated; O_NOFOLLOW refuses a symlink as the last component.
std::expected<RarOutput, std::string> prepare_rar_member(const fs::path& destination, std::string_view name_bytes,
                                                         bool directory) {
  const std::string name = lossy_utf8(name_bytes);
  auto path = join_entry_path(destination, name);
  if (!path) return std::unexpected(io_text(core_error_display(path.error())));
  std::error_code ec;
  if (directory) {
    fs::create_directories(*path, ec);
    if (ec) return std::unexpected(io_text(ec.value()));
    return RarDiscard{};
  }
  if (path->has_parent_path()) {
    fs::create_directories(path->parent_path(), ec);
    if (ec) return std::unexpected(io_text(ec.value()));
  }
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return std::unexpected(io_text(errno));
  return RarFile{fd};
}

Result<void> extract_rar_archive(std::span<const std::uint8_t> bytes, const fs::path& destination,
                                 UnpackBudget& budget) {
  const auto fail = [](std::string text) { return std::unexpected(Error::rar(Cause::of(std::move(text)))); };
  const auto headers = scan_rar_headers(bytes);
  // Encrypted headers are refused before libarchive sees the bytes.
  if (headers && headers->headers_encrypted) return fail(std::string(password_required));

  // This is held for the whole loop, since libarchive converts names while reading headers.
  const Utf8NamesScope utf8_names;
  std::unique_ptr<archive, ArchiveDeleter> a(archive_read_new());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return fail(archive_text(a.get()));

  for (std::size_t index = 0;; ++index) {
    // What the headers tell is checked before the reader goes near the member.
    const RarMember* member = headers && index < headers->members.size() ? &headers->members[index] : nullptr;
    if (member != nullptr && member->split)
      return fail(headers->generation == RarGeneration::Rar5 ? "RAR 5 split entry requires multivolume extraction"
                                                             : "RAR 1.5 split entry requires multivolume extraction");
    if (member != nullptr && !member->directory && !member->redirect) {
      if (member->encrypted) return fail(std::string(password_required));
      if (auto ok = budget.check_dictionary(member->dictionary); !ok) return std::unexpected(ok.error());
    }
    archive_entry* e = nullptr;
    const int rc = archive_read_next_header(a.get(), &e);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) return fail(archive_text(a.get()));
    // Every entry counts toward the entry bound, links and directories included.
    if (auto taken = budget.take_entry(); !taken) return std::unexpected(taken.error());

    const bool rar5 = archive_format(a.get()) == ARCHIVE_FORMAT_RAR_V5;
    const char* link = archive_entry_symlink(e);
    // A symlink is skipped only in RAR 5; a RAR 4 one goes on to be written.
    if ((member != nullptr && member->redirect) || archive_entry_hardlink(e) != nullptr || (rar5 && link != nullptr)) {
      TLOG_DEBUG(log_target, "Skipping the link {}", archive_entry_pathname(e) ? archive_entry_pathname(e) : "");
      continue;
    }
    std::string name;
    // The scanned name is used unless the member has unicode_name set. Then libarchive's UTF-8
    // name is used, or else its raw name.
    if (member != nullptr && !member->unicode_name) {
      name = member->name;
    } else if (const char* utf8 = archive_entry_pathname_utf8(e)) {
      name = utf8;
    } else if (const char* raw = archive_entry_pathname(e)) {
      name = raw;
    }
    const bool directory = member != nullptr ? member->directory : archive_entry_filetype(e) == AE_IFDIR;
    auto output = prepare_rar_member(destination, name, directory);
    if (!output) return fail(output.error());
    if (const auto* file = std::get_if<RarFile>(&*output)) {
      const int fd = file->fd;
      const auto write_all = [&](const void* data, std::size_t n) -> std::expected<void, std::string> {
        // The budget is charged before writing, so a chunk that would pass the bound is refused
        // before any of it lands. The failure surfaces as a RAR error carrying the budget's text.
        if (auto taken = budget.take_bytes(n); !taken) return std::unexpected(budget.too_many_bytes_text());
        std::size_t done = 0;
        // A short write or one interrupted by a signal is retried until the whole chunk is out.
        while (done < n) {
          const ssize_t w = ::write(fd, static_cast<const char*>(data) + done, n - done);
          if (w < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(io_text(errno));
          }
          done += static_cast<std::size_t>(w);
        }
        return {};
      };
      std::expected<void, std::string> result;
      if (link != nullptr) {
        // A RAR 4 link member holds its target as data: it lands as a file.
        result = write_all(link, std::strlen(link));
      } else {
        std::array<char, 8192> buffer;
        for (;;) {
          const la_ssize_t n = archive_read_data(a.get(), buffer.data(), buffer.size());
          if (n == ARCHIVE_RETRY) continue;
          if (n < 0) {
            result = std::unexpected(archive_text(a.get()));
            break;
          }
          if (n == 0) break;
          if (result = write_all(buffer.data(), static_cast<std::size_t>(n)); !result) break;
        }
      }
      // The descriptor is closed on every path. A close error is reported only when nothing failed
      // before it.
      if (::close(fd) != 0 && result) result = std::unexpected(io_text(errno));
      if (!result) return fail(result.error());
    }
  }
  TLOG_DEBUG(log_target, "Unpacked a RAR archive into {}", path_text(destination));
  return {};
}

}  // namespace tarnwick::core
