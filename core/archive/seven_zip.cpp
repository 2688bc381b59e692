/*
 * Unpacks 7z archives. Before libarchive opens anything, a small reader of our own walks the 7z
 * header to find the largest dictionary or model memory that any coder declares, so the budget can
 * refuse the archive up front. When that header is stored packed, the reader first decodes it with
 * LZMA or LZMA2. HeaderReader throws Stop at any short read or unexpected shape, and
 * seven_zip_largest_dictionary turns Stop into nothing. extract_7z then takes entries from
 * libarchive in order. It writes entries with data through extract_7z_entry at once and holds
 * folders and empty files until every block has been read.
 */
#include "core/archive/seven_zip.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/archive/archive_locale.h"
#include "core/archive/entry_path.h"
#include "platform/log.h"

namespace tarnwick::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view log_target = "tarnwick::archive";

// Uses the generic category, so the text is the C library's message for that errno value.
std::string io_text(int err) { return "I/O error: " + std::error_code(err, std::generic_category()).message(); }

// ---- the header pre-scan ----------------------------------------------------

struct Stop {};

// A bounded cursor over header bytes. Every read that would pass `end` throws Stop, so parsers
// need no length checks, and the first short field abandons the whole scan.
struct HeaderReader {
  const std::uint8_t* p;
  const std::uint8_t* end;

  std::uint8_t byte() {
    if (p >= end) throw Stop{};
    return *p++;
  }
  // A variable-length number: each leading one bit of the first byte means one more little-endian
  // byte follows, and the first byte's remaining low bits become the top part. Example: 0x85 then
  // 0x34 gives 0x34, then (0x85 & 0x3F) << 8, which is 0x534. A first byte of 0xFF reads eight
  // full bytes.
  std::uint64_t number() {
    const std::uint8_t first = byte();
    std::uint8_t mask = 0x80;
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) return value | (static_cast<std::uint64_t>(first & (mask - 1)) << (8 * i));
      value |= static_cast<std::uint64_t>(byte()) << (8 * i);
      mask >>= 1;
    }
    return value;
  }
  void skip(std::uint64_t n) {
    // Compares against the bytes left, so a huge n cannot push the pointer past the end.
    if (n > static_cast<std::uint64_t>(end - p)) throw Stop{};
    p += n;
  }
  // Skips a digest list for `count` items. A nonzero first byte means all items are defined;
  // otherwise a bit vector, high bit first, marks which are. Each defined item takes 4 bytes.
  // Example: count 10 with bit bytes 0xC0 and 0x40 gives 3 defined items, so 12 bytes are skipped.
  void digests(std::uint64_t count) {
    const bool all = byte() != 0;
    std::uint64_t defined = count;
    if (!all) {
      defined = 0;
      for (std::uint64_t i = 0; i < count; i += 8) {
        const std::uint8_t bits = byte();
        for (std::uint64_t k = 0; k < 8 && i + k < count; ++k) defined += (bits >> (7 - k)) & 1;
      }
    }
    skip(defined * 4);
  }
};

// The raw id and property bytes of one coder, kept only so their memory can be read.
struct Coder {
  std::vector<std::uint8_t> id;
  std::vector<std::uint8_t> props;
};

struct Folder {
  std::vector<Coder> coders;
  std::uint64_t unpack_size = 0;  // of the folder's last output stream
};

struct StreamsInfo {
  // Offset of the packed streams, counted from the end of the 32-byte start header.
  std::uint64_t pack_position = 0;
  std::vector<std::uint64_t> pack_sizes;
  std::vector<Folder> folders;
};

std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool is_id(const Coder& c, std::initializer_list<std::uint8_t> id) {
  return std::equal(c.id.begin(), c.id.end(), id.begin(), id.end());
}

