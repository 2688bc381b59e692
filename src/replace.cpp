#include "src/replace.h"

#include <expected>
#include <fstream>

#include "core/error.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/process.h"
#include "src/errors.h"

namespace tarnwick {

std::filesystem::path update_folder() { return platform::local_dir() / "tarnwick" / "update"; }

namespace {

// Putting the downloaded executable in place arrives with the self-update.
std::expected<void, std::string> apply_update(const std::filesystem::path&) {
  return std::unexpected(std::string("this build cannot put an update in place"));
}

}  // namespace

int replace_main(const std::string& target) {
  const std::filesystem::path path(target);
  int status = 0;
  if (auto applied = apply_update(path); applied) {
    TLOG_INFO("tarnwick::update", "Put in place at {}", core::path_text(path));
  } else {
    TLOG_ERROR("tarnwick::update", "Could not put this in place at {}: {}", core::path_text(path), applied.error());
    std::error_code ec;
    std::filesystem::create_directories(update_folder(), ec);
    std::ofstream(update_folder() / "failed.txt", std::ios::binary | std::ios::trunc) << applied.error();
    status = 1;
  }
  if (auto pid = platform::spawn({target}); !pid) {
    TLOG_ERROR("tarnwick::update", "Could not start {}: {}", core::path_text(path),
               error_chain_text(core::Cause::of(pid.error())));
  }
  return status;
}

}  // namespace tarnwick
