#include "src/patches/state.h"

namespace tarnwick {

toolkit::Task<PatchMessage> patches_update(PatchesState& patches, PatchMessage message, Toasts&) {
  if (auto* done = std::get_if<patch_msg::Inspected>(&message)) {
    patches.entries[done->folder].report = std::move(done->report);
  }
  return {};
}

toolkit::Task<PatchMessage> ensure_patch_inspection(PatchesState&, const std::filesystem::path&, core::Locale) {
  return {};
}

toolkit::Task<PatchMessage> list_mpq_archives(const std::filesystem::path& folder, core::Locale) {
  return toolkit::Task<PatchMessage>::blocking([] { return std::vector<std::string>{}; },
                                               [folder](toolkit::Outcome<std::vector<std::string>> o) -> PatchMessage {
                                                 return patch_msg::Listed{folder, std::move(o)};
                                               });
}

}  // namespace tarnwick
