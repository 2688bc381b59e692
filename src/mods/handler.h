#pragma once
// The Mods page's handler: every message of the page, from its buttons,
// cards and questions and from its background work, with the facts of the
// selected client it acts on.
#include <filesystem>
#include <optional>

#include "core/clients/identity.h"
#include "src/config.h"
#include "src/errors.h"
#include "src/mods/state.h"
#include "src/net/http.h"
#include "toolkit/task.h"

namespace tarnwick {

// What the handler acts with besides the page: the selected client's folder,
// its identity once read (used only when it is that folder's), the settings
// (their launch map), whether its game runs, the HTTP client and the toasts.
struct ModsInputs {
  const std::optional<std::filesystem::path>& selected;
  const core::ClientIdentity* identity;
  const Config& settings;
  bool game_running;
  const WebClientSlot& web_client;
  Toasts& toasts;
};

// A client folder the caller reads again and checks (after a mod job or a
// set-aside ended), and the task whose results come back to the page.
struct ModsResult {
  std::optional<std::filesystem::path> refresh;
  toolkit::Task<ModsMessage> task;
};

// Never fails: a message that can't be acted on is dropped silently.
ModsResult mods_update(ModsState& page, ModsMessage message, const ModsInputs& inputs);

// The look of the client's installed mods against its inspected patches, on
// the blocking pool; none until the client's patches and mods have been
// looked at, while its patches are looked at again, or without the cache.
toolkit::Task<ModsMessage> start_mod_patch_look(ModsState& page, const std::filesystem::path& client);

}  // namespace tarnwick
