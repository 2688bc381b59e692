/*
 * Runs the export and import of a client's addons and saved settings as a state machine over
 * TransferState, with transfer_update dispatching each message. Export or Import moves Idle to
 * Busy and opens a file dialog. Its answer, accepted only while Busy, starts the export job or the
 * preview job. Exported returns to Idle with an outcome, while Previewed moves to Preview and
 * waits for ConfirmImport or CancelImport. Confirming moves to Restoring and runs the restore job,
 * whose Restored message returns to Idle and hands the loop the entries to install. Dialogs and
 * jobs run through run_blocking, and failures become error toasts.
 */
#include "src/transfer/handler.h"

#include "core/transfer/restore.h"
#include "platform/log.h"
#include "src/app/jobs.h"
#include "src/i18n.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick::transfer";
// The file name the save dialog proposes.
constexpr const char* PROPOSED_NAME = "tarnwick-addons.zip";

// Both dialogs share this filter, which offers only .zip files under a translated label.
platform::FileFilter zip_filter() { return {message_text("transfer-zip-archive"), {"zip"}}; }

// The picker's answer as the path chosen, none, or the failure's text.
template <class Msg>
Msg picked_message(toolkit::Outcome<platform::Picked> outcome) {
  // The outer Outcome failed, so the dialog could not be shown and its error text passes through
  // as failed.
  if (!outcome) return Msg{std::nullopt, std::move(outcome.error())};
  // The picker answered without a path, and picker_error_text turns its error into the failed
  // field.
  if (!*outcome) return Msg{std::nullopt, picker_error_text(outcome->error())};
  // Unwraps twice, first the Outcome and then the Picked value, to reach the chosen path.
  return Msg{std::move(**outcome), std::nullopt};
}

// A dialog's answer: the chosen path when the client and its scan are still
// at hand; otherwise back to Idle, with a toast only when the dialog failed.
std::optional<fs::path> take_answer(TransferState& state, std::optional<fs::path> path,
                                    std::optional<std::string> failed, const TransferContext& context,
                                    Toasts& toasts) {
  // The toast is raised before the path check, so a dialog failure is reported even though the
  // state also drops back to Idle.
  if (failed) push_error_toast(toasts, std::move(*failed));
  // The context is read when the answer arrives, so a client or scan that is gone by then discards
  // the answer. Going back to Idle releases the Busy state that transfer_update set.
  if (!path || !context.client || !context.scan) {
    state = transfer_state::Idle{};
    return std::nullopt;
  }
  return path;
}

TransferResult on_export_to(TransferState& state, transfer_msg::ExportTo message, const TransferContext& context,
                            Toasts& toasts) {
  auto path = take_answer(state, std::move(message.path), std::move(message.failed), context, toasts);
  if (!path) return {};
  TLOG_INFO(LOG, "Exporting to {}", core::path_text(*path));
  // The capture list copies the client path, the dereferenced scan and the target into the job, so
  // the background work never refers back to the context after this returns.
  auto job = [client = *context.client, scan = *context.scan, target = *path] {
    return core::write_export(client, scan, target);
  };
  // The state stays Busy while the job runs. The mapper carries the target into Exported so that a
  // failure toast can name the file.
  return {run_blocking<TransferMessage>(std::move(job),
                                        [target = *path](toolkit::Outcome<core::ExportCounts> result) {
                                          return TransferMessage(transfer_msg::Exported{target, std::move(result)});
                                        }),
          std::nullopt};
}

TransferResult on_exported(TransferState& state, transfer_msg::Exported message, Toasts& toasts) {
  // Idle is set before the result is checked, so success and failure both end the export.
  state = transfer_state::Idle{};
  if (!message.result) {
    push_error_toast(toasts, message_text_with("transfer-export-failed", {{"path", core::path_text(message.path)},
                                                                          {"error", message.result.error()}}));
    return {};
  }
  TLOG_INFO(LOG, "Exported {} addons and {} saved settings files", message.result->addons, message.result->files);
  // No follow-up task. The outcome gives the loop the file and both counts.
  return {{}, transfer_outcome::Exported{std::move(message.path), message.result->addons, message.result->files}};
}

TransferResult on_import_from(TransferState& state, transfer_msg::ImportFrom message, const TransferContext& context,
                              Toasts& toasts) {
  auto path = take_answer(state, std::move(message.path), std::move(message.failed), context, toasts);
  if (!path) return {};
  TLOG_INFO(LOG, "Reading the export at {}", core::path_text(*path));
  // The catalog entries are copied into the job so that the preview can sort the listed addons
  // against the catalog off the calling thread.
  auto job = [path = *path, client = *context.client, scan = *context.scan, entries = context.catalog.entries] {
    return core::read_export(path, client, scan, entries);
  };
  return {run_blocking<TransferMessage>(std::move(job),
                                        [](toolkit::Outcome<ImportPreview> result) {
                                          return TransferMessage(transfer_msg::Previewed{std::move(result)});
                                        }),
          std::nullopt};
}

TransferResult on_previewed(TransferState& state, transfer_msg::Previewed message, Toasts& toasts) {
  if (!message.result) {
    // A failed preview ends the import at once, with no dialog shown.
    state = transfer_state::Idle{};
    push_error_toast(toasts, message_text_with("transfer-import-failed", {{"error", message.result.error()}}));
    return {};
  }
  const ImportPreview& p = *message.result;
  TLOG_INFO(LOG,
            "The export lists {} addons: {} to install, {} present, {} not in the catalog, {} installed by hand; {} "
            "saved settings files, {} replacing",
            p.manifest.addons.size(), p.to_install.size(), p.already_here.size(), p.unavailable.size(),
            p.manual.size(), p.saved_files.size(), p.replacing.size());
  // Preview now holds the whole preview, and view_transfer_dialog renders it until the user
  // confirms or cancels.
  state = transfer_state::Preview{std::move(*message.result)};
  return {};
}

