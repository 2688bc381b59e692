#pragma once
// The FTL parser: Fluent 1.0 syntax. Broken entries become `Junk` and the
// parser carries on with the next entry, so one bad message never hides the
// rest of a file.
#include <string_view>

#include "fluent/ast.h"

namespace fluent {

// Parses a whole resource. CRLF and LF line ends are both accepted; texts
// come out with LF, while junk keeps its bytes as given. A lone CR is text.
// Never fails: errors are in the junk entries.
Resource parse(std::string_view source);

}  // namespace fluent
