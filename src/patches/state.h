#pragma once
// The patch inspections as far as the application loop follows them: one
// entry per client folder, running or finished with its shared report.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "core/locale.h"
#include "core/mpq/load_order.h"
#include "src/config.h"
#include "src/errors.h"
#include "toolkit/task.h"

namespace tarnwick {

// What a finished inspection found: the archive index and whether it covers every archive.
struct PatchReport {
  std::shared_ptr<const core::mpq::LoadOrder> archives;
  bool complete = false;
};

struct PatchEntry {
  // None while the inspection runs.
  std::shared_ptr<const PatchReport> report;
  bool finished() const { return report != nullptr; }
};

struct PatchesState {
  std::filesystem::path cache_folder;  // patch facts cache
  std::map<std::filesystem::path, PatchEntry, FolderLess> entries;
};

namespace patch_msg {
// An inspection ended with its report.
struct Inspected {
  std::filesystem::path folder;
  std::shared_ptr<const PatchReport> report;
};
// The client's archives were listed again.
struct Listed {
  std::filesystem::path folder;
  std::expected<std::vector<std::string>, std::string> archives;
};
}  // namespace patch_msg
using PatchMessage = std::variant<patch_msg::Inspected, patch_msg::Listed>;

// Applies a patch message; an inspection's report finishes its entry.
toolkit::Task<PatchMessage> patches_update(PatchesState& patches, PatchMessage message, Toasts& toasts);

// Starts or restarts the inspection of a client's patches when needed; no
// inspection runs until the patch scan lands.
toolkit::Task<PatchMessage> ensure_patch_inspection(PatchesState& patches, const std::filesystem::path& folder,
                                                    core::Locale locale);

// Lists a client's MPQ archives in load order on the blocking pool.
toolkit::Task<PatchMessage> list_mpq_archives(const std::filesystem::path& folder, core::Locale locale);

}  // namespace tarnwick