// For the LZMA and PPMd ids this is the 32-bit value after the first property byte. For LZMA2 a
// one-byte code p gives (2 | p&1) << (p/2 + 11), so p=0 gives 4096, p=1 gives 6144 and p=18 gives
// 2 MiB. Codes of 40 and up map to the 32-bit maximum. Every other coder counts as 0.
std::uint64_t coder_memory(const Coder& c) {
  if (is_id(c, {0x03, 0x01, 0x01}) && c.props.size() >= 5) return le32(c.props.data() + 1);  // LZMA
  if (is_id(c, {0x03, 0x04, 0x01}) && c.props.size() >= 5) return le32(c.props.data() + 1);  // PPMd
  if (is_id(c, {0x21}) && !c.props.empty()) {                                               // LZMA2
    const unsigned p = c.props[0];
    if (p >= 40) return 0xFFFFFFFFull;
    return static_cast<std::uint64_t>(2 | (p & 1)) << (p / 2 + 11);
  }
  return 0;
}

// Reads a StreamsInfo up to its folders; the substreams are not needed here.
StreamsInfo read_streams_info(HeaderReader& r) {
  StreamsInfo info;
  std::uint8_t id = r.byte();
  if (id == 0x06) {  // PackInfo
    info.pack_position = r.number();
    const std::uint64_t count = r.number();
    // The count only drives loops; more than a million pack streams is treated as an unreadable
    // header.
    if (count > 1'000'000) throw Stop{};
    // Reads property ids until a zero byte: 0x09 lists one size per pack stream and 0x0A is a
    // digest list. Any other id stops the scan.
    for (id = r.byte(); id != 0x00; id = r.byte()) {
      if (id == 0x09) {
        for (std::uint64_t i = 0; i < count; ++i) info.pack_sizes.push_back(r.number());
      } else if (id == 0x0A) {
        r.digests(count);
      } else {
        throw Stop{};
      }
    }
    // Reads the id that may open the folder section.
    id = r.byte();
  }
  if (id == 0x07) {  // UnPackInfo
    if (r.byte() != 0x0B) throw Stop{};
    const std::uint64_t count = r.number();
    // The byte after the folder count must be zero; any other value stops the scan.
    if (count > 1'000'000 || r.byte() != 0) throw Stop{};
    std::vector<std::uint64_t> outputs;
    for (std::uint64_t f = 0; f < count; ++f) {
      Folder folder;
      const std::uint64_t coders = r.number();
      // A folder needs 1 to 64 coders, which bounds the loops below.
      if (coders == 0 || coders > 64) throw Stop{};
      std::uint64_t total_in = 0, total_out = 0;
      for (std::uint64_t c = 0; c < coders; ++c) {
        // The low four bits give the id length. Bit 0x10 means explicit input and output counts
        // follow (one each otherwise), and bit 0x20 means a property block of up to 1024 bytes
        // follows.
        const std::uint8_t flags = r.byte();
        Coder coder;
        for (int i = 0; i < (flags & 0x0F); ++i) coder.id.push_back(r.byte());
        std::uint64_t in = 1, out = 1;
        if ((flags & 0x10) != 0) {
          in = r.number();
          out = r.number();
          if (in > 64 || out > 64) throw Stop{};
        }
        total_in += in;
        total_out += out;
        if ((flags & 0x20) != 0) {
          const std::uint64_t size = r.number();
          if (size > 1024) throw Stop{};
          for (std::uint64_t i = 0; i < size; ++i) coder.props.push_back(r.byte());
        }
        folder.coders.push_back(std::move(coder));
      }
      // Outputs are linked by total_out - 1 bind pairs, and the remaining inputs are packed
      // streams, listed only when there is more than one. Example: a 4-in/1-out coder plus a
      // simple one gives total_in 5, total_out 2, one bind pair and 4 packed indexes. A folder
      // with fewer inputs than needed would make `packed` underflow, so it is rejected here.
      if (total_out == 0 || total_in + 1 < total_out) throw Stop{};
      for (std::uint64_t b = 0; b + 1 < total_out; ++b) {
        r.number();
        r.number();
      }
      const std::uint64_t packed = total_in - (total_out - 1);
      if (packed > 1)
        for (std::uint64_t i = 0; i < packed; ++i) r.number();
      outputs.push_back(total_out);
      info.folders.push_back(std::move(folder));
    }
    // After 0x0C comes a size for every output of every folder, in folder order. All sizes are
    // read to stay in step, and each folder keeps the last one it read.
    if (r.byte() != 0x0C) throw Stop{};
    for (std::size_t f = 0; f < info.folders.size(); ++f)
      for (std::uint64_t o = 0; o < outputs[f]; ++o) info.folders[f].unpack_size = r.number();
  }
  return info;
}

