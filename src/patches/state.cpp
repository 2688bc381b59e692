/*
 * Follows patch scans per client folder and turns their messages into state changes and further
 * tasks. ensure_patch_inspection is the way in: on a change of client it drops the kept results of
 * all entries, then starts a scan through start_patch_inspection or marks the running one for a
 * restart. patch_inspection_stream runs the scan and emits its progress items and then one
 * Inspected; patches_update applies them, keeps a result only for the current client and starts
 * any restart asked for. A new archive listing differing from the last inspection's starts another
 * scan.
 */
#include "src/patches/state.h"

#include "core/error.h"
#include "core/patches/cache.h"
#include "platform/log.h"
#include "src/app/jobs.h"
#include "src/i18n.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view LOG = "tarnwick::patches";

// compare_folders gives 0 when both paths name the same folder.
bool same_folder(const fs::path& a, const fs::path& b) { return compare_folders(a, b) == 0; }

bool is_current(const PatchesState& patches, const fs::path& folder) {
  return patches.current && same_folder(*patches.current, folder);
}

std::expected<PatchInspection, std::string> real_scan(const fs::path& folder, core::Locale locale,
                                                      const fs::path& root,
                                                      const core::patches::ProgressSink& sink) {
  // Errors become text through their whole chain, the form the Inspected message carries.
  return core::patches::inspect_client_patches(folder, locale, root, sink,
                                               [](const core::Error& e) { return error_chain_text(e); });
}

toolkit::Task<PatchesMessage> drop_cache_task(const fs::path& root, const fs::path& folder) {
  // Emits nothing: the task only deletes the folder's cache records.
  return toolkit::Task<PatchesMessage>::stream(
      [root, folder](const toolkit::Emitter<PatchesMessage>&) { core::patches::drop_patch_cache(root, folder); });
}

}  // namespace

const ClientPatches* find_client_patches(const PatchesState& patches, const fs::path& folder) {
  auto it = patches.entries.find(folder);
  return it == patches.entries.end() ? nullptr : &it->second;
}

toolkit::Task<PatchesMessage> patch_inspection_stream(const fs::path& folder, core::Locale locale,
                                                      const fs::path& cache_root, PatchScan scan) {
  // An empty PatchScan means the real scan.
  if (!scan) scan = real_scan;
  return toolkit::Task<PatchesMessage>::stream(
      [folder, locale, cache_root, scan = std::move(scan)](const toolkit::Emitter<PatchesMessage>& emit) {
        // Items go straight into the window's mailbox, which never makes the
        // scanning thread wait and keeps them in order before the result.
        const core::patches::ProgressSink sink = [&](InspectionProgress item) {
          emit(patch_msg::Progress{folder, std::move(item)});
        };
        // Blocks until the scan ends; the sink is called on the scanning thread for each item.
        auto result = scan(folder, locale, cache_root, sink);
        if (!result) {
          emit(patch_msg::Inspected{folder, std::unexpected(std::move(result.error()))});
          return;
        }
        emit(patch_msg::Inspected{folder, std::make_shared<const PatchInspection>(std::move(*result))});
      },
      [folder](std::string text) -> PatchesMessage {
        return patch_msg::Inspected{folder, std::unexpected(std::move(text))};
      });
}

toolkit::Task<PatchesMessage> start_patch_inspection(PatchesState& patches, const fs::path& folder) {
  auto it = patches.entries.find(folder);
  // Without an entry no task starts; ensure_patch_inspection creates the entry before calling
  // here.
  if (it == patches.entries.end()) return {};
  TLOG_INFO(LOG, "Looking at the patches of {}", core::path_text(folder));
  ClientPatches& entry = it->second;
  entry.state = scan_state::Started{};
  // Both flags are reset so the banner and a restart apply only to the scan started now.
  entry.slow = false;
  entry.restart = false;
  return patch_inspection_stream(folder, entry.locale, patches.cache_root);
}