TransferResult on_confirm(TransferState& state, const TransferContext& context) {
  auto* shown = std::get_if<transfer_state::Preview>(&state);
  // Acts only while the preview dialog is shown and a client is known. Otherwise the message is
  // ignored and the state is unchanged.
  if (!shown || !context.client) return {};
  // Matches the dialog's disabled Import button: while the game runs, a preview with saved files
  // stays open and nothing is restored.
  if (context.game_running && !shown->preview.saved_files.empty()) return {};
  // The preview is moved out before the state is overwritten at the next assignment, so the
  // moved-from Preview is never read again.
  ImportPreview preview = std::move(shown->preview);
  TLOG_INFO(LOG, "Restoring {} saved settings files from {}", preview.saved_files.size(),
            core::path_text(preview.path));
  // Restoring keeps only the entries to install. They are released to the loop once the restore
  // succeeds.
  state = transfer_state::Restoring{std::move(preview.to_install)};
  auto job = [path = std::move(preview.path), files = std::move(preview.saved_files), client = *context.client] {
    return core::restore_saved_files(path, files, client);
  };
  return {run_blocking<TransferMessage>(std::move(job),
                                        [](toolkit::Outcome<std::uint64_t> result) {
                                          return TransferMessage(transfer_msg::Restored{std::move(result)});
                                        }),
          std::nullopt};
}

TransferResult on_restored(TransferState& state, transfer_msg::Restored message, Toasts& toasts) {
  // The state becomes Idle whatever follows, and the previous state is kept so that its entries
  // can be taken.
  TransferState taken = std::exchange(state, transfer_state::Idle{});
  auto* restoring = std::get_if<transfer_state::Restoring>(&taken);
  // A Restored message that arrives outside Restoring is dropped, but the state is still left at
  // Idle.
  if (!restoring) return {};
  // On failure only a toast is shown, with no outcome, so nothing gets installed.
  if (!message.result) {
    push_error_toast(toasts, message_text_with("transfer-restore-failed", {{"error", message.result.error()}}));
    return {};
  }
  TLOG_INFO(LOG, "Restored {} saved settings files; {} addons to install", *message.result,
            restoring->to_install.size());
  return {{}, transfer_outcome::Restored{std::move(restoring->to_install), *message.result}};
}

}  // namespace

toolkit::Task<TransferMessage> pick_export_target(std::shared_ptr<platform::FilePicker> picker) {
  // The title and filter are built on the calling thread and captured by value. Only the blocking
  // save_file call runs inside run_blocking.
  auto ask = [picker = std::move(picker), title = message_text("transfer-export-title"), filter = zip_filter()] {
    return picker->save_file(title, PROPOSED_NAME, filter);
  };
  // Every picker result, failure included, comes back as an ExportTo message.
  return run_blocking<TransferMessage>(std::move(ask), [](toolkit::Outcome<platform::Picked> outcome) {
    return TransferMessage(picked_message<transfer_msg::ExportTo>(std::move(outcome)));
  });
}

toolkit::Task<TransferMessage> pick_import_file(std::shared_ptr<platform::FilePicker> picker) {
  auto ask = [picker = std::move(picker), title = message_text("transfer-import-title"), filter = zip_filter()] {
    return picker->open_file(title, filter);
  };
  // The same wrapping as the export, producing ImportFrom.
  return run_blocking<TransferMessage>(std::move(ask), [](toolkit::Outcome<platform::Picked> outcome) {
    return TransferMessage(picked_message<transfer_msg::ImportFrom>(std::move(outcome)));
  });
}

TransferResult transfer_update(TransferState& state, TransferMessage message, const TransferContext& context,
                               Toasts& toasts) {
  return std::visit(
      [&](auto&& m) -> TransferResult {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, transfer_msg::Export> || std::is_same_v<T, transfer_msg::Import>) {
          // A click while a dialog or job is active, or with no picker, does nothing, so at most
          // one transfer runs at a time.
          if (!is_transfer_idle(state) || !context.picker) return {};
          // The state becomes Busy before the dialog task is returned, so a second click that
          // arrives before the dialog appears is already refused.
          state = transfer_state::Busy{};
          if constexpr (std::is_same_v<T, transfer_msg::Export>) return {pick_export_target(context.picker), {}};
          else return {pick_import_file(context.picker), {}};
        } else if constexpr (std::is_same_v<T, transfer_msg::ExportTo> || std::is_same_v<T, transfer_msg::ImportFrom>) {
          // Only the dialog that Export or Import opened answers these.
          if (!std::holds_alternative<transfer_state::Busy>(state)) return {};
          if constexpr (std::is_same_v<T, transfer_msg::ExportTo>) return on_export_to(state, std::move(m), context, toasts);
          else return on_import_from(state, std::move(m), context, toasts);
        } else if constexpr (std::is_same_v<T, transfer_msg::Exported>) {
          return on_exported(state, std::move(m), toasts);
        } else if constexpr (std::is_same_v<T, transfer_msg::Previewed>) {
          return on_previewed(state, std::move(m), toasts);
        } else if constexpr (std::is_same_v<T, transfer_msg::ConfirmImport>) {
          return on_confirm(state, context);
        } else if constexpr (std::is_same_v<T, transfer_msg::CancelImport>) {
          // Cancel applies only to a shown preview, so it cannot interrupt a running restore.
          if (is_import_dialog_shown(state)) state = transfer_state::Idle{};
          return {};
        } else {
          // The only alternative left is Restored.
          return on_restored(state, std::move(m), toasts);
        }
      },
      std::move(message));
}

}  // namespace tarnwick
