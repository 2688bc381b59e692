#pragma once
// Small texts the patch report and the client check share: names joined as
// one phrase, the plural word of a file kind, and the name an archive set
// aside would load under.
#include <span>
#include <string>
#include <string_view>

#include "core/mpq/facts.h"

namespace tarnwick {

// None: empty; one: itself; more: all but the last joined with ", ", then
// "patches-list-and" with the last.
std::string join_patch_names(std::span<const std::string> names);
// The plural word of the kind in the current language ("tables", "files").
std::string patch_kind_text(core::mpq::FileKind kind);
// The name cut right after the first ".mpq." (ASCII case ignored), keeping
// its letters as written; a prefix of `name`.
std::string_view strip_set_aside_suffix(std::string_view name);

}  // namespace tarnwick
