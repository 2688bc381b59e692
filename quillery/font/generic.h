#pragma once
// What the generic families sans-serif, serif and monospace mean on this
// system: the first family fontconfig substitutes for them that the font
// database holds, else the first of a fixed list that it holds.
#include <string>
#include <string_view>

#include "quillery/attrs.h"
#include "quillery/font/database.h"

namespace quillery {

// The family name to configure for `generic` (Serif, SansSerif or
// Monospace). When neither fontconfig's answer nor the fixed list names a
// family the database holds, fontconfig's first answer (else the fixed
// list's first name) is returned all the same.
std::string system_generic_family(const Database& db, FamilyKind generic);

}  // namespace quillery