// The maximum over every coder of every folder; 0 when there are none.
std::uint64_t largest_memory(const StreamsInfo& info) {
  std::uint64_t largest = 0;
  for (const Folder& f : info.folders)
    for (const Coder& c : f.coders) largest = std::max(largest, coder_memory(c));
  return largest;
}

// Packed headers compress very well (the names of 20,000 empty files take
// 5 KB and unpack to 1.4 MB), so no multiple of the archive's size bounds
// them; this fixed bound does.
constexpr std::uint64_t max_decoded_header = 64ull << 20;
// The first growth step of the decoded header buffer; after it, each step doubles the buffer.
constexpr std::size_t header_first_step = 64 << 10;

// Decodes an LZMA or LZMA2 packed header, the usual way 7-Zip stores it. The
// output grows as it is decoded, never past `max_size` nor the fixed bound,
// whatever size the header claims.
std::optional<std::vector<std::uint8_t>> decode_header(std::span<const std::uint8_t> bytes, const StreamsInfo& info,
                                                       std::uint64_t max_size) {
  // Only a single folder with a single coder is decoded; a chain of coders gives nothing.
  if (info.folders.size() != 1 || info.folders[0].coders.size() != 1 || info.pack_sizes.empty()) return std::nullopt;
  const Folder& folder = info.folders[0];
  const Coder& coder = folder.coders[0];
  const std::uint64_t start = 32 + info.pack_position;
  const std::uint64_t claimed = folder.unpack_size;
  // The packed range must lie inside the archive, and the claimed size must fit both bounds,
  // before anything is allocated.
  if (start > bytes.size() || info.pack_sizes[0] > bytes.size() - start ||
      claimed > std::min(max_size, max_decoded_header))
    return std::nullopt;
  lzma_options_lzma options{};
  lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  // The first property byte packs (pb*5 + lp)*9 + lc. Example: 93 gives lc 3, then 93/9 = 10 gives
  // lp 0 and pb 2.
  if (is_id(coder, {0x03, 0x01, 0x01}) && coder.props.size() >= 5) {
    unsigned d = coder.props[0];
    if (d >= 9 * 5 * 5) return std::nullopt;
    options.lc = d % 9;
    d /= 9;
    options.lp = d % 5;
    options.pb = d / 5;
    options.dict_size = std::max<std::uint32_t>(le32(coder.props.data() + 1), 4096);
    // The size-aware LZMA1 filter takes the claimed size, so the stream may end at that size or at
    // an end marker.
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options.ext_size_low = static_cast<std::uint32_t>(claimed);
    options.ext_size_high = static_cast<std::uint32_t>(claimed >> 32);
    filters[0].id = LZMA_FILTER_LZMA1EXT;
  } else if (is_id(coder, {0x21}) && !coder.props.empty()) {
    // Clamped because the LZMA2 code can declare up to the 32-bit maximum.
    options.dict_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(coder_memory(coder), 0xFFFFFFFFu));
    filters[0].id = LZMA_FILTER_LZMA2;
  } else {
    return std::nullopt;
  }
  // The decoder allocates its dictionary up front; no distance reaches past
  // the output, so one the size of the header is enough.
  options.dict_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(options.dict_size, std::max<std::uint64_t>(claimed, 4096)));
  lzma_stream z = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&z, filters) != LZMA_OK) return std::nullopt;
  std::vector<std::uint8_t> out;
  z.next_in = bytes.data() + start;
  z.avail_in = static_cast<std::size_t>(info.pack_sizes[0]);
  lzma_ret rc = LZMA_OK;
  // One byte past the claimed size tells a stream that goes on too long.
  while (rc == LZMA_OK && out.size() <= claimed) {
    const std::size_t at = out.size();
    // Each step adds 64 KiB or the current size, so the buffer doubles, capped at claimed + 1.
    // Example: a claimed size of 100,000 gives 65,536 bytes first, then 100,001.
    const std::size_t step = std::max(at, header_first_step);
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(at + step, claimed + 1)));
    z.next_out = out.data() + at;
    z.avail_out = out.size() - at;
    // LZMA_FINISH is right because all the input was handed over at once.
    rc = lzma_code(&z, LZMA_FINISH);
    // Trims the unwritten tail, so out.size() always counts decoded bytes.
    out.resize(out.size() - z.avail_out);
  }
  lzma_end(&z);
  // Success needs a clean stop with exactly the claimed size; a short or overlong output gives
  // nothing.
  if ((rc != LZMA_OK && rc != LZMA_STREAM_END) || out.size() != claimed) return std::nullopt;
  return out;
}

