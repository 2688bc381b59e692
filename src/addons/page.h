#pragma once
// The Addons page's state, messages and outcomes: the catalog installs under
// way, the replace and action confirmations, the external-install dialog and
// the list's filters.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/addons/find.h"
#include "core/addons/installed.h"
#include "core/catalog.h"
#include "src/addons/install_stage.h"
#include "toolkit/task.h"

namespace tarnwick {

// The addons catalog.
using Catalog = core::Catalog;

// Which addons the list keeps, by state.
enum class StatusFilter : std::uint8_t { All, Installed, Updatable, NotInstalled, Attention, Leftover };
// Which addons the list keeps, by where they came from.
using core::OriginFilter;
// The list's order.
enum class SortOrder : std::uint8_t { Name, Updated };

// An addon action waiting for its confirmation. The emitting view fills every
// field; the handler changes only `delete_saved`.
namespace addon_action {
struct Uninstall {
  std::string title;
  std::vector<std::string> folders;
  std::vector<std::filesystem::path> saved_files;
  std::vector<std::string> required_by;         // installed addons that need this one
  std::vector<std::string> optionally_used_by;  // installed addons that can use it
  bool delete_saved = false;                    // also delete the saved settings files
  friend bool operator==(const Uninstall&, const Uninstall&) = default;
};
struct Repair {
  std::string folder;
  friend bool operator==(const Repair&, const Repair&) = default;
};
struct Clean {
  std::string title;
  std::vector<std::filesystem::path> saved_files;
  friend bool operator==(const Clean&, const Clean&) = default;
};
}  // namespace addon_action
using AddonAction = std::variant<addon_action::Uninstall, addon_action::Repair, addon_action::Clean>;

// One installed addon that a catalog install would overwrite.
struct ReplacedAddon {
  std::string name;
  std::vector<std::string> folders;      // all its installed folders, uninstalled first
  std::vector<std::string> required_by;  // installed addons that would stop loading
  friend bool operator==(const ReplacedAddon&, const ReplacedAddon&) = default;
};
using InstallPlan = std::vector<ReplacedAddon>;

// A catalog install waiting for the user to accept what it replaces.
struct PendingReplace {
  std::string key;
  std::string name;
  InstallPlan plan;
  friend bool operator==(const PendingReplace&, const PendingReplace&) = default;
};

// A catalog install under way.
struct RunningInstall {
  InstallStage stage{InstallStage::Downloading{}};
  std::string name;  // the catalog entry's name
  // Shared with the download; set to ask it to stop.
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  // The AddOns folders it holds until it ends.
  std::vector<std::string> held;
};

// What the read job found in a picked archive or folder.
namespace external_read {
struct Found {
  std::vector<core::FoundAddon> folders;
  friend bool operator==(const Found&, const Found&) = default;
};
struct Failed {
  std::string error;
  friend bool operator==(const Failed&, const Failed&) = default;
};
}  // namespace external_read
using ExternalReadResult = std::variant<external_read::Found, external_read::Failed>;

// The external-install dialog.
namespace external_install {
struct Choosing {
  friend bool operator==(const Choosing&, const Choosing&) = default;
};
struct Reading {
  std::filesystem::path path;
  friend bool operator==(const Reading&, const Reading&) = default;
};
struct Read {
  ExternalReadResult result;
  std::filesystem::path path;
  std::vector<std::string> chosen;  // the ticked folder names
  friend bool operator==(const Read&, const Read&) = default;
};
struct Installing {
  std::filesystem::path path;
  std::vector<std::string> held;  // the AddOns folders it holds until it ends
  friend bool operator==(const Installing&, const Installing&) = default;
};
}  // namespace external_install
using ExternalInstall = std::variant<external_install::Choosing, external_install::Reading, external_install::Read,
                                     external_install::Installing>;

// How a catalog install ended: the folders installed, an error text, or called off.
namespace install_result {
struct Cancelled {
  friend bool operator==(const Cancelled&, const Cancelled&) = default;
};
}  // namespace install_result
using InstallResult = std::variant<std::vector<std::string>, std::string, install_result::Cancelled>;

namespace addons_msg {
struct Search {
  std::string text;
};
struct StatusPicked {
  StatusFilter status = StatusFilter::All;
};
struct OriginPicked {
  OriginFilter origin;
};
struct OrderPicked {
  SortOrder order = SortOrder::Name;
};
struct SourcePicked {
  std::string key;
  std::optional<std::string> source;  // none: the newest source
};
// Brings the card of this download key into view.
struct ShowCard {
  std::string key;
};
struct ClearFilters {};
struct RetryCatalog {};
// Install the catalog entry with this download key, as its card's Install does.
struct Install {
  std::string key;
};
struct CancelInstall {
  std::string key;
};
struct InstallProgress {
  std::string key;
  InstallStage stage{InstallStage::Downloading{}};
};
struct InstallDone {
  std::string key;
  InstallResult result;
};
struct Ask {
  AddonAction action;
};
struct AlsoDeleteSaved {
  bool on = false;
};
// Cancel of a dialog, or Escape.
struct Dismiss {};
// The action confirmation's button: acts only on the pending action.
struct ConfirmAction {};
// The replace confirmation's button: acts only on the pending replacement.
struct ConfirmReplace {};
struct ActionDone {
  std::optional<std::string> error;
};
// A source link, web link or list of changes: an address or a local path.
struct OpenFolder {
  std::string target;
};
struct ShowError {
  std::string text;
};
struct OpenExternal {};
struct PickArchive {};
struct PickFolder {};
struct Picked {
  std::optional<std::filesystem::path> path;  // none: the dialog was cancelled
};
struct ExternalRead {
  ExternalReadResult result;
  std::filesystem::path path;
};
struct ToggleFolder {
  std::string name;
  bool chosen = false;
};
struct InstallExternal {};
struct ExternalDone {
  std::expected<std::vector<std::string>, std::string> result;
  std::filesystem::path path;
};
}  // namespace addons_msg

using AddonsMessage =
    std::variant<addons_msg::Search, addons_msg::StatusPicked, addons_msg::OriginPicked, addons_msg::OrderPicked,
                 addons_msg::SourcePicked, addons_msg::ShowCard, addons_msg::ClearFilters, addons_msg::RetryCatalog,
                 addons_msg::Install, addons_msg::CancelInstall, addons_msg::InstallProgress, addons_msg::InstallDone,
                 addons_msg::Ask, addons_msg::AlsoDeleteSaved, addons_msg::Dismiss, addons_msg::ConfirmAction,
                 addons_msg::ConfirmReplace, addons_msg::ActionDone, addons_msg::OpenFolder, addons_msg::ShowError,
                 addons_msg::OpenExternal, addons_msg::PickArchive, addons_msg::PickFolder, addons_msg::Picked,
                 addons_msg::ExternalRead, addons_msg::ToggleFolder, addons_msg::InstallExternal,
                 addons_msg::ExternalDone>;
static_assert(std::variant_size_v<AddonsMessage> == 28);

// The Addons page's part of the application state; nothing of it is saved.
struct AddonsPage {
  std::optional<ExternalInstall> external;
  std::string search;
  std::optional<PendingReplace> pending_replace;
  // The description of the addon action job under way; at most one runs.
  std::optional<std::string> running_action;
  OriginFilter origin;
  SortOrder order = SortOrder::Name;
  StatusFilter status = StatusFilter::All;
  std::optional<AddonAction> pending_action;
  // Catalog installs under way, by download key.
  std::map<std::string, RunningInstall> installs;
  // Installs that ended and whose rescan has not come back.
  std::set<std::string> finished;
  // The AddOns folders the running action holds (a repair holds them all).
  std::vector<std::string> action_held;
  bool action_holds_all = false;
};

namespace addons_outcome {
struct Rescan {};
struct ReloadCatalog {};
struct SourceChosen {
  std::string key;
  std::optional<std::string> source;  // none: the newest source
};
struct Installed {
  std::vector<std::string> folders;
  std::filesystem::path path;
};
}  // namespace addons_outcome
using AddonsOutcome = std::optional<std::variant<addons_outcome::Rescan, addons_outcome::ReloadCatalog,
                                                 addons_outcome::SourceChosen, addons_outcome::Installed>>;

using AddonsTask = toolkit::Task<AddonsMessage>;

struct AddonsResult {
  AddonsTask task;
  AddonsOutcome outcome;
};

}  // namespace tarnwick
