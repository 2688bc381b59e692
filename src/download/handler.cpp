/*
 * Drives the download state machine. download_update passes each DownloadMessage to a Handler,
 * whose on() overloads advance the single ClientDownload record in DownloadState and leave an
 * outcome and often a Task in its DownloadResult. Each Task does its work on the blocking pool
 * through run_blocking and comes back as a message carrying the job id that start_download_job
 * gave out; when that id no longer matches the record (see current), the result is dropped or
 * tidied away. A new client passes through Finding, Connecting, GettingExe, ReadingExe, Ready,
 * Connecting, Downloading and Putting. A check passes through CheckingMods or Finding to
 * Comparing, then to Damaged or Intact, and a repair goes through Readying back into that download
 * path. While a task is in flight, Stop only marks the record as stopping, and the task's own
 * message then ends the job through stop_download or fail_download, which pass the engine's
 * torrent and any abandoned staging folder to start_tidy_up.
 */
#include "src/download/handler.h"

#include <algorithm>
#include <set>

#include "core/clients/facts.h"
#include "core/error.h"
#include "core/mods/files.h"
#include "core/torrent/check.h"
#include "core/torrent/layout.h"
#include "platform/log.h"
#include "src/app/jobs.h"
#include "src/download/files.h"
#include "src/download/kept.h"
#include "src/download/mods_check.h"
#include "src/download/setup.h"
#include "src/download/source_text.h"
#include "src/download/tidy.h"
#include "src/i18n.h"
#include "src/torrent/session_task.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "tarnwick::download";
using Task = toolkit::Task<DownloadMessage>;
using Counter = std::shared_ptr<std::atomic<std::uint64_t>>;

// A progress counter starting at zero and shared between a blocking task, which advances it, and
// the Tick handler, which loads it into record progress.
Counter new_counter() { return std::make_shared<std::atomic<std::uint64_t>>(0); }

std::string code_text(core::Locale locale) { return std::string(core::locale_code(locale)); }

std::string join_codes(const std::vector<core::Locale>& locales) {
  // Separates codes with ", " after the first, so two locales give "<code>, <code>"; an empty list
  // gives "none" instead of an empty string.
  std::string out;
  for (const auto l : locales) out += (out.empty() ? "" : ", ") + code_text(l);
  return out.empty() ? "none" : out;
}

std::uint64_t selected_length(const core::TorrentListing& listing, const std::vector<std::uint64_t>& files) {
  // Skips indices beyond the listing and padding files, so the sum is the byte count actually
  // placed; it is the Putting progress total and the size shown in logs.
  std::uint64_t sum = 0;
  for (const auto i : files) {
    if (i < listing.files.size() && !listing.files[i].padding) sum += listing.files[i].length;
  }
  return sum;
}

std::vector<std::size_t> as_sizes(const std::vector<std::uint64_t>& files) {
  // Converts listing file indices to the std::size_t form the engine and piece counting take;
  // as_indices below converts back.
  return {files.begin(), files.end()};
}

std::vector<std::uint64_t> as_indices(const std::vector<std::size_t>& files) { return {files.begin(), files.end()}; }

// A message belongs to the running job only when a record exists and carries the same id; results
// of a stopped or replaced job fail this test.
bool current(const DownloadState& state, std::uint64_t job) { return state.download && state.download->job == job; }

std::optional<ClientTorrent> torrent_of(const Config& config, const fs::path& folder) {
  // The torrent recorded for an installed client folder in the config, or none for a client not
  // downloaded through a torrent.
  const auto it = config.torrents.find(folder);
  if (it == config.torrents.end()) return std::nullopt;
  return it->second;
}

ClientDownload new_record(std::uint64_t job, DownloadPurpose purpose, DownloadPhase phase) {
  // Every other field of the record keeps its default, so callers set client, torrent and
  // saved_phase themselves where a job needs them.
  ClientDownload record;
  record.job = job;
  record.purpose = std::move(purpose);
  record.phase = std::move(phase);
  return record;
}

// --- the tasks ----------------------------------------------------------

Task found_task(std::uint64_t job, std::move_only_function<std::expected<FoundTorrent, std::string>()> body) {
  // Runs a set-up body on the blocking pool and turns its FoundTorrent or error text into
  // TorrentFound for `job`.
  return run_blocking<DownloadMessage>(std::move(body), [job](toolkit::Outcome<FoundTorrent> found) -> DownloadMessage {
    return download_msg::TorrentFound{job, std::move(found)};
  });
}

Task start_refetch(const DownloadState& state, std::uint64_t job, const ClientTorrent& torrent, const fs::path& client,
                   const WebClientSlot& web_client) {
  // Finds the client's recorded torrent again; the kept folder, peers, web client and engine are
  // captured by copy, so the task does not depend on state after it starts.
  return found_task(job, [torrent, client, kept = state.kept_folder, peers = state.peers, web_client,
                          engine = state.engine]() mutable {
    return refetch_client_torrent(torrent, client, kept, std::move(peers), std::move(web_client), std::move(engine));
  });
}

Task start_check_against(const DownloadState& state, std::uint64_t job, const fs::path& client, TorrentSource source,
                         const WebClientSlot& web_client) {
  // Like start_refetch, but finds a torrent from a source the user names rather than the client's
  // recorded one.
  return found_task(job, [client, kept = state.kept_folder, peers = state.peers, web_client, source = std::move(source),
                          engine = state.engine]() mutable {
    return set_up_check_against(client, kept, std::move(peers), std::move(web_client), std::move(source),
                                std::move(engine));
  });
}