// Walks the plain header's top-level ids until the end (0x00) or the file list (0x05). Archive
// properties are skipped as type, size and data until a zero type, and the first streams section
// decides the result. Any other id stops the scan.
std::uint64_t scan_header(HeaderReader& r) {
  std::uint64_t largest = 0;
  for (std::uint8_t id = r.byte(); id != 0x00 && id != 0x05; id = r.byte()) {
    if (id == 0x02) {  // ArchiveProperties
      while (r.byte() != 0) r.skip(r.number());
    } else if (id == 0x03 || id == 0x04) {  // Additional or main streams
      largest = std::max(largest, largest_memory(read_streams_info(r)));
      return largest;  // the substreams that follow are not read
    } else {
      throw Stop{};
    }
  }
  return largest;
}

// ---- writing ----------------------------------------------------------------

timespec from_file_time(std::uint64_t t) {
  constexpr std::uint64_t epoch_difference = 11644473600ull;  // 1601 to 1970, in seconds
  // File times count 100 ns ticks. Example: 11,644,473,601 × 10^7 + 5 gives tv_sec 1 and tv_nsec
  // 500.
  const std::uint64_t seconds = t / 10'000'000;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(seconds) - static_cast<std::int64_t>(epoch_difference));
  ts.tv_nsec = static_cast<long>((t % 10'000'000) * 100);
  return ts;
}

// The inverse of from_file_time. It gives 0, meaning not stored, both when libarchive has no time
// and when the time lies before the start of file time. Digits below 100 ns are dropped.
std::uint64_t to_file_time(bool set, time_t seconds, long nanoseconds) {
  if (!set) return 0;
  const std::int64_t s = static_cast<std::int64_t>(seconds) + 11644473600ll;
  if (s < 0) return 0;
  return static_cast<std::uint64_t>(s) * 10'000'000 + static_cast<std::uint64_t>(nanoseconds / 100);
}

// Lets unique_ptr free the libarchive reader on every return path.
struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::string archive_text(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? std::string(text) : std::string("unknown error");
}

}  // namespace

