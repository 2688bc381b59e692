#pragma once
// The Addons page and the recognition of hand-installed addons, as far as the
// application loop carries them: their messages, states and outcomes. The
// pages fill these in.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/catalog.h"
#include "src/errors.h"
#include "toolkit/task.h"

namespace tarnwick {

// The addons catalog.
using Catalog = core::Catalog;

namespace addons_msg {
// Install the catalog entry with this folder key, as its card's Install does.
struct Install {
  std::string key;
};
// The card of the addon with this folder key acts on its widget.
struct Card {
  std::string key;
};
struct Escape {};
struct OpenFailed {
  std::string text;
};
}  // namespace addons_msg
using AddonsMessage = std::variant<addons_msg::Install, addons_msg::Card, addons_msg::Escape, addons_msg::OpenFailed>;

// One install the page holds.
struct AddonInstall {
  std::string name;
  bool cancelling = false;  // a cancel was asked for; it is winding down
};

struct AddonsState {
  std::string search;
  std::vector<AddonInstall> installs;
  std::optional<std::filesystem::path> installing_from;  // a local archive being installed
  std::optional<std::string> job;                        // the text of a job of the page's own
  std::uint64_t lookups_cleared = 0;                     // how often the per-folder lookups were dropped
};

// Drops the page's per-folder lookups (after a scan of the client's addons).
void clear_addon_lookups(AddonsState& addons);

namespace addons_outcome {
struct Rescan {};
struct ReloadCatalog {};
struct SourceChosen {
  std::string key;
  std::optional<std::string> source;  // none: the newest source
};
struct Installed {
  std::vector<std::string> folders;
  std::string from;
};
}  // namespace addons_outcome
using AddonsOutcome = std::optional<std::variant<addons_outcome::Rescan, addons_outcome::ReloadCatalog,
                                                 addons_outcome::SourceChosen, addons_outcome::Installed>>;

struct AddonsResult {
  toolkit::Task<AddonsMessage> task;
  AddonsOutcome outcome;
};

// Recognising hand-installed addons.
struct RecognizedAddon {
  std::string name;
  std::vector<std::string> folders;
};
struct RecognitionState {
  std::vector<RecognizedAddon> proposals;
  bool shown = false;
};
void clear_recognition_proposals(RecognitionState& recognition);

namespace recognize_msg {
struct Escape {};
struct Recognized {
  std::expected<std::vector<std::string>, std::string> addons;
};
}  // namespace recognize_msg
using RecognizeMessage = std::variant<recognize_msg::Escape, recognize_msg::Recognized>;

struct RecognizeResult {
  toolkit::Task<RecognizeMessage> task;
  std::optional<std::uint64_t> recognized;  // how many addons were recognised
};

}  // namespace tarnwick