Task start_session_task(const DownloadState& state, std::uint64_t job, const SharedBytes& bytes, const fs::path& staging,
                        const std::vector<std::uint64_t>& files, std::vector<bool> held = {}) {
  // A null byte handle becomes an empty torrent. `held` marks the pieces that
  // ready_staging_folder_for_repair found intact and is empty for a fresh download. The engine and
  // added torrent come back as EngineStarted.
  SessionTaskInput input{state.engine, bytes ? *bytes : std::vector<std::uint8_t>(), staging, as_sizes(files),
                         state.peers, std::move(held)};
  return run_blocking<DownloadMessage>(
      [input = std::move(input)]() mutable { return run_session_task(std::move(input)); },
      [job](toolkit::Outcome<std::pair<TorrentEngine, AddedTorrent>> started) -> DownloadMessage {
        return download_msg::EngineStarted{job, std::move(started)};
      });
}

Task start_download_driver(std::uint64_t job, std::optional<fs::path> kept, SharedBytes bytes,
                           std::vector<std::uint64_t> files, std::optional<TorrentEngine> engine,
                           std::optional<AddedTorrent> added) {
  return run_blocking<DownloadMessage>(
      [kept = std::move(kept), bytes = std::move(bytes), files = std::move(files), engine = std::move(engine),
       added = std::move(added)]() -> std::expected<void, std::string> {
        // The kept copy of the torrent file is written first, and its error ends the task before
        // any file is selected.
        if (kept) {
          if (auto written = write_kept_torrent(*kept, bytes); !written) return written;
        }
        // A missing engine or torrent ends the task with the "download-stopped" text.
        if (!engine || !added) return std::unexpected(message_text("download-stopped"));
        // The set drops duplicate indices and sorts them before the selection reaches the engine.
        const std::set<std::uint64_t> unique(files.begin(), files.end());
        return select_files_bounded(*engine, *added, std::vector<std::size_t>(unique.begin(), unique.end()));
      },
      [job](toolkit::Outcome<void> started) -> DownloadMessage {
        return download_msg::DownloadStarted{job, std::move(started)};
      });
}

Task start_exe_read(ClientDownload& record) {
  // Without a found torrent or a staging folder there is nothing to read, and the empty task
  // leaves the phase as it was.
  if (!record.found || !record.staging) return {};
  // Wow.exe was downloaded into the staging folder, so the client is identified there under the
  // torrent's client root, not in the target folder.
  const fs::path folder = client_place(*record.staging, *record.found->listing);
  // ReadingExe makes Stop only mark the record, so ExeRead later ends the job.
  record.phase = phase::ReadingExe{};
  return run_blocking<DownloadMessage>([folder] { return core::identify_client(folder); },
                                       [job = record.job](toolkit::Outcome<core::ClientIdentity> read) -> DownloadMessage {
                                         return download_msg::ExeRead{job, std::move(read)};
                                       });
}

Task start_check_task(const DownloadState& state, const ClientDownload& record, const Counter& counter,
                      const std::shared_ptr<std::atomic<bool>>& stop) {
  return run_blocking<DownloadMessage>(
      [base = record.found->folder, listing = record.found->listing, mods = listed_mods(state.mods), counter, stop] {
        const fs::path client = core::client_folder_for_torrent(base, listing->files);
        const auto mod_files = core::mods::collect_mod_files(mods, client);
        return core::check_client_files(base, *listing, mod_files, counter, stop);
      },
      [job = record.job](toolkit::Outcome<std::optional<FileCheck>> checked) -> DownloadMessage {
        return download_msg::FilesChecked{job, std::move(checked)};
      });
}

Task start_readying(ClientDownload& record, std::vector<std::uint64_t> files) {
  if (!record.found || !record.staging) return {};
  // The chosen files are stored before the task starts, because FilesReadied and the later put
  // both read them from the record.
  record.files = std::move(files);
  record.progress = {};
  record.phase = phase::Readying{};
  // The task returns one flag per piece of the torrent, and FilesReadied hands these to the
  // session task as its held pieces.
  return run_blocking<DownloadMessage>(
      [staging = *record.staging, folder = record.found->folder, listing = record.found->listing,
       files = record.files] { return ready_staging_folder_for_repair(staging, folder, *listing, files); },
      [job = record.job](toolkit::Outcome<std::vector<bool>> readied) -> DownloadMessage {
        return download_msg::FilesReadied{job, std::move(readied)};
      });
}

Task start_putting_files(DownloadState& state, bool game_runs) {
  auto& record = *state.download;
  if (!record.found || !record.staging) return {};
  // While the game runs, nothing is put into an existing client. The phase stays Downloading with
  // progress finished, so each later Tick calls this again until the game has stopped.
  if (game_runs && is_into_client(record.purpose)) return {};
  // The torrent goes to the put task, which lets the engine release it. The explicit reset is
  // needed because a moved-from optional stays engaged, and without it a later stop_download or
  // fail_download would also hand the torrent to start_tidy_up.
  std::optional<AddedTorrent> added = std::move(record.added);
  record.added.reset();
  TLOG_INFO(LOG, "Downloaded {}: putting its files in {}", client_download_name(record),
            core::path_text(record.found->folder));
  auto counter = new_counter();
  record.progress = {};
  // Tick loads the Putting counter into progress.done, and this total is the figure it counts
  // toward.
  record.progress.total = selected_length(*record.found->listing, record.files);
  record.phase = phase::Putting{counter};
  PutInput input{*record.staging,
                 record.found->folder,
                 record.files,
                 is_new_or_resume(record.purpose) ? record.torrent : std::nullopt,
                 record.found->listing,
                 counter};
  return run_blocking<DownloadMessage>(
      [input = std::move(input), engine = state.engine, added = std::move(added)]() mutable {
        return put_downloaded_files(std::move(input), std::move(engine), std::move(added));
      },
      [job = record.job](toolkit::Outcome<std::optional<core::ClientIdentity>> put) -> DownloadMessage {
        return download_msg::FilesPut{job, std::move(put)};
      });
}