// The start header holds the next header's offset at byte 12 and its size at byte 20, both 64-bit
// little-endian and both relative to the end of the 32-byte start header. A plain header (0x01) is
// scanned directly. For an encoded header (0x17), its own coders are counted first. If they
// already exceed max_header_size, that value is returned without decoding, so the budget refuses
// it.
std::optional<std::uint64_t> seven_zip_largest_dictionary(std::span<const std::uint8_t> bytes,
                                                          std::uint64_t max_header_size) {
  if (bytes.size() < 32) return std::nullopt;
  const auto le64 = [&](std::size_t at) { return le32(bytes.data() + at) | std::uint64_t{le32(bytes.data() + at + 4)} << 32; };
  const std::uint64_t offset = le64(12);
  const std::uint64_t size = le64(20);
  // Both tests are written against the bytes left, so a large offset or size cannot overflow.
  if (offset > bytes.size() - 32 || size > bytes.size() - 32 - offset) return std::nullopt;
  try {
    HeaderReader r{bytes.data() + 32 + offset, bytes.data() + 32 + offset + size};
    const std::uint8_t id = r.byte();
    if (id == 0x01) return scan_header(r);
    if (id != 0x17) return std::nullopt;
    const StreamsInfo encoded = read_streams_info(r);
    const std::uint64_t header_coders = largest_memory(encoded);
    if (header_coders > max_header_size) return header_coders;
    const auto header = decode_header(bytes, encoded, max_header_size);
    // A header that can't be decoded still yields its own coders' memory.
    if (!header) return header_coders;
    HeaderReader h{header->data(), header->data() + header->size()};
    if (h.byte() != 0x01) return header_coders;
    return std::max(header_coders, scan_header(h));
  } catch (const Stop&) {
    return std::nullopt;
  }
}

std::expected<void, std::string> extract_7z_entry(const fs::path& destination, const SevenZipEntry& entry,
                                                  const EntryBytes& bytes, UnpackBudget* budget) {
  // Backslashes become slashes before splitting, and a name the splitter refuses is reported as
  // escaping the destination.
  const std::string slashed = entry_name_with_slashes(entry.name);
  const auto parts = entry_components(slashed);
  if (!parts) return std::unexpected("unsafe entry path escapes destination: " + entry.name);
  fs::path path = destination;
  for (const std::string_view part : *parts) path /= fs::path(std::string(part));
  // The joined path is checked once more, component by component, for "..".
  for (const fs::path& component : path)
    if (component == "..")
      return std::unexpected("unsafe entry path contains a parent-directory component: " + path_text(path));

  std::error_code ec;
  if (entry.directory) {
    // Anything already at a folder's path, found without following links, is left as it is.
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec) return {};
    fs::create_directories(path, ec);
    if (ec) return std::unexpected(io_text(ec.value()));
    return {};
  }
  if (path.has_parent_path() && !fs::exists(path.parent_path(), ec)) fs::create_directories(path.parent_path(), ec);
  // O_NOFOLLOW refuses a link at the final component, and O_TRUNC replaces an existing file's
  // contents.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    const int err = errno;
    return std::unexpected(fmt::format("failed to create file {}: {}", path_text(path),
                                       std::error_code(err, std::generic_category()).message()));
  }
  const auto close_file = [&] { ::close(fd); };
  // Empty files are created and closed without reading, so they get no times.
  if (entry.size == 0) {
    close_file();
    return {};
  }
  std::array<std::uint8_t, 8192> buffer;
  for (;;) {
    auto n = bytes(buffer);
    if (!n) {
      close_file();
      return std::unexpected(n.error());
    }
    if (*n == 0) break;
    // Each chunk is counted before it is written, so a chunk that exceeds the budget never reaches
    // the disk.
    if (budget != nullptr && !budget->take_bytes(*n)) {
      close_file();
      return std::unexpected(budget->too_many_bytes_text());
    }
    std::size_t done = 0;
    // Loops over partial writes and retries on EINTR.
    while (done < *n) {
      const ssize_t w = ::write(fd, buffer.data() + done, *n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        close_file();
        return std::unexpected(io_text(err));
      }
      done += static_cast<std::size_t>(w);
    }
  }
  // The times, all three or none; Linux keeps no creation time to set.
  if (entry.accessed != 0 && entry.modified != 0 && entry.created != 0) {
    // futimens takes the access time first, then the modification time.
    const timespec times[2] = {from_file_time(entry.accessed), from_file_time(entry.modified)};
    ::futimens(fd, times);
  }
  // Close is checked because a write error can surface only there.
  if (::close(fd) != 0) return std::unexpected(io_text(errno));
  return {};
}

