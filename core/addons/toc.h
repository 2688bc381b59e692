#pragma once
// The table of contents of an addon folder, `<Folder>.toc`: plain text whose
// metadata lines read '## Key: Value'. The reader never fails: whatever bytes
// it is given, it returns a record, empty where nothing usable was found.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::core {

struct Toc {
  // From `Dependencies`, `RequiredDeps` and every other key beginning with "dep".
  std::vector<std::string> dependencies;
  std::vector<std::string> optional_deps;
  std::vector<std::string> saved_variables;
  std::vector<std::string> saved_variables_per_character;
  // Web addresses from the link keys, each at most once, in file order.
  std::vector<std::string> links;
  std::optional<std::string> title;
  std::optional<std::string> notes;
  std::optional<std::string> author;
  std::optional<std::string> version;
  // The game's interface number, such as 30300.
  std::optional<std::uint32_t> interface;
  bool load_on_demand = false;

  friend bool operator==(const Toc&, const Toc&) = default;
};

// Parses the whole content of a `.toc` file (UTF-8, else Latin-1; an UTF-8
// byte-order mark is dropped).
Toc parse_toc(std::string_view bytes);

// Removes the game's UI escape sequences (colours, links, textures) from a
// text and trims it.
std::string clean_toc_text(std::string_view text);

// Splits a list value at commas and spaces and appends its items to `list`.
void split_toc_list(std::string_view value, std::vector<std::string>& list);

}  // namespace tarnwick::core
