#include "src/addons/handler.h"

namespace tarnwick {

void clear_recognition_proposals(RecognitionState& recognition) {
  recognition.proposals.clear();
  recognition.shown = false;
}

TransferResult transfer_update(std::optional<ImportState>& import, TransferMessage message, const Catalog&,
                               const std::optional<std::filesystem::path>&, const core::AddonScan*, bool, Toasts&) {
  if (std::holds_alternative<transfer_msg::Escape>(message) && import &&
      import->step != ImportStep::RestoringSettings) {
    import.reset();
  }
  return {};
}

RecognizeResult recognize_update(RecognitionState& recognition, RecognizeMessage message,
                                 const std::optional<std::filesystem::path>&, Toasts& toasts) {
  if (std::holds_alternative<recognize_msg::Escape>(message)) recognition.shown = false;
  if (auto* done = std::get_if<recognize_msg::Recognized>(&message)) {
    if (!done->addons) {
      push_error_toast(toasts, std::move(done->addons.error()));
      return {};
    }
    return {{}, done->addons->size()};
  }
  return {};
}

bool view_transfer_dialog(const std::optional<ImportState>& import, bool) { return import.has_value(); }

}  // namespace tarnwick
