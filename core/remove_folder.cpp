#include "core/remove_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>
#include <vector>

namespace tarnwick::core {

namespace fs = std::filesystem;

namespace {

// Gives the owner read, write and search rights on `folder` when it is a
// folder itself (not a link to one); true when it is.
bool open_up(const fs::path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & S_IRWXU) != S_IRWXU) (void)::chmod(folder.c_str(), (st.st_mode & 07777) | S_IRWXU);
  return true;
}

// Every folder of the tree, parents before their subfolders.
void open_up_tree(const fs::path& root) {
  std::vector<fs::path> pending;
  if (open_up(root)) pending.push_back(root);
  while (!pending.empty()) {
    const fs::path folder = std::move(pending.back());
    pending.pop_back();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
      ::close(fd);
      continue;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
      fs::path sub = folder / std::string(name);
      if (open_up(sub)) pending.push_back(std::move(sub));
    }
  }
}

}  // namespace

std::error_code remove_own_folder(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (!ec || (ec != std::errc::permission_denied && ec != std::errc::operation_not_permitted)) return ec;
  open_up_tree(folder);
  ec.clear();
  fs::remove_all(folder, ec);
  return ec;
}

}  // namespace tarnwick::core