std::optional<Task> start_mod_files_read(DownloadState& state, std::uint64_t job, const fs::path& folder,
                                         std::optional<ClientTorrent> torrent, PendingCheck pending) {
  // With no mods listed, the caller goes straight to the torrent or patch check instead.
  if (state.mods.mods.empty()) return std::nullopt;
  TLOG_INFO(LOG, "Reading the files of the mods in {}", core::path_text(folder));
  // The client's earlier check result is cleared so that no stale state shows while the mods are
  // read again.
  state.client_checks.erase(folder);
  phase::CheckingMods counters{new_counter(), new_counter()};
  ClientDownload record = new_record(job, purpose::Files{}, counters);
  record.torrent = std::move(torrent);
  record.client = folder;
  // The pending check holds the patch findings, the optional source and the web client that
  // ModsChecked needs to go on after the mods have been read.
  record.pending_check = std::move(pending);
  state.download = std::move(record);
  return run_blocking<DownloadMessage>(
      [folder, mods = listed_mods(state.mods), done = counters.done, total = counters.total] {
        return run_mods_check(folder, mods, done, total);
      },
      [job](toolkit::Outcome<ClientMods> checked) -> DownloadMessage {
        return download_msg::ModsChecked{job, std::move(checked)};
      });
}

std::string report_logged(const fs::path& client, const std::optional<std::vector<std::string>>& report) {
  const std::string folder = core::path_text(client);
  // A null report means the patches couldn't be read; an empty one means no problem was found.
  if (!report) {
    TLOG_INFO(LOG, "The patches of {} couldn't be looked at", folder);
  } else if (report->empty()) {
    TLOG_INFO(LOG, "Nothing is wrong with the patches of {}, and every mod is as released", folder);
  } else {
    TLOG_INFO(LOG, "The patches and mods of {} have {} things to look at:", folder, report->size());
    for (const auto& line : *report) TLOG_INFO(LOG, "  {}", line);
  }
  // The folder text is returned so the caller can reuse it in its own log lines.
  return folder;
}

std::optional<fs::path> kept_copy_to_delete(const fs::path& kept_folder, const Config& config,
                                            const std::string& info_hash) {
  // The kept torrent file is still needed while any installed client in the config uses the same
  // info hash, so then nothing is deleted.
  for (const auto& [folder, torrent] : config.torrents) {
    if (torrent.info_hash == info_hash) return std::nullopt;
  }
  return kept_copy_path(kept_folder, info_hash);
}

// --- the messages ---------------------------------------------------------

struct Handler {
  DownloadState& state;
  const Config& config;
  const WebClientSlot& web_client;
  bool game_runs;
  Toasts& toasts;
  // Each handler fills in an outcome and/or a task here, and download_update returns it.
  DownloadResult result;

  // Precondition: state.download is engaged; each caller checks this, or checks current, first.
  ClientDownload& record() { return *state.download; }

  // fail and stop only replace result.task; the handler returns right after calling them.
  void fail(std::string text) { result.task = fail_download(state, std::move(text)); }
  void stop() { result.task = stop_download(state); }

  // Keeps what a set-up task found; gives false when the record fails.
  void keep_found(FoundTorrent found) {
    auto& r = record();
    // The staging folder follows from the folder and info hash found, and stays empty when
    // staging_folder_of gives none.
    r.found = std::move(found);
    r.staging = staging_folder_of(r.found->folder, r.found->listing->info_hash);
    // Only jobs on an existing client have r.client, so a torrent found for such a client is
    // stored and reported so the config can record it.
    if (r.found->torrent && r.client) {
      r.torrent = r.found->torrent;
      result.outcome = download_outcome::ClientTorrentFound{*r.client, *r.found->torrent};
    }
  }

  void on(download_msg::TorrentFound m) {
    // The engine is adopted even for a stale job, so an engine the set-up started is not lost.
    if (m.result && m.result->engine) state.engine = m.result->engine;
    if (!current(state, m.job)) return;
    if (!m.result) return fail(std::move(m.result.error()));
    keep_found(std::move(*m.result));
    auto& r = record();
    const auto& listing = *r.found->listing;
    // A new client first downloads only Wow.exe, so its version and languages can be shown before
    // the full download. Without an exe in the listing, the file list stays empty.
    if (is_new(r.purpose)) {
      TLOG_INFO(LOG, "Downloading Wow.exe of {} into {}, to check its version", listing.name,
                core::path_text(*r.staging));
      r.files.clear();
      if (const auto exe = core::find_client_exe(listing.files)) r.files.push_back(exe->index);
      r.phase = phase::Connecting{};
      result.task = start_session_task(state, r.job, r.found->bytes, *r.staging, r.files);
    } else if (std::holds_alternative<purpose::Resume>(r.purpose)) {
      // A resumed download selects the files of the languages chosen when it started.
      std::set<core::Locale> languages;
      if (r.torrent) languages.insert(r.torrent->languages.begin(), r.torrent->languages.end());
      r.files = as_indices(core::list_files_for_locales(listing.files, languages));
      r.phase = phase::Connecting{};
      result.task = start_session_task(state, r.job, r.found->bytes, *r.staging, r.files);
    } else if (std::holds_alternative<purpose::Files>(r.purpose)) {
      phase::Comparing comparing{new_counter(), std::make_shared<std::atomic<bool>>(false)};
      r.progress = {};
      r.progress.total = core::listing_total_length(listing);
      r.phase = comparing;
      result.task = start_check_task(state, r, comparing.checked, comparing.stop);
    } else if (r.saved_phase) {
      r.phase = std::move(*r.saved_phase);
      r.saved_phase.reset();
    }
  }

