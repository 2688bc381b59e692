/*
 * Collects font files by walking folder trees depth first. A Walker lists and sorts each folder's
 * entries, records matching regular files, and only then recurses into the sub-folders it found.
 * Its two (device, inode) sets are shared across all roots, so a folder or file reached again is
 * skipped.
 */
#include "quillery/font/scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>

namespace quillery {
namespace {

// Compares the text after the last dot case-insensitively: "a.TTF" matches, while "ttf" (no dot)
// and "a.ttf.bak" do not.
bool is_font_name(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot + 1));
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc";
}

struct Walker {
  FontScan out;
  std::set<std::pair<dev_t, ino_t>> seen_folders;
  std::set<std::pair<dev_t, ino_t>> seen_files;

  void walk(const std::filesystem::path& folder, const struct stat& st) {
    if (!seen_folders.insert({st.st_dev, st.st_ino}).second) return;
    out.folders.push_back(folder);
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
      }
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::pair<std::filesystem::path, struct stat>> sub;
    for (const auto& n : names) {
      auto p = folder / n;
      struct stat s {};
      // stat, not lstat, so links are followed; entries that vanish or dangle are dropped.
      if (::stat(p.c_str(), &s) != 0) continue;
      if (S_ISDIR(s.st_mode)) {
        sub.emplace_back(std::move(p), s);
      } else if (S_ISREG(s.st_mode) && is_font_name(n)) {
        if (seen_files.insert({s.st_dev, s.st_ino}).second) out.files.push_back(std::move(p));
      }
    }
    for (const auto& [p, s] : sub) walk(p, s);
  }
};

}  // namespace

FontScan walk_font_roots(const std::vector<std::filesystem::path>& roots) {
  Walker w;
  for (const auto& root : roots) {
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    w.walk(root, st);
  }
  return std::move(w.out);
}

}  // namespace quillery
