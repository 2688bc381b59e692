#pragma once
// The patch scan banner: shown for the client the window shows while its
// scan runs and has been slow, with a busy bar and the archive being looked at.
#include <filesystem>
#include <functional>
#include <optional>

#include "src/app/message.h"
#include "src/patches/state.h"
#include "toolkit/widget.h"

namespace tarnwick {

// None unless a scan of `folder` runs and has been slow. `now` stands in for
// the busy bar's clock (tests).
std::optional<toolkit::Element<Message>> view_patch_banner(const PatchesState& patches,
                                                           const std::optional<std::filesystem::path>& folder,
                                                           std::function<toolkit::Instant()> now = {});

}  // namespace tarnwick