  void on(download_msg::EngineStarted m) {
    // A job stopped or replaced meanwhile still added a torrent to the engine, and that torrent is
    // tidied without touching staging.
    if (!current(state, m.job)) {
      if (m.result) result.task = start_tidy_up(m.result->first, m.result->second, std::nullopt);
      return;
    }
    auto& r = record();
    if (!m.result) {
      // A failure after Stop was asked for is treated as the stop, not shown as an error.
      if (r.stopping) {
        TLOG_DEBUG(LOG, "Stopped before beginning: {}", m.result.error());
        return stop();
      }
      return fail(std::move(m.result.error()));
    }
    // The torrent is stored before the stopping check so that stop_download hands it to
    // start_tidy_up.
    state.engine = std::move(m.result->first);
    r.added = std::move(m.result->second);
    if (r.stopping) return stop();
    // A new download with no torrent recorded yet is only fetching Wow.exe; StartDownload records
    // the torrent before the full download.
    if (is_new(r.purpose) && !r.torrent) {
      r.phase = phase::GettingExe{};
    } else {
      r.phase = phase::Downloading{r.found ? core::count_file_pieces(*r.found->listing, as_sizes(r.files)) : 0};
    }
  }

  void on(download_msg::ExeRead m) {
    if (!current(state, m.job)) return;
    auto& r = record();
    if (r.stopping) return stop();
    if (!m.result) {
      return fail(message_text_with("download-unsupported-client", {{"error", m.result.error()}}));
    }
    std::vector<core::Locale> offered;
    if (r.found) offered = core::list_torrent_locales(r.found->listing->files);
    // Sorting gives a stable order for the log and for the language choices offered.
    std::sort(offered.begin(), offered.end());
    TLOG_INFO(LOG, "{} holds a client, version {}, in {}: asking whether to download it", client_download_name(r),
              core::version_text(m.result->version), offered.empty() ? std::string("no language") : join_codes(offered));
    std::set<core::Locale> chosen;
    // With fewer than two languages there is nothing to choose, so the only one, or none, is taken
    // as chosen.
    if (offered.size() < 2) chosen.insert(offered.begin(), offered.end());
    r.phase = phase::Ready{ExeFacts{m.result->version, m.result->locale}, std::move(offered), std::move(chosen)};
  }

  void on(download_msg::ToggleLanguage m) {
    if (!state.download) return;
    auto* ready = std::get_if<phase::Ready>(&record().phase);
    // Only languages the Ready page offers can be toggled, so chosen stays a subset of locales.
    if (!ready || std::find(ready->locales.begin(), ready->locales.end(), m.locale) == ready->locales.end()) return;
    if (m.on) {
      ready->chosen.insert(m.locale);
    } else {
      ready->chosen.erase(m.locale);
    }
  }

  void on(download_msg::StartDownload) {
    if (!state.download) return;
    auto& r = record();
    auto* ready = std::get_if<phase::Ready>(&r.phase);
    const auto* fresh = std::get_if<purpose::New>(&r.purpose);
    if (!ready || !fresh || !r.found) return;
    // With two or more languages at least one must be chosen. With fewer, chosen stays empty and
    // an empty set is passed to list_files_for_locales.
    if (ready->locales.size() >= 2 && ready->chosen.empty()) return;
    std::vector<core::Locale> chosen;
    if (ready->locales.size() >= 2) chosen.assign(ready->chosen.begin(), ready->chosen.end());
    const auto& listing = *r.found->listing;
    r.files = as_indices(core::list_files_for_locales(listing.files, {chosen.begin(), chosen.end()}));
    // The record holds a magnet link built from the source and listing, so a later resume can find
    // the torrent again.
    ClientTorrent torrent{listing.name, listing.info_hash, make_magnet_link(fresh->source, listing), r.found->folder,
                          chosen, r.found->made};
    TLOG_INFO(LOG, "Downloading {}, {}{}, for {}", listing.name, format_size(selected_length(listing, r.files)),
              chosen.empty() ? std::string() : " in " + join_codes(chosen), core::path_text(r.found->folder));
    r.torrent = torrent;
    // The outcome lets the config list the download, which is what resume and discard look it up
    // by.
    result.outcome = download_outcome::RecordDownload{std::move(torrent)};
    r.phase = phase::Connecting{};
    // The same engine and added torrent that fetched Wow.exe are reused. r.added is copied, not
    // moved, so a stop or failure can still tidy it.
    result.task = start_download_driver(r.job, kept_copy_path(state.kept_folder, listing.info_hash), r.found->bytes,
                                        r.files, state.engine, r.added);
  }

  void on(download_msg::DownloadStarted m) {
    if (!current(state, m.job)) return;
    auto& r = record();
    if (r.stopping) return stop();
    if (!m.result) return fail(std::move(m.result.error()));
    // The piece count is that of the chosen files and is shown with the download progress.
    if (r.found) r.phase = phase::Downloading{core::count_file_pieces(*r.found->listing, as_sizes(r.files))};
  }

