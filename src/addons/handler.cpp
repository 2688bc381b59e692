/*
 * Minimal handlers for the Addons page and recognition messages. Most messages leave state
 * untouched; failures that arrive in a message become error toasts, and a successful recognition
 * reports how many addons it found.
 */
#include "src/addons/handler.h"

namespace tarnwick {

// Only this counter changes; nothing else in the state is cleared.
void clear_addon_lookups(AddonsState& addons) { ++addons.lookups_cleared; }

void clear_recognition_proposals(RecognitionState& recognition) {
  recognition.proposals.clear();
  recognition.shown = false;
}

AddonsResult addons_update(AddonsState&, AddonsMessage message, const Catalog&, const WebClientSlot&,
                           const std::optional<std::filesystem::path>&, const core::AddonScan*, bool,
                           Toasts& toasts) {
  // OpenFailed is the only message with an effect; all others give an empty result.
  if (auto* failed = std::get_if<addons_msg::OpenFailed>(&message)) push_error_toast(toasts, std::move(failed->text));
  return {};
}

RecognizeResult recognize_update(RecognitionState& recognition, RecognizeMessage message,
                                 const std::optional<std::filesystem::path>&, Toasts& toasts) {
  // Escape hides the proposals but keeps them.
  if (std::holds_alternative<recognize_msg::Escape>(message)) recognition.shown = false;
  if (auto* done = std::get_if<recognize_msg::Recognized>(&message)) {
    if (!done->addons) {
      push_error_toast(toasts, std::move(done->addons.error()));
      return {};
    }
    // The count of recognized addons goes into the result's second member.
    return {{}, done->addons->size()};
  }
  return {};
}

}  // namespace tarnwick
