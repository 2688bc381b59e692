/*
 * Reads the version of a mod installed by hand from the client's own files. When the mod names a
 * `version_in` file, that file alone is read and the text after its marker is taken. Otherwise
 * each release file is tried in turn for a UTF-16 "ProductVersion" value. Both scanners cap how
 * much they copy and reject stray bytes, so binary noise never passes for a version. A path that
 * doesn't resolve inside the client, or a file that can't be read, simply gives no version.
 */
#include "core/mods/manual_version.h"

#include "core/mods/client_path.h"
#include "core/mods/removal.h"
#include "core/regular_file.h"
#include "core/text.h"

namespace tarnwick::core::mods {
namespace {

namespace fs = std::filesystem;
// Bytes copied after the marker; a longer run is cut at this length, not rejected.
constexpr std::size_t MAX_TEXT_VERSION = 32;
// UTF-16 units read after the key; any units past this count are ignored.
constexpr std::size_t MAX_UNITS = 64;
// "ProductVersion" in UTF-16 little-endian, without a terminator.
constexpr std::string_view KEY{"P\0r\0o\0d\0u\0c\0t\0V\0e\0r\0s\0i\0o\0n\0", 28};

// Gives nothing, rather than an error, for a path that doesn't resolve or a file that can't be
// read, so callers can move on to the next file.
std::optional<std::string> read_client_file(const fs::path& client, std::string_view path) {
  const auto resolved = resolve_client_path(client, path);
  if (!resolved) return std::nullopt;
  auto bytes = read_regular_file(*resolved);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// Little-endian: bytes 0x31 0x00 give 0x0031. Callers check that `at + 1` is in range before
// calling.
std::uint16_t unit_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// C0 controls, DEL and the C1 range U+0080 to U+009F.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::optional<std::string> version_after_text(std::string_view bytes, std::string_view after) {
  // An empty marker would match at offset 0, and one longer than the bytes can never match.
  if (after.empty() || after.size() > bytes.size()) return std::nullopt;
  const std::size_t at = bytes.find(after);
  if (at == std::string_view::npos) return std::nullopt;
  std::string out;
  // Copying stops at a NUL, at 32 bytes or at the end. For bytes "ver 1.2\0" and marker "ver ",
  // the result is "1.2".
  for (std::size_t i = at + after.size(); i < bytes.size() && out.size() < MAX_TEXT_VERSION; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0) break;
    // A space or non-ASCII byte before the terminator rejects the whole value instead of
    // truncating it.
    if (c < 0x21 || c > 0x7E) return std::nullopt;
    out.push_back(static_cast<char>(c));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> product_version_in(std::string_view bytes) {
  const std::size_t at = bytes.find(KEY);
  if (at == std::string_view::npos) return std::nullopt;
  // Steps over the key's terminator and any zero padding units before the value starts.
  std::size_t i = at + KEY.size();
  while (i + 2 <= bytes.size() && unit_at(bytes, i) == 0) i += 2;
  std::u16string units;
  while (i + 2 <= bytes.size() && units.size() < MAX_UNITS) {
    const std::uint16_t unit = unit_at(bytes, i);
    if (unit == 0) break;
    units.push_back(static_cast<char16_t>(unit));
    i += 2;
  }
  std::string text;
  for (std::size_t k = 0; k < units.size(); ++k) {
    char32_t c = units[k];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high
    // surrogate with no low one after it rejects the value.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (k + 1 >= units.size() || units[k + 1] < 0xDC00 || units[k + 1] > 0xDFFF) return std::nullopt;
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++k] - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
    append_utf8(text, c);
  }
  const std::string_view trimmed = trim_space(text);
  if (trimmed.empty()) return std::nullopt;
  // A control character anywhere disqualifies the value.
  for (std::size_t k = 0; k < trimmed.size();) {
    const auto lead = static_cast<unsigned char>(trimmed[k]);
    char32_t c = lead;
    std::size_t length = 1;
    // Only two-byte sequences are decoded, since the C1 controls encode as C2 80 to C2 9F. Three-
    // and four-byte sequences are skipped by length because they can't hold a control. Single
    // bytes are checked as they stand.
    if (lead >= 0xC0 && lead < 0xE0 && k + 1 < trimmed.size()) {
      c = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(trimmed[k + 1]) & 0x3F);
      length = 2;
    } else if (lead >= 0xE0) {
      length = lead >= 0xF0 ? 4 : 3;
    }
    if (is_control(c)) return std::nullopt;
    k += length;
  }
  return std::string(trimmed);
}

// A named `version_in` is the only source, with no fallback to the release files. Release files
// are tried in set order, and the first that yields a version wins.
std::optional<std::string> find_manual_version(const fs::path& client, const Mod& mod) {
  if (mod.version_in) {
    const auto bytes = read_client_file(client, mod.version_in->file);
    return bytes ? version_after_text(*bytes, mod.version_in->after) : std::nullopt;
  }
  for (const auto& path : collect_release_files(mod)) {
    const auto bytes = read_client_file(client, path);
    if (!bytes) continue;
    if (auto version = product_version_in(*bytes)) return version;
  }
  return std::nullopt;
}

}  // namespace tarnwick::core::mods
