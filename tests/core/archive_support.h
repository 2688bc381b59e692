#pragma once
// Fixture helpers for the archive tests: running the real archivers, and
// small writers of hand-made zip, tar, gzip, RAR 4 and RAR 5 archives with
// stored members, for the cases no archiver will produce.
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/core/addons_support.h"

namespace tarnwick::test {

namespace fs = std::filesystem;

// Runs a program with its arguments in `cwd`, quietly; its exit code.
inline int run(const std::vector<std::string>& argv, const fs::path& cwd) {
  platform::SpawnOptions options;
  options.cwd = cwd;
  options.quiet = true;
  auto pid = platform::spawn(argv, options);
  if (!pid) return -1;
  auto status = platform::wait_for(*pid);
  return status ? platform::exit_code_of(*status) : -1;
}

inline std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// `diff -r` of two trees: empty when equal, else diff's report.
inline std::string tree_difference(const fs::path& a, const fs::path& b) {
  return capture("diff -r " + shell_quote(a) + " " + shell_quote(b) + " 2>&1");
}

// Every path below `root`, relative, sorted, folders with a trailing '/'.
inline std::vector<std::string> tree_listing(const fs::path& root) {
  std::vector<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), root).string();
    if (it->is_directory() && !it->is_symlink()) rel += "/";
    out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline void put16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
inline std::uint32_t crc_of(std::string_view data) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// ---- zip with stored members -------------------------------------------------

struct ZipMember {
  std::string name;
  std::string data;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t made_by = 0x031E;  // Unix, version 3.0
  std::uint32_t external = 0100644u << 16;
  std::optional<std::uint32_t> crc;  // a wrong one on purpose
  std::string extra;                 // central directory extra fields
};

inline ZipMember zip_file(std::string name, std::string data) { return ZipMember{std::move(name), std::move(data)}; }
inline ZipMember zip_symlink(std::string name, std::string target) {
  ZipMember m{std::move(name), std::move(target)};
  m.external = 0120777u << 16;
  return m;
}

inline std::string make_zip(const std::vector<ZipMember>& members) {
  std::string out, central;
  for (const ZipMember& m : members) {
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = m.crc.value_or(crc_of(m.data));
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, m.flags);
    put16(out, m.method);
    put32(out, 0);
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(m.data.size()));
    put32(out, static_cast<std::uint32_t>(m.data.size()));
    put16(out, static_cast<std::uint32_t>(m.name.size()));
    put16(out, 0);
    out += m.name;
    out += m.data;
    put32(central, 0x02014b50);
    put16(central, m.made_by);
    put16(central, 20);
    put16(central, m.flags);
    put16(central, m.method);
    put32(central, 0);
    put32(central, crc);
    put32(central, static_cast<std::uint32_t>(m.data.size()));
    put32(central, static_cast<std::uint32_t>(m.data.size()));
    put16(central, static_cast<std::uint32_t>(m.name.size()));
    put16(central, static_cast<std::uint32_t>(m.extra.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, m.external);
    put32(central, offset);
    central += m.name;
    central += m.extra;
  }
  const std::uint32_t cd_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(members.size()));
  put16(out, static_cast<std::uint32_t>(members.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, cd_offset);
  put16(out, 0);
  return out;
}

// An Info-ZIP Unicode Path extra field for a member whose header name is `header_name`.
inline std::string unicode_path_extra(std::string_view header_name, std::string_view utf8_name) {
  std::string data;
  data.push_back(1);
  put32(data, crc_of(header_name));
  data += utf8_name;
  std::string out;
  put16(out, 0x7075);
  put16(out, static_cast<std::uint32_t>(data.size()));
  return out + data;
}

// ---- tar and gzip ----------------------------------------------------------------

struct TarMember {
  std::string name;  // the 100-byte name field (cut there)
  std::string data;
  char type = '0';
  std::string prefix;  // ustar prefix field
  std::string link;
};

inline std::string make_tar(const std::vector<TarMember>& members) {
  std::string out;
  for (const TarMember& m : members) {
    std::string h(512, '\0');
    h.replace(0, std::min<std::size_t>(m.name.size(), 100), m.name.substr(0, 100));
    std::snprintf(&h[100], 8, "%07o", 0644u);
    std::snprintf(&h[108], 8, "%07o", 0u);
    std::snprintf(&h[116], 8, "%07o", 0u);
    std::snprintf(&h[124], 12, "%011llo", static_cast<unsigned long long>(m.data.size()));
    std::snprintf(&h[136], 12, "%011o", 0u);
    h[156] = m.type;
    h.replace(157, std::min<std::size_t>(m.link.size(), 100), m.link.substr(0, 100));
    h.replace(257, 6, std::string("ustar\0", 6));
    h.replace(263, 2, "00");
    h.replace(345, std::min<std::size_t>(m.prefix.size(), 155), m.prefix.substr(0, 155));
    h.replace(148, 8, "        ");
    unsigned sum = 0;
    for (const char c : h) sum += static_cast<unsigned char>(c);
    std::snprintf(&h[148], 8, "%06o", sum);
    h[154] = '\0';
    h[155] = ' ';
    out += h;
    out += m.data;
    out.append((512 - m.data.size() % 512) % 512, '\0');
  }
  out.append(1024, '\0');
  return out;
}

