#pragma once
// RAR unpacking (RAR 1.5 to 4.x and RAR 5): libarchive decodes the members; a
// small header scan of our own gives what libarchive keeps to itself (split
// volumes, encryption, links, dictionary sizes, the stored name bytes).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/archive/budget.h"
#include "core/error.h"

namespace tarnwick::core {

enum class RarGeneration : std::uint8_t { Rar15, Rar5 };

struct RarMember {
  std::string name;           // the stored name bytes (RAR 4: the plain part of the name)
  bool unicode_name = false;  // RAR 4: a Unicode name follows the plain one
  bool directory = false;
  bool split = false;      // data continues from a previous volume or into a next one
  bool encrypted = false;  // the data needs a password
  bool redirect = false;   // RAR 5: a link or a file copy
  std::uint64_t dictionary = 0;
};

struct RarHeaders {
  RarGeneration generation = RarGeneration::Rar15;
  bool headers_encrypted = false;
  std::vector<RarMember> members;  // file headers in archive order
};

// Reads the archive's block headers; nothing when they can't be read so.
std::optional<RarHeaders> scan_rar_headers(std::span<const std::uint8_t> bytes);

// Where a member's data goes: nowhere (a folder) or an open file.
struct RarDiscard {};
struct RarFile {
  int fd = -1;
};
using RarOutput = std::variant<RarDiscard, RarFile>;

// Makes the member's folder, or its parents and the file. Errors are the
// reader's I/O error text ("I/O error: ...").
std::expected<RarOutput, std::string> prepare_rar_member(const std::filesystem::path& destination,
                                                         std::string_view name_bytes, bool directory);

// Unpacks a RAR archive under the canonical destination; every failure is Rar.
Result<void> extract_rar_archive(std::span<const std::uint8_t> bytes, const std::filesystem::path& destination,
                                 UnpackBudget& budget);

}  // namespace tarnwick::core