  void on(download_msg::ModsChecked m) {
    if (!current(state, m.job)) return;
    auto& r = record();
    // A stopped check drops the record, but the mod result already read is still reported.
    if (r.stopping) {
      TLOG_INFO(LOG, "Stopped checking {}", client_download_name(r));
      const auto client = r.client;
      state.download.reset();
      if (m.result && client) result.outcome = download_outcome::ModsChecked{*client, std::move(*m.result)};
      return;
    }
    // The pending check is taken out and reset so it is used only once.
    auto pending = std::move(r.pending_check);
    r.pending_check.reset();
    if (!pending || !r.client) return;
    if (!m.result) return fail(message_text_with("download-mods-check-failed", {{"error", m.result.error()}}));
    const fs::path client = *r.client;
    const auto mods = listed_mods(state.mods);
    // The report joins the patch findings with one line for each mod problem in the statuses just
    // read.
    auto report = check_report(state.client_reports, mods, client, pending->patches.get(),
                               mod_problem_lines(client, mods, m.result->statuses));
    const std::string folder = report_logged(client, report);
    r.report = std::move(report);
    result.outcome = download_outcome::ModsChecked{client, std::move(*m.result)};
    // The check continues against the named source, then against the client's own torrent, and
    // otherwise ends with only the patches checked.
    if (pending->against) {
      TLOG_INFO(LOG, "Finding the torrent of {}, to check {} against",
                loggable_source(torrent_source_text(*pending->against)), folder);
      r.phase = phase::Finding{};
      result.task = start_check_against(state, r.job, client, std::move(*pending->against), pending->web_client);
    } else if (r.torrent) {
      TLOG_INFO(LOG, "Checking the files of {}", folder);
      r.phase = phase::Finding{};
      result.task = start_refetch(state, r.job, *r.torrent, client, pending->web_client);
    } else {
      TLOG_INFO(LOG, "Checked the patches of {}", folder);
      r.phase = phase::Checked{};
    }
  }

  void on(download_msg::FilesChecked m) {
    if (!current(state, m.job)) return;
    auto& r = record();
    // An engaged but empty result is how the file check reports that it stopped, so it ends the
    // record quietly just as Stop does.
    if (r.stopping || (m.result && !*m.result)) {
      TLOG_INFO(LOG, "Stopped checking {}", client_download_name(r));
      state.download.reset();
      return;
    }
    if (!m.result) return fail(message_text_with("download-check-failed", {{"error", m.result.error()}}));
    FileCheck check = std::move(**m.result);
    const std::string name = client_download_name(r);
    if (!check.missing.empty() || !check.different.empty()) {
      TLOG_INFO(LOG, "{} differs from its torrent: {} files missing, {} different", name, check.missing.size(),
                check.different.size());
      if (r.client) {
        // The client check counts missing and different files together as damaged and keeps the
        // spared count, which a repair reports again.
        state.client_checks[*r.client] =
            client_check::Damaged{check.missing.size() + check.different.size(), check.spared.size()};
      }
      r.phase = phase::Damaged{std::move(check)};
      return;
    }
    TLOG_INFO(LOG, "{} is as its torrent has it", name);
    const std::uint64_t spared = check.spared.size();
    r.phase = phase::Intact{std::move(check)};
    if (r.client) state.client_checks[*r.client] = client_check::Intact{spared};
    // An intact client needs no staging, so its folder is tidied; false is passed as the flag
    // beside it.
    if (r.staging) result.task = start_tidy_up(std::nullopt, std::nullopt, std::pair{*r.staging, false});
  }

  void on(download_msg::Repair) {
    // Repairs replace the client's files, so they are refused while the game runs.
    if (!state.download || game_runs) return;
    auto& r = record();
    const auto* damaged = std::get_if<phase::Damaged>(&r.phase);
    if (!damaged) return;
    // Missing and different files are merged and sorted into the one file list that is readied and
    // then downloaded.
    std::vector<std::uint64_t> files(damaged->check.missing.begin(), damaged->check.missing.end());
    files.insert(files.end(), damaged->check.different.begin(), damaged->check.different.end());
    std::sort(files.begin(), files.end());
    TLOG_INFO(LOG, "Repairing {}: {} files", client_download_name(r), files.size());
    result.task = start_readying(r, std::move(files));
  }

  void on(download_msg::FilesReadied m) {
    if (!current(state, m.job)) return;
    auto& r = record();
    if (r.stopping) return stop();
    if (!m.result) return fail(message_text_with("download-ready-failed", {{"error", m.result.error()}}));
    if (!r.found || !r.staging) return;
    r.phase = phase::Connecting{};
    // The held flags let the engine fetch only the pieces the staging folder lacks.
    result.task = start_session_task(state, r.job, r.found->bytes, *r.staging, r.files, std::move(*m.result));
  }

  void on(download_msg::FilesPut m) {
    if (!current(state, m.job)) return;
    if (!m.result) return fail(message_text_with("download-move-failed", {{"error", m.result.error()}}));
    // The record is moved out and the slot cleared first, so the job is over whichever outcome
    // follows.
    ClientDownload r = std::move(*state.download);
    state.download.reset();
    const std::string name = client_download_name(r);
    // Only a new or resumed client yields an identity, so this branch gives ClientDownloaded;
    // repairs and language downloads land in the client branch below.
    if (*m.result && r.torrent) {
      std::string notice = message_text_with("download-ready-to-play", {{"name", name}});
      TLOG_INFO(LOG, "{}", notice);
      // The client root comes from the listing and is empty when no torrent was found or the
      // listing names no root.
      const std::string root = r.found ? core::find_client_root(r.found->listing->files).value_or("") : "";
      fs::path torrent_root = core::find_torrent_root((*m.result)->folder, root);
      result.outcome = download_outcome::ClientDownloaded{std::move(**m.result), std::move(*r.torrent),
                                                          std::move(torrent_root), std::move(notice)};
    } else if (r.client) {
      const auto* languages = std::get_if<purpose::Languages>(&r.purpose);
      // A Languages purpose with a locale was set by DownloadLanguage; any other put on an
      // existing client is a repair.
      if (languages && languages->locale) {
        std::string notice = message_text_with("download-language-downloaded",
                                               {{"language", code_text(*languages->locale)}, {"name", name}});
        TLOG_INFO(LOG, "{}", notice);
        result.outcome = download_outcome::LanguageDownloaded{*r.client, std::move(notice)};
      } else {
        std::string notice =
            message_text_with("download-repaired-notice", {{"files", double(r.files.size())}, {"name", name}});
        TLOG_INFO(LOG, "{}", notice);
        std::uint64_t spared = 0;
        // The spared count of the earlier Damaged check is carried into Repaired, and it is zero
        // when there was no such check.
        if (const auto it = state.client_checks.find(*r.client); it != state.client_checks.end()) {
          if (const auto* damaged = std::get_if<client_check::Damaged>(&it->second)) spared = damaged->spared;
        }
        state.client_checks[*r.client] = client_check::Repaired{spared};
        result.outcome = download_outcome::Repaired{*r.client, std::move(notice)};
      }
    }
  }