// zlib's DEFLATE of the data: raw with window bits -15, gzip with 31.
inline std::string deflated(std::string_view data, int window_bits, int level = 6, int strategy = Z_DEFAULT_STRATEGY,
                            int memory_level = 8) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, window_bits, memory_level, strategy);
  std::string out(deflateBound(&z, data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::string gzip(std::string_view data) { return deflated(data, 16 + MAX_WBITS); }

// ---- RAR 4 and RAR 5 with stored members -------------------------------------------

struct RarMemberSpec {
  std::string name;  // as stored
  std::string data;
  bool directory = false;
};

// RAR 1.5 to 4.x: marker, main header, file headers (method "store"), end.
inline std::string make_rar4(const std::vector<RarMemberSpec>& members) {
  const auto block = [](std::uint8_t type, std::uint16_t flags, const std::string& body) {
    std::string h;
    h.push_back(static_cast<char>(type));
    put16(h, flags);
    put16(h, static_cast<std::uint32_t>(7 + body.size()));
    h += body;
    std::string out;
    put16(out, crc_of(h) & 0xFFFF);
    return out + h;
  };
  std::string out("Rar!\x1a\x07\x00", 7);
  out += block(0x73, 0, std::string(6, '\0'));
  for (const RarMemberSpec& m : members) {
    std::string body;
    put32(body, static_cast<std::uint32_t>(m.data.size()));  // packed
    put32(body, static_cast<std::uint32_t>(m.data.size()));  // unpacked
    body.push_back(3);                                         // host: Unix
    put32(body, crc_of(m.data));
    put32(body, 0x5A210000);                                   // DOS time
    body.push_back(29);                                        // version to unpack
    body.push_back(0x30);                                      // stored
    put16(body, static_cast<std::uint32_t>(m.name.size()));
    put32(body, m.directory ? 040755u : 0100644u);  // a Unix host stores the mode
    body += m.name;
    const std::uint16_t flags = 0x8000 | (m.directory ? 0x00E0 : 0);
    out += block(0x74, flags, body);
    out += m.data;
  }
  out += block(0x7B, 0, "");
  return out;
}

inline void put_vint(std::string& s, std::uint64_t v) {
  do {
    std::uint8_t b = v & 0x7F;
    v >>= 7;
    if (v != 0) b |= 0x80;
    s.push_back(static_cast<char>(b));
  } while (v != 0);
}

// RAR 5: signature, main header, file headers (method 0), end of archive.
inline std::string make_rar5(const std::vector<RarMemberSpec>& members) {
  const auto block = [](const std::string& fields) {
    std::string sized;
    put_vint(sized, fields.size());
    sized += fields;
    std::string out;
    put32(out, crc_of(sized));
    return out + sized;
  };
  std::string out("Rar!\x1a\x07\x01\x00", 8);
  {
    std::string f;
    put_vint(f, 1);  // main archive header
    put_vint(f, 0);
    put_vint(f, 0);  // archive flags
    out += block(f);
  }
  for (const RarMemberSpec& m : members) {
    std::string f;
    put_vint(f, 2);                                  // file header
    put_vint(f, 0x02);                               // a data area follows
    put_vint(f, m.data.size());                      // data size
    put_vint(f, (m.directory ? 0x01 : 0) | 0x04);    // file flags: directory, CRC32 present
    put_vint(f, m.data.size());                      // unpacked size
    put_vint(f, m.directory ? 040755 : 0100644);     // attributes
    put32(f, crc_of(m.data));
    put_vint(f, 0);                                  // compression: version 0, stored
    put_vint(f, 1);                                  // host: Unix
    put_vint(f, m.name.size());
    f += m.name;
    out += block(f);
    out += m.data;
  }
  {
    std::string f;
    put_vint(f, 5);  // end of archive
    put_vint(f, 0);
    put_vint(f, 0);
    out += block(f);
  }
  return out;
}

}  // namespace tarnwick::test
