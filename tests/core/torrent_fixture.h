#pragma once
// Fixture clients and their torrents, made at test time: a client folder with
// a real Wow.exe (mingw-w64 binutils), small MPQ archives in Data/ and
// Data/<locale>/ (written by a minimal MPQ writer over the core's hashes), a
// realm list and player files; torrents of it made by libtorrent's
// create_torrent (v1, or hybrid with pad files), mktorrent or
// transmission-create. Shared by the torrent tests of every area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/file_storage.hpp>

#include "core/locale.h"
#include "core/mpq/hash.h"
#include "tests/core/client_tree.h"
#include "tests/core/pe_fixture.h"

namespace tarnwick::core::testing {

// Bytes that don't compress, the same for the same seed.
inline std::string noise_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; i += 4) {
    const std::uint32_t r = random();
    std::memcpy(out.data() + i, &r, std::min<std::size_t>(4, size - i));
  }
  return out;
}

// A version 1 MPQ archive holding the files stored as they are.
inline std::string small_mpq(const std::vector<std::pair<std::string, std::string>>& files) {
  std::uint32_t hash_count = 4;
  while (hash_count < files.size() * 2) hash_count *= 2;
  std::string data;
  std::vector<std::uint32_t> blocks;  // offset, size, size, flags per file
  std::vector<std::uint32_t> hashes(hash_count * 4, 0xFFFFFFFFu);
  for (std::size_t b = 0; b < files.size(); ++b) {
    const auto& [name, bytes] = files[b];
    blocks.insert(blocks.end(), {static_cast<std::uint32_t>(32 + data.size()), static_cast<std::uint32_t>(bytes.size()),
                                 static_cast<std::uint32_t>(bytes.size()), 0x80000000u});
    data += bytes;
    std::uint32_t slot = mpq::hash_index(name) & (hash_count - 1);
    while (hashes[slot * 4 + 3] != 0xFFFFFFFFu) slot = (slot + 1) & (hash_count - 1);
    const auto print = mpq::hash_mpq_name(name);
    hashes[slot * 4 + 0] = print.hash_a;
    hashes[slot * 4 + 1] = print.hash_b;
    hashes[slot * 4 + 2] = 0;  // neutral locale, platform 0
    hashes[slot * 4 + 3] = static_cast<std::uint32_t>(b);
  }
  auto table_bytes = [](const std::vector<std::uint32_t>& words, std::string_view key_name) {
    std::vector<std::uint8_t> bytes;
    for (auto w : words) {
      for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<std::uint8_t>(w >> s));
    }
    mpq::encrypt_mpq_block(bytes, mpq::file_key_hash(key_name));
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string hash_table = table_bytes(hashes, "(hash table)");
  const std::string block_table = table_bytes(blocks, "(block table)");
  const auto hash_pos = static_cast<std::uint32_t>(32 + data.size());
  const auto block_pos = static_cast<std::uint32_t>(hash_pos + hash_table.size());
  const auto size = static_cast<std::uint32_t>(block_pos + block_table.size());
  std::string header = "MPQ\x1A" + le32(32) + le32(size) + le16(0) + le16(3) + le32(hash_pos) + le32(block_pos) +
                       le32(hash_count) + le32(static_cast<std::uint32_t>(files.size()));
  return header + data + hash_table + block_table;
}

struct FixtureClientOptions {
  std::vector<Locale> locales{Locale::enUS};
  bool large_address_aware = false;
  std::size_t mpq_scale = 1;  // multiplies the archives' sizes
  bool player_files = true;   // a realm list per locale and WTF/Config.wtf
};