  void on(download_msg::Tidied m) {
    // A successful tidy shows nothing; only its error reaches the user, as a toast.
    if (m.error) push_error_toast(toasts, message_text_with("download-tidy-failed", {{"error", *m.error}}));
  }

  void on(download_msg::Tick) {
    if (!state.download) return;
    auto& r = record();
    // These two phases read the engine's shared progress. An error fails the job, and a finished
    // download leads to the exe read or the put.
    if (std::holds_alternative<phase::GettingExe>(r.phase) || std::holds_alternative<phase::Downloading>(r.phase)) {
      const auto* shared = record_progress(r);
      if (!shared) return;
      r.progress = snapshot_download_progress(*shared);
      if (r.progress.error) return fail(*r.progress.error);
      if (!r.progress.finished) return;
      if (std::holds_alternative<phase::GettingExe>(r.phase)) {
        result.task = start_exe_read(r);
      } else {
        result.task = start_putting_files(state, game_runs);
      }
    } else if (const auto* comparing = std::get_if<phase::Comparing>(&r.phase)) {
      r.progress.done = comparing->checked->load();
    } else if (const auto* putting = std::get_if<phase::Putting>(&r.phase)) {
      r.progress.done = putting->put->load();
    } else if (const auto* mods = std::get_if<phase::CheckingMods>(&r.phase)) {
      r.progress.done = mods->done->load();
      r.progress.total = mods->total->load();
    }
  }

  void on(download_msg::ResumeDownload m) {
    state.discard_question.reset();
    // start_download_job refuses while another job is running, and then the task stays empty.
    result.task = start_download_job(state, download_job::Resume{std::move(m.info_hash)}, config, web_client);
  }

  // Only stores the question; DeleteDownload or KeepDownload answers it.
  void on(download_msg::DiscardDownload m) { state.discard_question = std::move(m.info_hash); }
  void on(download_msg::KeepDownload) { state.discard_question.reset(); }

  void on(download_msg::DeleteDownload m) {
    state.discard_question.reset();
    // The torrent of the running download is never discarded from under it.
    if (state.download && state.download->torrent && state.download->torrent->info_hash == m.info_hash) return;
    const auto entry = std::find_if(config.downloads.begin(), config.downloads.end(),
                                    [&](const ClientTorrent& t) { return t.info_hash == m.info_hash; });
    if (entry == config.downloads.end()) return;
    TLOG_INFO(LOG, "Discarding the download of {}", entry->name);
    std::optional<std::pair<fs::path, bool>> staging;
    // The staging folder is removed with the entry's made flag, and the kept torrent only when no
    // installed client still uses the info hash.
    if (auto folder = staging_folder_of(entry->folder, m.info_hash)) staging = std::pair{*folder, entry->made};
    auto kept = kept_copy_to_delete(state.kept_folder, config, m.info_hash);
    // The outcome goes out at once so the entry disappears, while the files are deleted on the
    // blocking pool and any error returns as Tidied.
    result.outcome = download_outcome::Discarded{m.info_hash};
    result.task = run_blocking<DownloadMessage>(
        [staging = std::move(staging), kept = std::move(kept)]() -> std::expected<void, std::string> {
          if (auto error = discard_download_files(staging, kept)) return std::unexpected(std::move(*error));
          return {};
        },
        [](toolkit::Outcome<void> done) -> DownloadMessage {
          return download_msg::Tidied{done ? std::nullopt : std::optional(std::move(done.error()))};
        });
  }

  void on(download_msg::DownloadLanguage m) {
    if (!state.download || game_runs) return;
    auto& r = record();
    const auto* page = std::get_if<phase::Languages>(&r.phase);
    // Only from the language page, and not during a deletion. Languages in page->locales are
    // present already, so they aren't downloaded again.
    if (!page || !r.found || page->deleting) return;
    if (std::find(page->locales.begin(), page->locales.end(), m.locale) != page->locales.end()) return;
    auto files = as_indices(core::list_locale_files(r.found->listing->files, m.locale));
    if (files.empty()) return;
    TLOG_INFO(LOG, "Downloading {} of {}: {}", code_text(m.locale), client_download_name(r),
              format_size(selected_length(*r.found->listing, files)));
    // The purpose changes so that FilesPut reports LanguageDownloaded; the files then go through
    // the same readying path as a repair.
    r.purpose = purpose::Languages{m.locale};
    result.task = start_readying(r, std::move(files));
  }

  void on(download_msg::AskDeleteLanguage m) {
    if (!state.download) return;
    auto* page = std::get_if<phase::Languages>(&record().phase);
    // The locale to confirm is stored; while a deletion runs the question can't change.
    if (page && !page->deleting) page->asked = m.locale;
  }

