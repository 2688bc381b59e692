/*
 * Shared patch texts: names joined with the "and" message, the plural word of a file kind, and an
 * archive name cut back to ".mpq".
 */
#include "src/patches/texts.h"

#include <array>

#include "src/i18n.h"

namespace tarnwick {

std::string join_patch_names(std::span<const std::string> names) { return join_names_with(names, "patches-list-and"); }

std::string patch_kind_text(core::mpq::FileKind kind) {
  using enum core::mpq::FileKind;
  constexpr std::array<std::pair<core::mpq::FileKind, std::string_view>, 7> MESSAGES{{
      {tables, "patches-kind-table"},
      {models, "patches-kind-model"},
      {textures, "patches-kind-texture"},
      {sounds, "patches-kind-sound"},
      {interface, "patches-kind-interface"},
      {world, "patches-kind-world"},
      {other, "patches-kind-other"},
  }};
  for (const auto& [k, id] : MESSAGES) {
    // A count of 2 picks the plural form of each kind's message.
    if (k == kind) return message_text_with(id, {{"count", 2.0}});
  }
  // A kind missing from the table falls back to the "other" word.
  return message_text_with("patches-kind-other", {{"count", 2.0}});
}

std::string_view strip_set_aside_suffix(std::string_view name) {
  // Looks at each five-character window; example: "Patch-X.MPQ.bak" matches at 7 and gives
  // "Patch-X.MPQ", while "x.mpq" has no trailing dot and comes back whole.
  for (std::size_t at = 0; at + 5 <= name.size(); ++at) {
    bool match = true;
    constexpr std::string_view SUFFIX = ".mpq.";
    for (std::size_t i = 0; i < SUFFIX.size() && match; ++i) {
      char c = name[at + i];
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      match = c == SUFFIX[i];
    }
    if (match) return name.substr(0, at + 4);
  }
  return name;
}

}  // namespace tarnwick