toolkit::Task<PatchesMessage> ensure_patch_inspection(PatchesState& patches, const fs::path& folder,
                                                      core::Locale locale) {
  if (!is_current(patches, folder)) {
    // Switching client drops every entry's result, so at most the current client keeps one.
    for (auto& [f, entry] : patches.entries) entry.inspection.reset();
    patches.current = folder;
  }
  // Creates an entry for a new folder, in the Idle state.
  ClientPatches& entry = patches.entries[folder];
  entry.locale = locale;
  // A running scan is not stopped; its Inspected message starts the asked-for scan.
  if (entry.running()) {
    entry.restart = true;
    return {};
  }
  return start_patch_inspection(patches, folder);
}

toolkit::Task<PatchesMessage> patches_update(PatchesState& patches, PatchesMessage message, Toasts& toasts) {
  return std::visit(
      [&](auto& m) -> toolkit::Task<PatchesMessage> {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, patch_msg::Progress>) {
          auto it = patches.entries.find(m.folder);
          // Items from a forgotten entry or after the scan ended are dropped, so they cannot mark
          // an idle entry as running.
          if (it == patches.entries.end() || !it->second.running()) return {};
          // Once slow, the entry stays slow until the next scan starts.
          if (core::patches::is_slow(m.item.elapsed)) it->second.slow = true;
          it->second.state = scan_state::Reported{std::move(m.item)};
          return {};
        } else if constexpr (std::is_same_v<T, patch_msg::Inspected>) {
          auto it = patches.entries.find(m.folder);
          // A scan ending for a folder without an entry drops that folder's cache records.
          if (it == patches.entries.end()) return drop_cache_task(patches.cache_root, m.folder);
          ClientPatches& entry = it->second;
          entry.state = scan_state::Idle{};
          // The old result is cleared before anything else, so a failed scan or a non-current
          // client leaves the entry with none.
          entry.inspection.reset();
          const bool current = is_current(patches, m.folder);
          if (!m.result) {
            push_error_toast(toasts, message_text_with("patches-could-not-look", {{"path", core::path_text(m.folder)},
                                                                                  {"error", m.result.error()}}));
            // After a failure, a restart runs only for the current client that asked for one;
            // otherwise the request lapses.
            if (current && entry.restart) return start_patch_inspection(patches, m.folder);
            entry.restart = false;
            return {};
          }
          if (!current) {
            entry.restart = false;
            return {};
          }
          const auto& inspection = *m.result;
          TLOG_INFO(LOG, "Looked at the patches of {}: {} loaded, {} not read", core::path_text(m.folder),
                    inspection->groups.size(), inspection->unreadable.size());
          entry.inspection = std::move(*m.result);
          if (entry.restart) return start_patch_inspection(patches, m.folder);
          return {};
        } else {
          // The remaining message is ArchivesListed; a failed listing is only logged.
          if (!m.result) {
            TLOG_WARN(LOG, "Can't list the Data folders of {}: {}", core::path_text(m.folder), m.result.error());
            return {};
          }
          auto it = patches.entries.find(m.folder);
          if (it == patches.entries.end()) return {};
          ClientPatches& entry = it->second;
          // The same archives as the kept inspection listed: nothing changed, no new scan.
          if (entry.inspection && entry.inspection->listed == *m.result) return {};
          // No rescan while one runs or for a client other than the current one.
          if (entry.running() || !is_current(patches, m.folder)) return {};
          TLOG_INFO(LOG, "The Data folders of {} changed", core::path_text(m.folder));
          return ensure_patch_inspection(patches, m.folder, entry.locale);
        }
      },
      message);
}

toolkit::Task<PatchesMessage> start_archive_listing(const fs::path& folder, core::Locale locale) {
  return run_blocking<PatchesMessage>(
      [folder, locale] { return core::patches::list_mpq_archives(folder, locale); },
      [folder](toolkit::Outcome<std::vector<ListedArchive>> listed) -> PatchesMessage {
        return patch_msg::ArchivesListed{std::move(listed), folder};
      });
}

toolkit::Task<PatchesMessage> forget_client_patches(PatchesState& patches, const fs::path& folder) {
  // The entry goes first, so a scan still running for this folder ends in the no-entry branch of
  // patches_update.
  patches.entries.erase(folder);
  return drop_cache_task(patches.cache_root, folder);
}

}  // namespace tarnwick
