#pragma once
// The Mods page taking in the results of its background work: mods checks
// (with the repairs after a language came), the patch look of the installed
// mods, mod job progress and ends, and setting files aside.
#include "src/mods/handler.h"
#include "src/mods/state.h"

namespace tarnwick {

ModsResult apply_mods_result(ModsState& page, mods_msg::Checked message, const ModsInputs& inputs);
ModsResult apply_mods_result(ModsState& page, mods_msg::Statuses message, const ModsInputs& inputs);
ModsResult apply_mods_result(ModsState& page, mods_msg::PatchesChecked message, const ModsInputs& inputs);
ModsResult apply_mods_result(ModsState& page, mods_msg::JobProgress message, const ModsInputs& inputs);
ModsResult apply_mods_result(ModsState& page, mods_msg::Prepared message, const ModsInputs& inputs);
ModsResult apply_mods_result(ModsState& page, mods_msg::JobDone message, const ModsInputs& inputs);
ModsResult apply_mods_result(ModsState& page, mods_msg::SetAsideDone message, const ModsInputs& inputs);

}  // namespace tarnwick
