#pragma once
// The toolkit's font family value, and the process-wide table of interned
// family names it points into.
#include <cstdint>
#include <string_view>

namespace toolkit {

// Stores `name` once for the life of the process and returns the stored
// copy; equal names give the same view.
std::string_view intern_font_name(std::string_view name);

// A font family: a name (interned, so the value is cheap to copy and lives
// for the whole run) or one of the five generic families.
struct Family {
  enum class Kind : std::uint8_t { Name, Serif, SansSerif, Cursive, Fantasy, Monospace };
  Kind kind = Kind::SansSerif;
  std::string_view name;  // only for Kind::Name; always interned

  // A named family; the name is interned.
  static Family named(std::string_view name) { return Family{Kind::Name, intern_font_name(name)}; }
  static constexpr Family serif() { return Family{Kind::Serif, {}}; }
  static constexpr Family sans_serif() { return Family{Kind::SansSerif, {}}; }
  static constexpr Family cursive() { return Family{Kind::Cursive, {}}; }
  static constexpr Family fantasy() { return Family{Kind::Fantasy, {}}; }
  static constexpr Family monospace() { return Family{Kind::Monospace, {}}; }

  friend constexpr bool operator==(const Family& a, const Family& b) {
    return a.kind == b.kind && (a.kind != Kind::Name || a.name == b.name);
  }
};

}  // namespace toolkit
