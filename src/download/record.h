#pragma once
// The one client download or check: its record, phases and purposes, and the
// download fields of the application state.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/client_version.h"
#include "core/locale.h"
#include "src/app/torrent_types.h"
#include "src/config.h"
#include "src/download/progress.h"
#include "src/mods/state.h"
#include "src/net/http.h"

namespace tarnwick {

// What reading the offered client's Wow.exe gave.
struct ExeFacts {
  core::Version version;
  std::optional<core::Locale> locale;
  bool operator==(const ExeFacts&) const = default;
};

// The torrent as the set-up task found it.
struct FoundTorrent {
  std::filesystem::path folder;  // where the torrent downloads into
  std::optional<ClientTorrent> torrent;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // the metainfo as received
  std::shared_ptr<const TorrentListing> listing;
  std::optional<TorrentEngine> engine;
  bool made = false;  // the folder did not exist: the download creates it
};

namespace purpose {
struct New {
  TorrentSource source;
};
struct Resume {};
struct Files {};
struct Languages {
  std::optional<core::Locale> locale;  // none: the languages page
};
}  // namespace purpose
using DownloadPurpose = std::variant<purpose::New, purpose::Resume, purpose::Files, purpose::Languages>;

bool is_new(const DownloadPurpose& p);
// A new client's download or its resumption: the files go into a folder of their own.
bool is_new_or_resume(const DownloadPurpose& p);
// A check, repair or languages job: the files go into an existing client.
bool is_into_client(const DownloadPurpose& p);

namespace phase {
struct Finding {};
struct Connecting {};
struct GettingExe {};
struct ReadingExe {};
struct Ready {
  ExeFacts offer;
  std::vector<core::Locale> locales;  // the torrent's locales, sorted
  std::set<core::Locale> chosen;
};
struct Comparing {
  std::shared_ptr<std::atomic<std::uint64_t>> checked = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};
struct CheckingMods {
  std::shared_ptr<std::atomic<std::uint64_t>> done = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<std::atomic<std::uint64_t>> total = std::make_shared<std::atomic<std::uint64_t>>(0);
};
struct Checked {};
struct Intact {
  FileCheck check;
};
struct Damaged {
  FileCheck check;
};
struct Languages {
  std::vector<core::Locale> locales;
  bool deleting = false;
  std::optional<core::Locale> played;
  std::optional<core::Locale> asked;
};
struct Readying {};
struct Downloading {
  std::uint64_t pieces = 0;
};
struct Putting {
  std::shared_ptr<std::atomic<std::uint64_t>> put = std::make_shared<std::atomic<std::uint64_t>>(0);
};
struct Failed {
  std::string text;
};
}  // namespace phase

// The 15 phases in their order; the index of each is its number.
using DownloadPhase =
    std::variant<phase::Finding, phase::Connecting, phase::GettingExe, phase::ReadingExe, phase::Ready,
                 phase::Comparing, phase::CheckingMods, phase::Checked, phase::Intact, phase::Damaged,
                 phase::Languages, phase::Readying, phase::Downloading, phase::Putting, phase::Failed>;

inline constexpr std::uint32_t ACTIVE_PHASES = 0x3064;      // GettingExe, Comparing, CheckingMods, Downloading, Putting
inline constexpr std::uint32_t NEW_JOB_PHASES = 0x4180;     // Checked, Intact, Failed
inline constexpr std::uint32_t QUIET_STOP_PHASES = 0x4580;  // Checked, Intact, Languages, Failed

inline std::size_t phase_index(const DownloadPhase& p) { return p.index(); }
inline bool phase_in(const DownloadPhase& p, std::uint32_t mask) {
  return p.index() < 32 && ((mask >> p.index()) & 1u) != 0;
}

namespace report {
struct PatchFindings;
}

// What a check still needs once the mods' files are read.
struct PendingCheck {
  std::shared_ptr<const report::PatchFindings> patches;  // handed to the check report
  std::optional<TorrentSource> against;  // a check against a torrent the user named
  WebClientSlot web_client = std::unexpected(std::string());
};

struct ClientDownload {
  std::vector<std::uint64_t> files;  // torrent file indices the engine downloads now
  std::optional<ClientTorrent> torrent;
  std::optional<std::filesystem::path> client;  // the existing client; none for a new one
  std::optional<FoundTorrent> found;
  std::optional<std::filesystem::path> staging;  // <found.folder>/.download
  ProgressCopy progress;
  std::optional<std::vector<std::string>> report;
  std::optional<PendingCheck> pending_check;
  DownloadPurpose purpose;
  DownloadPhase phase;
  std::optional<DownloadPhase> saved_phase;
  std::uint64_t job = 0;
  std::optional<AddedTorrent> added;
  bool hidden = false;    // the dialog is put aside for the one-line summary
  bool stopping = false;  // stop when the step under way reports back
};

namespace client_check {
struct Intact {
  std::uint64_t spared = 0;
};
struct Damaged {
  std::uint64_t repair = 0;
  std::uint64_t spared = 0;
};
struct Repaired {
  std::uint64_t spared = 0;
};
}  // namespace client_check
// The last check result of a client.
using ClientCheck = std::variant<client_check::Intact, client_check::Damaged, client_check::Repaired>;

// The download fields of the application state.
struct DownloadState {
  std::filesystem::path kept_folder;  // kept torrent copies
  std::vector<PeerAddress> peers;     // handed unchanged to every task that fetches or adds a torrent
  std::optional<ClientDownload> download;
  std::optional<std::string> discard_question;  // info hash waiting for confirmation
  std::optional<TorrentEngine> engine;
  std::uint64_t job_serial = 0;
  std::map<std::filesystem::path, ClientCheck, FolderLess> client_checks;
  Mods mods;
  std::map<std::filesystem::path, std::uint64_t, FolderLess> client_reports;
};

// The name the download is shown and logged under.
std::string client_download_name(const ClientDownload& record);

// The shared progress of the record's torrent, if it has one.
const DownloadProgress* record_progress(const ClientDownload& record);

}  // namespace tarnwick
