/*
 * Picks at most one banner per mod for the mods page, and lets the caller walk the mod list with a
 * position that view_mods_banner moves forward. For each mod, banner_of tests in a fixed order: a
 * running job on that mod, then a status with a problem that needs repair, then a refusal note,
 * then a done note; the first that applies gives the banner. Each banner puts its text and an
 * optional control in one full-width row styled by kind.
 */
#include "src/mods/banner_view.h"

#include "src/i18n.h"
#include "src/mods/progress_view.h"
#include "src/mods/texts.h"
#include "src/views/helpers.h"
#include "src/views/styles.h"
#include "toolkit/widgets.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

using El = tk::Element<ModsMessage>;

El banner(El content, std::optional<El> control, std::uint8_t kind) {
  auto parts = row(container(std::move(content)).width(tk::Length::fill())).spacing(8).align(tk::Alignment::Center);
  if (control) parts.add(std::move(*control));
  return container(std::move(parts)).padding(tk::Padding(6, 12)).width(tk::Length::fill()).style(style::badge(kind));
}

// A job belongs to this mod when compare_folders finds its client equal to the given one and its
// mod id matches.
bool names(const ModJob& job, const std::filesystem::path& client, const core::mods::Mod& mod) {
  return compare_folders(job.client, client) == 0 && job.mod_id == mod.id;
}

// The button gets a press handler only when the game isn't running and no job is under way;
// otherwise its tooltip gives the reason, and a running game takes precedence.
El repair_button(const ModsPage& page, const core::mods::Mod& mod, bool game_running) {
  auto repair = button(text(message_text("mods-repair"))).padding(control_padding()).style(style::blue_button);
  if (game_running) return view_with_tooltip(std::move(repair), message_text("mods-close-the-game"));
  if (page.job) return view_with_tooltip(std::move(repair), view_mod_wait(*page.job));
  return std::move(repair).on_press(ModsMessage(mods_msg::Repair{mod.id}));
}

std::optional<El> banner_of(const ModsPage& page, const std::filesystem::path& client, const core::mods::Mod& mod,
                            bool game_running) {
  if (page.job && names(*page.job, client, mod)) {
    auto content =
        tk::Column<ModsMessage>().spacing(4).push(text(message_text_with("mods-in-progress", {{"said", page.job->said}})));
    if (auto progress = view_mod_progress(*page.job)) content.add(std::move(*progress));
    return banner(std::move(content), std::nullopt, style::BADGE_WARNING);
  }
  if (const auto* status = look_up_status(page.statuses, client, mod.id);
      status && std::ranges::any_of(status->problems, needs_repair)) {
    const std::string why = mod_repair_reasons(mod.releases, *status);
    return banner(text(message_text_with("mods-needs-repair", {{"name", mod.name}, {"why", why}})),
                  repair_button(page, mod, game_running), style::BADGE_WARNING);
  }
  const ModJob* note = nullptr;
  std::uint8_t kind = style::BADGE_WARNING;
  // A refusal note is tested first, so when both notes name the mod the refusal shows, in the
  // warning colour.
  if (page.refusal_notice && names(*page.refusal_notice, client, mod)) {
    note = &*page.refusal_notice;
  } else if (page.done_notice && names(*page.done_notice, client, mod)) {
    note = &*page.done_notice;
    kind = style::BADGE_SUCCESS;
  }
  if (!note) return std::nullopt;
  El said = text(note->said);
  // The note's detail, when there is one, becomes a tooltip on the text rather than a line of its
  // own.
  if (note->detail) said = view_with_tooltip(std::move(said), *note->detail);
  auto dismiss = button(text(message_text("mods-dismiss")))
                     .padding(control_padding())
                     .style(style::text_button)
                     .on_press(ModsMessage(mods_msg::Dismiss{}));
  return banner(std::move(said), El(std::move(dismiss)), kind);
}

}  // namespace

// position moves past every mod examined, the returned one included, so calling again with the
// same variable resumes after the last banner; at the end it equals the mod count.
std::optional<El> view_mods_banner(const ModsPage& page, const std::filesystem::path& client, bool game_running,
                                   std::size_t& position) {
  const auto& mods = page.list.mods;
  while (position < mods.size()) {
    const core::mods::Mod& mod = mods[position++];
    if (auto shown = banner_of(page, client, mod, game_running)) return shown;
  }
  return std::nullopt;
}

}  // namespace tarnwick
