/*
 * Builds an MPQ archive in memory. The header is 32 bytes, the file bytes follow it, and then come
 * an encrypted hash table of 16 entries and an encrypted block table. Each file gets a block entry
 * holding its offset, stored size, full size and flags, plus a hash slot found by linear probing
 * from its name's hash index. Files past the sixteenth are ignored.
 */
#pragma once
// A minimal MPQ writer for the fuzz targets: files stored plain as single
// units in a version-0 archive, so that a target can put its input inside an
// archive and hand it to the readers.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/mpq/archive.h"
#include "core/mpq/hash.h"

namespace tarnwick::fuzz {

// Writes the low byte first, so words come out little-endian.
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline std::vector<std::uint8_t> archive_of(
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files) {
  namespace mpq = core::mpq;
  const std::uint32_t hash_count = 16;
  std::vector<std::uint8_t> data;
  // Each hash entry is four words. An entry with all bits set is empty, and probing tests its
  // fourth word, the block index.
  std::vector<std::uint32_t> hashes(hash_count * 4, 0xFFFFFFFF);
  std::vector<std::uint32_t> blocks;
  // Capping at hash_count guarantees that the probe always finds a free slot.
  for (std::size_t i = 0; i < files.size() && i < hash_count; ++i) {
    const auto& [name, bytes] = files[i];
    // Offsets count from the archive start: data begins right after the 32-byte header.
    blocks.push_back(static_cast<std::uint32_t>(32 + data.size()));
    // Stored size equals full size because nothing is compressed.
    blocks.push_back(static_cast<std::uint32_t>(bytes.size()));
    blocks.push_back(static_cast<std::uint32_t>(bytes.size()));
    blocks.push_back(mpq::FILE_EXISTS | mpq::FILE_SINGLE_UNIT);
    data.insert(data.end(), bytes.begin(), bytes.end());
    // hash_count is a power of two, so the mask acts as a modulo and the probe wraps around the
    // table.
    std::uint32_t slot = mpq::hash_index(name) & (hash_count - 1);
    while (hashes[slot * 4 + 3] != 0xFFFFFFFF) slot = (slot + 1) & (hash_count - 1);
    const auto print = mpq::hash_mpq_name(name);
    hashes[slot * 4] = print.hash_a;
    hashes[slot * 4 + 1] = print.hash_b;
    hashes[slot * 4 + 2] = 0;
    hashes[slot * 4 + 3] = static_cast<std::uint32_t>(i);
  }
  std::vector<std::uint8_t> out{'M', 'P', 'Q', 0x1A};
  // The hash table starts right after the header and the file data.
  const auto hash_offset = static_cast<std::uint32_t>(32 + data.size());
  put32(out, 32);
  put32(out, 0);
  put32(out, 3 << 16);  // version 0, sector size shift 3
  put32(out, hash_offset);
  // The block table follows the hash table, which takes 16 bytes per entry.
  put32(out, hash_offset + 16 * hash_count);
  put32(out, hash_count);
  put32(out, static_cast<std::uint32_t>(blocks.size() / 4));
  out.insert(out.end(), data.begin(), data.end());
  std::vector<std::uint8_t> table;
  for (auto v : hashes) put32(table, v);
  // Both tables are encrypted in place, each keyed by the hash of its fixed table name.
  mpq::encrypt_mpq_block(table, mpq::file_key_hash("(hash table)"));
  out.insert(out.end(), table.begin(), table.end());
  table.clear();
  for (auto v : blocks) put32(table, v);
  mpq::encrypt_mpq_block(table, mpq::file_key_hash("(block table)"));
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

}  // namespace tarnwick::fuzz