Result<void> extract_7z(std::span<const std::uint8_t> bytes, const fs::path& destination, UnpackBudget& budget) {
  const auto fail = [](std::string text) { return std::unexpected(Error::seven_zip(Cause::of(std::move(text)))); };
  // Byte 6 holds the format's major version, and only 0 is accepted.
  if (bytes.size() > 6 && bytes[6] != 0) return fail(fmt::format("unsupported 7z format version {}", bytes[6]));
  // The dictionary check runs before libarchive opens anything, and the header may decode up to
  // the bytes still allowed. When the headers can't be read this way, the check is skipped.
  if (const auto dictionary = seven_zip_largest_dictionary(bytes, budget.bytes_left()))
    if (auto ok = budget.check_dictionary(*dictionary); !ok) return std::unexpected(ok.error());

  const Utf8NamesScope utf8_names;
  std::unique_ptr<archive, ArchiveDeleter> a(archive_read_new());
  archive_read_support_format_7zip(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return fail(archive_text(a.get()));

  // Entries that lie in no block wait until every block has been read.
  std::vector<SevenZipEntry> without_data;
  // A source that ends at once, used for entries without data.
  const auto no_bytes = [](std::span<std::uint8_t>) -> std::expected<std::size_t, std::string> { return 0; };
  for (;;) {
    archive_entry* e = nullptr;
    const int rc = archive_read_next_header(a.get(), &e);
    if (rc == ARCHIVE_EOF) break;
    // A warning here only says that the name does not fit the C library's
    // locale; the UTF-8 name below does not depend on it.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return fail(archive_text(a.get()));
    // Every header is charged as an entry before its name is even read.
    if (auto taken = budget.take_entry(); !taken) return std::unexpected(taken.error());
    SevenZipEntry entry;
    const char* name = archive_entry_pathname_utf8(e);
    // Falls back to the locale name when libarchive has no UTF-8 form.
    if (name == nullptr) name = archive_entry_pathname(e);
    entry.name = name != nullptr ? name : "";
    entry.directory = archive_entry_filetype(e) == AE_IFDIR;
    // A missing size counts as 0, which sends the entry to the deferred list.
    entry.size = archive_entry_size_is_set(e) != 0 ? static_cast<std::uint64_t>(archive_entry_size(e)) : 0;
    entry.accessed = to_file_time(archive_entry_atime_is_set(e) != 0, archive_entry_atime(e), archive_entry_atime_nsec(e));
    entry.modified = to_file_time(archive_entry_mtime_is_set(e) != 0, archive_entry_mtime(e), archive_entry_mtime_nsec(e));
    // libarchive hands the 7z creation time over as the change time.
    entry.created = to_file_time(archive_entry_ctime_is_set(e) != 0, archive_entry_ctime(e), archive_entry_ctime_nsec(e));
    // Folders and empty files are written after the loop with the empty source.
    if (entry.directory || entry.size == 0) {
      without_data.push_back(std::move(entry));
      continue;
    }
    archive* reader = a.get();
    // Reads the current entry's data from libarchive, retrying on ARCHIVE_RETRY; 0 marks the end
    // of the entry.
    const auto data = [reader](std::span<std::uint8_t> out) -> std::expected<std::size_t, std::string> {
      for (;;) {
        const la_ssize_t n = archive_read_data(reader, out.data(), out.size());
        if (n >= 0) return static_cast<std::size_t>(n);
        if (n == ARCHIVE_RETRY) continue;
        return std::unexpected(archive_text(reader));
      }
    };
    if (auto step = extract_7z_entry(destination, entry, data, &budget); !step) return fail(step.error());
  }
  for (const SevenZipEntry& entry : without_data)
    if (auto step = extract_7z_entry(destination, entry, no_bytes, &budget); !step) return fail(step.error());
  TLOG_DEBUG(log_target, "Unpacked a 7z archive into {}", path_text(destination));
  return {};
}

}  // namespace tarnwick::core
