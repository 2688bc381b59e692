/*
 * Shows the running job's step line beside a bar. The bar is a real progress bar only for a
 * download with a known, nonzero total; every other step gets the busy bar. A running setup adds
 * its last output line underneath.
 */
#include "src/mods/progress_view.h"

#include <algorithm>

#include "src/mods/texts.h"
#include "src/views/busy_bar.h"
#include "src/views/styles.h"
#include "toolkit/widgets.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

constexpr float BAR_WIDTH = 160;
constexpr float BAR_HEIGHT = 6;

tk::Element<ModsMessage> step_bar(const ModJobStep& what) {
  // A missing or zero total falls back to the busy bar, which also avoids dividing by zero.
  if (const auto* downloading = std::get_if<mod_step::Downloading>(&what); downloading && downloading->total &&
                                                                            *downloading->total != 0) {
    // The share is capped at 1. For example, 150 bytes received of a stated 100 draws a full bar
    // rather than overflowing it.
    const float share = std::min(1.0f, static_cast<float>(downloading->received) / static_cast<float>(*downloading->total));
    return progress_bar(0, 1, share)
        .width(tk::Length::fixed(BAR_WIDTH))
        .height(tk::Length::fixed(BAR_HEIGHT))
        .style(style::progress_bar);
  }
  return tk::Element<ModsMessage>(busy_bar(BAR_WIDTH, BAR_HEIGHT));
}

}  // namespace

std::optional<tk::Element<ModsMessage>> view_mod_progress(const ModJob& job) {
  const auto line = mod_step_line(job.progress);
  // Nothing is shown when mod_step_line yields no text for the job's progress.
  if (!line) return std::nullopt;
  const ModJobStep& what = *job.progress.what;
  auto shown = tk::Column<ModsMessage>().spacing(4).push(
      row(step_bar(what), text(*line).size(13).style(style::muted_text)).spacing(8).align(tk::Alignment::Center));
  // Only the setup step can add a second line, and only when it has an output line to show.
  if (const auto* setup = std::get_if<mod_step::RunningSetup>(&what); setup && setup->line) {
    shown.add(text(*setup->line).size(12).style(style::muted_text));
  }
  return tk::Element<ModsMessage>(std::move(shown));
}

}  // namespace tarnwick
