/*
 * Parses table files held in memory and reads their 32-bit fields and zero-ended strings.
 * parse_dbc checks the 20-byte header against the buffer's exact length and returns spans into the
 * caller's bytes, so those bytes must outlive the table; load_display_table keeps both together in
 * a LoadedTable. Field reads are bounds-checked with overflow-checked arithmetic. Text reads count
 * offsets outside the string block in a caller's counter, which note_damaged_texts turns into one
 * problem line.
 */
#include "core/mpq/dbc.h"

#include <cstring>
#include <fmt/format.h>

#include "core/mpq/file.h"

namespace tarnwick::core::mpq {
namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// Where `field` of `row` starts in the records, when its 4 bytes lie inside.
std::optional<std::uint64_t> field_position(const DbcTable& table, std::uint64_t row, std::uint64_t field) {
  // With record_size 12, row 2 and field 1: 24 + 4 = 28, accepted when the records hold at least
  // 32 bytes.
  std::uint64_t at, field_at, end;
  if (__builtin_mul_overflow(row, table.record_size, &at) || __builtin_mul_overflow(field, 4, &field_at) ||
      __builtin_add_overflow(at, field_at, &at) || __builtin_add_overflow(at, 4, &end) ||
      end > table.records.size()) {
    return std::nullopt;
  }
  return at;
}

}  // namespace

std::expected<std::optional<DbcTable>, std::string> parse_dbc(std::span<const std::uint8_t> bytes,
                                                              std::uint32_t expected_fields) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "WDBC", 4) != 0) return std::unexpected(std::string("isn't a table"));
  if (bytes.size() < 20) return std::unexpected(std::string("has no header"));
  const std::uint64_t record_count = le32(bytes.data() + 4);
  const std::uint64_t field_count = le32(bytes.data() + 8);
  const std::uint64_t record_size = le32(bytes.data() + 12);
  const std::uint64_t string_size = le32(bytes.data() + 16);
  // Each product of two 32-bit numbers fits in 64 bits, and so does the sum.
  const std::uint64_t total = 20 + record_count * record_size + string_size;
  if (bytes.size() != total) return std::unexpected(fmt::format("is {} bytes, its header says {}", bytes.size(), total));
  // A record size other than four bytes per field gives no table and no error, so the caller
  // passes over it quietly.
  if (record_size != 4 * field_count) return std::optional<DbcTable>();
  if (field_count != expected_fields) {
    return std::unexpected(fmt::format("has {} fields, not {}", field_count, expected_fields));
  }
  const std::size_t records = static_cast<std::size_t>(record_count * record_size);
  DbcTable table;
  // Records take the count × size bytes after the header and strings take all the rest; both are
  // views into bytes.
  table.records = bytes.subspan(20, records);
  table.strings = bytes.subspan(20 + records);
  table.record_size = record_size;
  table.record_count = record_count;
  return table;
}

std::optional<std::uint32_t> read_dbc_u32(const DbcTable& table, std::uint64_t row, std::uint64_t field) {
  const auto at = field_position(table, row, field);
  if (!at) return std::nullopt;
  return le32(table.records.data() + *at);
}

// An unreadable field and offset 0 both give empty text without counting as damage; an offset past
// the string block counts once. An offset equal to the block's size gives empty text. Text runs to
// the first zero byte or the block's end.
std::string read_dbc_text(const DbcTable& table, std::uint64_t row, std::uint64_t field, std::uint32_t& damaged) {
  const auto offset = read_dbc_u32(table, row, field);
  if (!offset || *offset == 0) return {};
  if (*offset > table.strings.size()) {
    ++damaged;
    return {};
  }
  const auto rest = table.strings.subspan(*offset);
  const void* zero = std::memchr(rest.data(), 0, rest.size());
  const std::size_t length =
      zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - rest.data()) : rest.size();
  return lossy_utf8(std::string_view(reinterpret_cast<const char*>(rest.data()), length));
}

// An entry missing from the index or marked deleted gives nothing silently. Read errors, a file
// the archive doesn't find and malformed tables each add one problem naming the file. A table with
// an unexpected record size gives nothing without a problem.
std::optional<LoadedTable> load_display_table(const EntryIndex& index, const ArchiveAccess& archive, std::string_view name,
                                              std::uint32_t fields, Problems& problems) {
  const IndexedFile* listed = index.find(name);
  if (!listed || listed->deleted) return std::nullopt;
  auto read = archive.read_file(name);
  if (!read) {
    problems.push_back(fmt::format("{}: can't be read: {}", name, core_error_display(read.error())));
    return std::nullopt;
  }
  if (!read->has_value()) {
    problems.push_back(fmt::format("{}: can't be read: {}", name, NOT_FOUND_TEXT));
    return std::nullopt;
  }
  LoadedTable loaded;
  loaded.bytes = std::move(**read);
  auto parsed = parse_dbc(loaded.bytes, fields);
  if (!parsed) {
    problems.push_back(fmt::format("{} {}", name, parsed.error()));
    return std::nullopt;
  }
  if (!parsed->has_value()) return std::nullopt;
  // The table's spans point into loaded.bytes, which was filled before parsing.
  loaded.table = **parsed;
  return loaded;
}

void note_damaged_texts(std::string_view name, std::uint32_t damaged, Problems& problems) {
  if (damaged > 0) problems.push_back(fmt::format("{}: {} names point outside its strings", name, damaged));
}

}  // namespace tarnwick::core::mpq
