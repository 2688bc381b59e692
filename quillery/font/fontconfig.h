#pragma once
// What fontconfig says about this system: the folders fonts are installed
// in, and what the generic families mean. Nothing else of fontconfig is used:
// the faces themselves are found and matched by our own database.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillery::fontconfig {

// The font folders named in fontconfig's configuration (not their
// sub-folders), in its order; folders that don't exist are included.
std::vector<std::filesystem::path> font_roots();

// The families fontconfig substitutes for a generic name ("sans-serif",
// "serif", "monospace"), best first, without the generic names themselves.
std::vector<std::string> generic_family_candidates(std::string_view generic);

}  // namespace quillery::fontconfig