  void on(download_msg::KeepLanguage) {
    if (!state.download) return;
    auto* page = std::get_if<phase::Languages>(&record().phase);
    if (page && !page->deleting) page->asked.reset();
  }

  void on(download_msg::DeleteLanguage) {
    if (!state.download || game_runs) return;
    auto& r = record();
    auto* page = std::get_if<phase::Languages>(&r.phase);
    // Deleting needs a confirmed locale and a client folder. The deleting flag blocks other
    // language actions and makes Stop wait for LanguageDeleted.
    if (!page || !r.client || !page->asked || page->deleting) return;
    page->deleting = true;
    const core::Locale locale = *page->asked;
    TLOG_INFO(LOG, "Deleting {} of {}", code_text(locale), core::path_text(*r.client));
    result.task = run_blocking<DownloadMessage>(
        [folder = *r.client, locale] { return delete_language_job(folder, locale); },
        [job = r.job, locale](toolkit::Outcome<void> deleted) -> DownloadMessage {
          return download_msg::LanguageDeleted{job, locale, std::move(deleted)};
        });
  }

  void on(download_msg::LanguageDeleted m) {
    if (!current(state, m.job) || !record().client) return;
    auto& r = record();
    const fs::path client = *r.client;
    // The page leaves its deleting state whatever the result, and the locale leaves the list only
    // when the folder was deleted.
    if (auto* page = std::get_if<phase::Languages>(&r.phase)) {
      page->deleting = false;
      page->asked.reset();
      if (m.result) std::erase(page->locales, m.locale);
    }
    // A Stop that came during the deletion ends the job now, after the page was updated; the
    // outcome or toast below still goes out.
    if (r.stopping) state.download.reset();
    if (m.result) {
      TLOG_INFO(LOG, "Deleted {} of {}", code_text(m.locale), core::path_text(client));
      result.outcome = download_outcome::LanguageDeleted{client};
    } else {
      push_error_toast(toasts, message_text_with("download-delete-language-failed",
                                                 {{"language", code_text(m.locale)}, {"error", m.result.error()}}));
    }
  }

  void on(download_msg::Stop) {
    if (!state.download) return;
    auto& r = record();
    // A running comparison is asked to stop through its flag, and FilesChecked then ends the job.
    if (auto* comparing = std::get_if<phase::Comparing>(&r.phase)) {
      comparing->stop->store(true);
      r.stopping = true;
    } else if (auto* languages = std::get_if<phase::Languages>(&r.phase)) {
      // A language deletion can't be interrupted, so the job ends when LanguageDeleted arrives.
      if (languages->deleting) {
        r.stopping = true;
      } else {
        stop();
      }
    } else if (std::holds_alternative<phase::Connecting>(r.phase) || std::holds_alternative<phase::ReadingExe>(r.phase) ||
               std::holds_alternative<phase::CheckingMods>(r.phase) ||
               std::holds_alternative<phase::Readying>(r.phase) || std::holds_alternative<phase::Putting>(r.phase)) {
      // These phases have a task in flight whose message ends the job on seeing stopping, so its
      // engine torrent or files are tidied once they exist.
      r.stopping = true;
    } else {
      // No task is in flight, so the job ends at once.
      stop();
    }
  }

  void on(download_msg::Hide) {
    if (state.download) record().hidden = true;
  }
  void on(download_msg::Show) {
    if (state.download) record().hidden = false;
  }
};

}  // namespace

std::optional<std::pair<fs::path, bool>> abandoned_staging(const ClientDownload& record) {
  // Only a new download whose torrent was never recorded, because the user stopped before
  // choosing, leaves a staging folder to delete. Resumable and repair staging is kept.
  if (!record.staging || !is_new(record.purpose) || record.torrent) return std::nullopt;
  return std::pair{*record.staging, record.found ? record.found->made : false};
}

Task start_tidy_up(std::optional<TorrentEngine> engine, std::optional<AddedTorrent> added,
                   std::optional<std::pair<fs::path, bool>> staging) {
  // With neither a torrent nor a staging folder there is nothing to tidy and no task.
  if (!added && !staging) return {};
  return run_blocking<DownloadMessage>(
      [engine = std::move(engine), added = std::move(added),
       staging = std::move(staging)]() mutable -> std::expected<void, std::string> {
        if (auto error = tidy_download(std::move(engine), std::move(added), std::move(staging))) {
          return std::unexpected(std::move(*error));
        }
        return {};
      },
      [](toolkit::Outcome<void> done) -> DownloadMessage {
        if (done) return download_msg::Tidied{};
        return download_msg::Tidied{std::move(done.error())};
      });
}

Task stop_download(DownloadState& state) {
  // The record is moved out and cleared before tidying, so a later message of this job fails
  // current.
  if (!state.download) return {};
  ClientDownload record = std::move(*state.download);
  state.download.reset();
  // Phases listed as quiet stop without a log line.
  if (!phase_in(record.phase, QUIET_STOP_PHASES)) TLOG_INFO(LOG, "Stopped {}", client_download_name(record));
  return start_tidy_up(state.engine, std::move(record.added), abandoned_staging(record));
}

