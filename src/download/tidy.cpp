#include "src/download/tidy.h"

#include <fmt/format.h>

#include <system_error>

#include "core/error.h"

namespace tarnwick {

namespace fs = std::filesystem;

std::expected<void, std::string> remove_staging_folder(const fs::path& staging, bool made) {
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return std::unexpected(fmt::format("{}: {}", core::path_text(staging), ec.message()));
  }
  if (made) {
    // Only an empty folder goes: remove() refuses one that still holds anything.
    std::error_code ignored;
    fs::remove(staging.parent_path(), ignored);
  }
  return {};
}

}  // namespace tarnwick
