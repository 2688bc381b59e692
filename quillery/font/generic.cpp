/*
 * Resolves a generic family to a concrete name by checking fontconfig's candidates, then a fixed
 * list, against every family name the database holds.
 */
#include "quillery/font/generic.h"

#include <array>
#include <unordered_set>
#include <vector>

#include "quillery/font/fontconfig.h"

namespace quillery {
namespace {

using namespace std::string_view_literals;

constexpr std::array kSans = {"Noto Sans"sv, "DejaVu Sans"sv, "Liberation Sans"sv, "Fira Sans"sv};
constexpr std::array kSerif = {"Noto Serif"sv, "DejaVu Serif"sv, "Liberation Serif"sv};
constexpr std::array kMono = {"Noto Sans Mono"sv, "DejaVu Sans Mono"sv, "Liberation Mono"sv, "Fira Code"sv};

}  // namespace

std::string system_generic_family(const Database& db, FamilyKind generic) {
  std::string_view fc_name;
  std::span<const std::string_view> fixed;
  switch (generic) {
    case FamilyKind::Serif: fc_name = "serif"; fixed = kSerif; break;
    case FamilyKind::Monospace: fc_name = "monospace"; fixed = kMono; break;
    // Any kind other than Serif and Monospace is treated as sans-serif.
    default: fc_name = "sans-serif"; fixed = kSans; break;
  }
  // Views into the database's face records, valid for this call.
  std::unordered_set<std::string_view> present;
  for (const FaceInfo& f : db.faces())
    for (const auto& n : f.families) present.insert(n.name);

  const std::vector<std::string> answer = fontconfig::generic_family_candidates(fc_name);
  for (const auto& name : answer)
    if (present.contains(name)) return name;
  for (std::string_view name : fixed)
    if (present.contains(name)) return std::string(name);
  // Nothing held: fontconfig's first answer is returned, or, with no answer at all, the first
  // fixed name.
  return answer.empty() ? std::string(fixed.front()) : answer.front();
}

}  // namespace quillery
