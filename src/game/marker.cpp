/*
 * Derives the running-marker path from a client folder's last component and the first four SHA-1
 * bytes of the full path, written as eight hex digits. The hash uses the untrimmed bytes, so
 * "/games/wow" and "/games/wow/" give different markers even though both are named "wow".
 */
#include "src/game/marker.h"

#include <fmt/format.h>

#include "core/digest.h"
#include "core/text.h"
#include "platform/folders.h"

namespace tarnwick {

std::filesystem::path build_running_marker_path(const std::filesystem::path& folder) {
  const std::string& bytes = folder.native();
  // The last component, trailing separators aside.
  std::string_view trimmed(bytes);
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const auto slash = trimmed.rfind('/');
  std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  // A name that cannot stand for a folder is dropped, leaving only "-" and the hash.
  if (name == "/" || name == "." || name == "..") name = {};
  const auto digest = core::sha1_bytes(bytes);
  std::string hash;
  for (int i = 0; i < 4; ++i) hash += fmt::format("{:02x}", static_cast<unsigned char>(digest[i]));
  return platform::roaming_dir() / "tarnwick" / "running" / fmt::format("{}-{}", core::lossy_utf8(name), hash);
}

}  // namespace tarnwick
