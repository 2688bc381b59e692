#pragma once
// Walking font folders for font files.
#include <filesystem>
#include <vector>

namespace quillery {

struct FontScan {
  // Every root that exists and every folder walked under it, in walk order
  // (each folder before its sub-folders; entries by name, bytewise).
  std::vector<std::filesystem::path> folders;
  // The font files found (.ttf, .otf, .ttc, .otc in any letter case), each
  // file once even when reached through several links.
  std::vector<std::filesystem::path> files;
};

// Walks the roots and everything under them, following links; a folder
// reached twice (a link loop, or a root inside another) is walked once.
// Roots that don't exist or aren't folders are skipped.
FontScan walk_font_roots(const std::vector<std::filesystem::path>& roots);

}  // namespace quillery