Task fail_download(DownloadState& state, std::string text) {
  if (!state.download) return {};
  auto& record = *state.download;
  TLOG_WARN(LOG, "{}: {}", client_download_name(record), text);
  // A failure while stopping is simply the stop.
  if (record.stopping) return stop_download(state);
  // The record stays, in the Failed phase, so its text can be shown. The torrent and staging are
  // taken out so that a later stop_download doesn't tidy them a second time.
  std::optional<AddedTorrent> added = std::move(record.added);
  record.added.reset();
  auto tidy = start_tidy_up(state.engine, std::move(added), abandoned_staging(record));
  record.staging.reset();
  record.phase = phase::Failed{std::move(text)};
  // A failed check leaves no check result or report for the client that could look current.
  if (std::holds_alternative<purpose::Files>(record.purpose) && record.client) {
    state.client_checks.erase(*record.client);
    state.client_reports.erase(*record.client);
  }
  return tidy;
}

bool may_start_download_job(const DownloadState& state) {
  // A new job may replace the record only in the phases NEW_JOB_PHASES lists.
  return !state.download || phase_in(state.download->phase, NEW_JOB_PHASES);
}

Task start_download_job(DownloadState& state, DownloadJob job, const Config& config, const WebClientSlot& web_client) {
  if (!may_start_download_job(state)) return {};
  // The id is raised before any task starts, so every message of an earlier job fails current from
  // now on.
  const std::uint64_t id = ++state.job_serial;
  return std::visit(
      [&](auto&& j) -> Task {
        using T = std::decay_t<decltype(j)>;
        if constexpr (std::is_same_v<T, download_job::New>) {
          TLOG_INFO(LOG, "Finding the torrent of {}", loggable_source(torrent_source_text(j.source)));
          state.download = new_record(id, purpose::New{j.source}, phase::Finding{});
          return found_task(id, [folder = j.folder, source = j.source, peers = state.peers, web_client,
                                 engine = state.engine]() mutable {
            return set_up_new_client(folder, std::move(source), std::move(peers), std::move(web_client),
                                     std::move(engine));
          });
        } else if constexpr (std::is_same_v<T, download_job::Resume>) {
          const auto entry = std::find_if(config.downloads.begin(), config.downloads.end(),
                                          [&](const ClientTorrent& t) { return t.info_hash == j.info_hash; });
          // An info hash with no download in the config starts nothing and leaves no record.
          if (entry == config.downloads.end()) return {};
          TLOG_INFO(LOG, "Resuming the download of {}", entry->name);
          ClientDownload record = new_record(id, purpose::Resume{}, phase::Finding{});
          record.torrent = *entry;
          state.download = std::move(record);
          return found_task(id, [torrent = *entry, kept = state.kept_folder, peers = state.peers,
                                 engine = state.engine]() mutable {
            return set_up_resume(torrent, kept, std::move(peers), std::move(engine));
          });
        } else if constexpr (std::is_same_v<T, download_job::Languages>) {
          phase::Languages page{j.languages, false, j.played, std::nullopt};
          const auto torrent = torrent_of(config, j.folder);
          // A client with no recorded torrent shows its language page at once, without fetching
          // anything.
          if (!torrent) {
            ClientDownload record = new_record(id, purpose::Languages{}, std::move(page));
            record.client = j.folder;
            state.download = std::move(record);
            return {};
          }
          TLOG_INFO(LOG, "Finding the languages of {}", torrent->name);
          ClientDownload record = new_record(id, purpose::Languages{}, phase::Finding{});
          // The page waits in saved_phase while the torrent is found, and TorrentFound restores
          // it.
          record.saved_phase = std::move(page);
          record.torrent = torrent;
          record.client = j.folder;
          state.download = std::move(record);
          return start_refetch(state, id, *torrent, j.folder, web_client);
        } else {
          // A check, against the client's own torrent or one the user names.
          constexpr bool against = std::is_same_v<T, download_job::CheckAgainst>;
          std::optional<ClientTorrent> torrent;
          std::optional<TorrentSource> source;
          if constexpr (against) {
            source = j.source;
          } else {
            torrent = torrent_of(config, j.folder);
          }
          PendingCheck pending{j.patches.findings, source, web_client};
          // When mods are listed, their files are read first and ModsChecked continues with the
          // pending check.
          if (auto task = start_mod_files_read(state, id, j.folder, torrent, pending)) return std::move(*task);
          const auto mods = listed_mods(state.mods);
          // Without mods, the report is built from the patch findings with no mod lines.
          auto report = check_report(state.client_reports, mods, j.folder, j.patches.findings.get(), {});
          ClientDownload record = new_record(id, purpose::Files{}, phase::Finding{});
          record.client = j.folder;
          record.report = std::move(report);
          const std::string folder = core::path_text(j.folder);
          if (source) {
            TLOG_INFO(LOG, "Finding the torrent of {}, to check {} against", loggable_source(torrent_source_text(*source)),
                      folder);
            state.download = std::move(record);
            return start_check_against(state, id, j.folder, *source, web_client);
          }
          if (torrent) {
            TLOG_INFO(LOG, "Checking the files of {}", folder);
            record.torrent = torrent;
            state.download = std::move(record);
            return start_refetch(state, id, *torrent, j.folder, web_client);
          }
          TLOG_INFO(LOG, "Checking the patches of {}", folder);
          // With no torrent to compare against, only the patches are checked, so the old file
          // check result is cleared.
          state.client_checks.erase(j.folder);
          record.phase = phase::Checked{};
          state.download = std::move(record);
          return {};
        }
      },
      std::move(job));
}

DownloadResult download_update(DownloadState& state, DownloadMessage message, const Config& config,
                               const WebClientSlot& client, bool game_runs, Toasts& toasts) {
  // A fresh Handler for each message collects the outcome and task, and visiting picks the on()
  // overload for the message's type.
  Handler handler{state, config, client, game_runs, toasts, {}};
  std::visit([&](auto&& m) { handler.on(std::move(m)); }, std::move(message));
  return std::move(handler.result);
}

}  // namespace tarnwick
