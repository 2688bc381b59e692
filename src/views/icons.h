#pragma once
// The program's icon set: seven SVG drawings held as text, each parsed the
// first time a view asks for it and shared from then on.
#include <cstdint>
#include <string_view>

#include "toolkit/core/svg.h"

namespace tarnwick {

enum class Icon : std::uint8_t { Pencil, Plus, Trash, Folder, Refresh, Knob, Emblem };

// The drawing's SVG text.
std::string_view icon_source(Icon icon);
// The shared handle of the drawing; every call for one icon gives the same handle.
const toolkit::SvgHandle& icon_handle(Icon icon);

}  // namespace tarnwick