// Writes a client into `folder` (made when missing); gives the relative
// paths of its files in byte order.
inline std::vector<std::string> make_fixture_client(const std::filesystem::path& folder,
                                                    const FixtureClientOptions& options = {}) {
  std::vector<std::string> made;
  auto put = [&](const std::string& rel, const std::string& bytes) {
    const auto path = folder / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    made.push_back(rel);
  };
  ExeSpec exe;
  exe.large_address_aware = options.large_address_aware;
  build_exe(folder / "Wow.exe", exe);
  made.push_back("Wow.exe");
  const std::size_t k = 1024 * options.mpq_scale;
  put("Data/common.MPQ", small_mpq({{"Interface\\Glues\\Glue.blp", noise_bytes(70 * k, 1)},
                                    {"DBFilesClient\\Spell.dbc", noise_bytes(26 * k + 11, 2)}}));
  put("Data/patch.MPQ", small_mpq({{"Interface\\FrameXML\\UIParent.lua", noise_bytes(40 * k + 3, 3)}}));
  for (Locale locale : options.locales) {
    const std::string code(locale_code(locale));
    put("Data/" + code + "/locale-" + code + ".MPQ",
        small_mpq({{"Sound\\Speech.wav", noise_bytes(50 * k + 7, 10 + static_cast<std::uint32_t>(locale))}}));
    put("Data/" + code + "/patch-" + code + ".MPQ",
        small_mpq({{"Interface\\GlueXML\\Strings.lua", noise_bytes(21 * k + 5, 30 + static_cast<std::uint32_t>(locale))}}));
    if (options.player_files) put("Data/" + code + "/realmlist.wtf", "set realmlist logon.example.org\r\n");
  }
  put("Scan.dll", noise_bytes(9000, 5));
  if (options.player_files) put("WTF/Config.wtf", "SET locale \"enUS\"\r\nSET gxResolution \"1024x768\"\r\n");
  std::sort(made.begin(), made.end());
  return made;
}

struct TorrentOptions {
  int piece_length = 16 * 1024;
  bool hybrid = false;  // version 1 and 2 with pad files; else version 1 only
  bool pad_files = false;  // version 1 with pad files between the files
};

// A torrent of `shared` (a folder or one file) as libtorrent makes it: the
// files in byte order of their paths, named after the folder.
inline std::string make_torrent(const std::filesystem::path& shared, const TorrentOptions& options = {}) {
  lt::file_storage storage;
  const std::string top = shared.filename().string();
  if (std::filesystem::is_directory(shared)) {
    std::vector<std::pair<std::string, std::int64_t>> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(shared)) {
      if (e.is_regular_file()) {
        files.emplace_back(std::filesystem::relative(e.path(), shared).generic_string(),
                           static_cast<std::int64_t>(e.file_size()));
      }
    }
    std::sort(files.begin(), files.end());
    for (const auto& [rel, size] : files) storage.add_file(top + "/" + rel, size);
  } else {
    storage.add_file(top, static_cast<std::int64_t>(std::filesystem::file_size(shared)));
  }
  lt::create_flags_t flags{};
  if (!options.hybrid) flags |= lt::create_torrent::v1_only;
  if (options.pad_files) flags |= lt::create_torrent::canonical_files;
  lt::create_torrent torrent(storage, options.piece_length, flags);
  torrent.add_tracker("http://127.0.0.1:1/announce");
  lt::set_piece_hashes(torrent, shared.parent_path().string());
  std::string out;
  lt::bencode(std::back_inserter(out), torrent.generate());
  return out;
}

// A torrent made by an outside tool: {"mktorrent", ...} or {"transmission-create", ...};
// the output file is `target`.
inline std::string make_torrent_with(const std::string& tool, const std::filesystem::path& shared,
                                     const std::filesystem::path& target) {
  std::filesystem::remove(target);
  if (tool == "mktorrent") {
    run_tool({"/usr/bin/mktorrent", "-l", "15", "-a", "http://127.0.0.1:1/announce", "-o", target.string(),
              shared.string()});
  } else {
    run_tool({"/usr/bin/transmission-create", "-s", "32", "-t", "http://127.0.0.1:1/announce", "-o", target.string(),
              shared.string()});
  }
  return read_all(target);
}

}  // namespace tarnwick::core::testing
