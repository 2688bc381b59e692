#pragma once
// What the window shows of the recognition: the Recognize button, the banner
// that offers the proposals and the details dialog that lists them.
#include <optional>
#include <span>

#include "core/catalog.h"
#include "src/app/message.h"
#include "src/recognize/message.h"
#include "toolkit/widget.h"

namespace tarnwick {

// "Recognize" in the blue button style, starting the marker job; "Recognizing…"
// and disabled while it runs.
toolkit::Element<Message> view_recognize_button(bool recognizing);

// The banner's content while proposals exist (one named, more counted), with
// Details, Recognize and Not now; none without proposals.
std::optional<toolkit::Element<Message>> view_recognition_banner(const RecognitionState& recognition);

// The dialog listing each proposal with its source and folders, with Close
// and Recognize. `sources` name the proposals' sources.
toolkit::Element<Message> view_recognition_dialog(const RecognitionState& recognition,
                                                  std::span<const core::Source> sources);

}  // namespace tarnwick
