/*
 * Builds one mod's card for the mods page. work_out_mod_card computes the values once, and a
 * ModActionContext holding the page, the game flag and those values reaches every button, so each
 * applies the same blocking rules. The card stacks a top row of title, buttons and state line,
 * then optional sections, each from a helper that gives nothing when it has nothing to show:
 * clashing paths, conflict reports, a missing-language note, problems, the running or finished
 * job, and two questions.
 */
#include "src/mods/card_view.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/mods/plan.h"
#include "src/i18n.h"
#include "src/clients/locales.h"
#include "src/mods/names.h"
#include "src/mods/progress_view.h"
#include "src/mods/questions_view.h"
#include "src/mods/texts.h"
#include "src/views/helpers.h"
#include "src/views/styles.h"
#include "toolkit/widgets.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

using El = tk::Element<ModsMessage>;

tk::text::Style success_text(const tk::Theme& theme) { return {theme.palette().success}; }

tk::TextWidget small(std::string line, tk::text::StyleFn look) {
  return text(std::move(line)).size(13).style(std::move(look));
}

// The source link shares a wrapping row with the name, so the two go onto separate lines when
// space runs out; pressing it sends Open with the source page.
El title_column(const core::mods::Mod& mod) {
  tk::Font bold = tk::Font::with_name("Fira Sans");
  bold.weight = tk::weight_bold;
  auto link = button(text(fmt::format("{} \u2197", mod.source.name)).size(13))
                  .padding(0)
                  .style(style::ghost_button)
                  .on_press(ModsMessage(mods_msg::Open{mod.source.page}));
  auto title = tk::WrappingRow<ModsMessage>(tk::wrap, text(mod.name).size(14).font(bold).style(style::gold_text),
                                            std::move(link))
                   .spacing(8)
                   .line_spacing(6)
                   .align(tk::Alignment::Center);
  auto left = tk::Column<ModsMessage>().spacing(8).width(tk::Length::fill()).push(std::move(title));
  if (!mod.description.empty()) left.add(small(mod.description, style::muted_text));
  return left;
}

// The first matching case gives the line: still looking, not installed, hand-installed, installed
// with no recorded release, out of date, then plainly installed.
El state_line(const core::mods::Mod& mod, const ModCardValues& v) {
  const auto line = [](std::string shown) { return text(std::move(shown)).size(14); };
  if (!v.has_result || v.patching) return line(message_text("mods-state-looking")).style(style::muted_text);
  if (!v.status) return line(message_text("mods-state-not-installed"));
  if (v.manual) {
    if (!v.manual_version) return line(message_text("mods-state-manual-unknown"));
    // A hand install whose version matches a listed release gets the "differs" wording, and one
    // with an unlisted version gets the plain manual wording.
    const bool listed = std::ranges::any_of(
        mod.releases, [&](const core::mods::Release& r) { return r.version == *v.manual_version; });
    return line(message_text_with(listed ? "mods-state-manual-differs" : "mods-state-manual",
                                  {{"version", *v.manual_version}}));
  }
  if (!v.status->release) return line(message_text("mods-state-installed-plain"));
  if (v.newer) {
    return line(message_text_with("mods-state-out", {{"version", *v.status->release}, {"newer", v.newer->version}}));
  }
  return line(message_text_with("mods-state-installed", {{"version", *v.status->release}}));
}

// Repair and Uninstall, like Install, go through view_action_button, so every block applies to
// each.
El button_row(const ModActionContext& context, const core::mods::Mod& mod) {
  const ModCardValues& v = context.card;
  auto buttons = tk::Row<ModsMessage>().spacing(8).align(tk::Alignment::Center);
  std::optional<std::string> label;
  // Install is labelled with the newest release for an absent or hand-installed mod, Update with
  // the newer release for a launcher install. A mod with no releases has a null newest, so it gets
  // no Install label even when absent.
  if ((!v.status || v.manual) && v.newest) {
    label = message_text_with("mods-install-version", {{"version", v.newest->version}});
  } else if (!v.manual && v.newer) {
    label = message_text_with("mods-update-to", {{"version", v.newer->version}});
  }
  if (label) buttons.add(view_install_button(v.conflict, context, mod.id, std::move(*label)));
  if (v.needs_repair) {
    buttons.add(view_action_button(context, message_text("mods-repair"), mods_msg::Repair{mod.id}, style::grey_button));
  }
  if (v.status) {
    buttons.add(
        view_action_button(context, message_text("mods-uninstall"), mods_msg::AskRemove{mod.id}, style::grey_button));
  }
  return buttons;
}

El top_row(const ModActionContext& context, const core::mods::Mod& mod) {
  auto right = tk::Column<ModsMessage>()
                   .spacing(6)
                   .align(tk::Alignment::End)
                   .push(button_row(context, mod))
                   .push(state_line(mod, context.card));
  return row(title_column(mod), std::move(right)).spacing(12).width(tk::Length::fill());
}

// Nothing shows before a result or while patches are being looked at. The release's breaks line
// appears only when installing is offered, with its detail as a tooltip, and the installed lines
// only when the mod is present; a column with no lines is dropped.
std::optional<El> report_lines(const ModsPage& page, const std::filesystem::path& client, const core::mods::Mod& mod,
                               const ModCardValues& v) {
  if (!v.has_result || v.patching) return std::nullopt;
  const auto per_client = page.conflict_reports.find(client);
  if (per_client == page.conflict_reports.end()) return std::nullopt;
  const auto found = per_client->second.find(mod.id);
  if (found == per_client->second.end()) return std::nullopt;
  const ConflictReport& report = found->second;
  auto lines = tk::Column<ModsMessage>().spacing(4);
  std::size_t count = 0;
  if (v.offered && report.release && report.release->breaks) {
    lines.add(view_with_tooltip(small(report.release->breaks->summary, style::warning_text),
                                report.release->breaks->detail));
    ++count;
  }
  if (v.status) {
    for (const auto& line : report.installed) {
      lines.add(small(line, style::warning_text));
      ++count;
    }
  }
  if (count == 0) return std::nullopt;
  return El(std::move(lines));
}

std::optional<El> language_note(const ModsPage& page, const std::filesystem::path& client, const core::mods::Mod& mod,
                                const ModCardValues& v) {
  // Shown only for an offered install with no newer release, that is, an absent or hand-installed
  // mod; an empty missing list counts as none.
  if (!v.offered || v.newer) return std::nullopt;
  const auto per_client = page.missing_languages.find(client);
  if (per_client == page.missing_languages.end()) return std::nullopt;
  const auto missing = per_client->second.find(mod.id);
  if (missing == per_client->second.end() || missing->second.empty()) return std::nullopt;
  // The pick list offers the locales of the mod's releases, preselects what look_up_instead_locale
  // gives for this client and mod, and on selection sends ChooseLanguage with the mod id.
  auto pick = pick_list(core::mods::list_release_locales(mod.releases), look_up_instead_locale(page, client, mod))
                  .label([](core::Locale locale) { return std::string(core::locale_code(locale)); })
                  .on_select([id = mod.id](core::Locale locale) -> ModsMessage {
                    return mods_msg::ChooseLanguage{locale, id};
                  })
                  .text_size(13)
                  .padding(tk::Padding(2, 8))
                  .style(style::pick_list)
                  .menu_style(style::menu);
  // The sentence is split around the pick list: the before text names the mod and the missing
  // codes, and the after text follows the list.
  const std::string before = message_text_with(
      "mods-elsewhere-before", {{"name", mod.name}, {"languages", join_locale_codes(missing->second)}});
  return El(tk::WrappingRow<ModsMessage>(tk::wrap, small(before, style::warning_text))
                .push(std::move(pick))
                .push(small(message_text("mods-elsewhere-after"), style::warning_text))
                .spacing(6)
                .line_spacing(6)
                .align(tk::Alignment::Center));
}

// Unknown problems are left out here because the state line already reports hand installs; a
// status with only those gives no section.
std::optional<El> problem_lines(const core::mods::Mod& mod, const ModCardValues& v) {
  if (!v.status) return std::nullopt;
  auto lines = tk::Column<ModsMessage>().spacing(4);
  std::size_t count = 0;
  for (const auto& p : v.status->problems) {
    if (std::holds_alternative<core::mods::problem::Unknown>(p)) continue;
    lines.add(small(view_mod_problem(mod.releases, p), style::warning_text));
    ++count;
  }
  if (count == 0) return std::nullopt;
  return El(std::move(lines));
}

// Uses the same job test as the banner: a running job on this mod shows its progress, otherwise a
// done note shows in the success colour; refusal notes never appear on the card.
std::optional<El> job_line(const ModsPage& page, const std::filesystem::path& client, const core::mods::Mod& mod) {
  const auto names = [&](const ModJob& job) { return compare_folders(job.client, client) == 0 && job.mod_id == mod.id; };
  if (page.job && names(*page.job)) {
    auto shown = tk::Column<ModsMessage>().spacing(4).push(
        small(message_text_with("mods-in-progress", {{"said", page.job->said}}), style::muted_text));
    if (auto progress = view_mod_progress(*page.job)) shown.add(std::move(*progress));
    return El(std::move(shown));
  }
  if (page.done_notice && names(*page.done_notice)) return El(small(page.done_notice->said, success_text));
  return std::nullopt;
}

}  // namespace

// With no block the button gets its handler; with one it has no handler and is wrapped in a
// tooltip giving the first reason mod_action_block finds.
El view_action_button(const ModActionContext& context, std::string label, ModsMessage message,
                      tk::button::StyleFn look) {
  auto pressable = button(text(std::move(label)).size(13)).padding(tk::Padding(4, 12)).style(std::move(look));
  const auto block = mod_action_block(context.page, context.game_running, context.card);
  if (!block) return std::move(pressable).on_press(std::move(message));
  return view_with_tooltip(std::move(pressable), *block);
}

// A conflict outranks every other block: the button has no handler and its tooltip gives the
// conflict, whatever mod_action_block would say.
El view_install_button(const std::optional<std::string>& conflict, const ModActionContext& context,
                       const std::string& mod_id, std::string label) {
  if (conflict) {
    return view_with_tooltip(
        button(text(std::move(label)).size(13)).padding(tk::Padding(4, 12)).style(style::blue_button), *conflict);
  }
  return view_action_button(context, std::move(label), mods_msg::Install{mod_id}, style::blue_button);
}

El view_mod_card(const ModsPage& page, const std::filesystem::path& client, const core::mods::Mod& mod,
                 bool game_running) {
  const ModCardValues v = work_out_mod_card(page, client, mod);
  const ModActionContext context{page, game_running, v};
  auto card = tk::Column<ModsMessage>().spacing(8).width(tk::Length::fill());
  card.add(top_row(context, mod));
  // Overridden and foreign paths are joined into one phrase by join_names_and.
  if (!v.paths.empty()) {
    card.add(small(message_text_with("mods-in-conflict", {{"names", join_names_and(v.paths)}}), style::warning_text));
  }
  if (auto lines = report_lines(page, client, mod, v)) card.add(std::move(*lines));
  if (auto note = language_note(page, client, mod, v)) card.add(std::move(*note));
  if (auto problems = problem_lines(mod, v)) card.add(std::move(*problems));
  if (auto job = job_line(page, client, mod)) card.add(std::move(*job));
  if (auto removal = view_removal_question(page, client, mod, v)) card.add(std::move(*removal));
  if (auto anyway = view_anyway_question(page, client, mod, v)) card.add(std::move(*anyway));
  return container(std::move(card))
      .id(Id(fmt::format("mod {}", mod.id)))
      .padding(14)
      .width(tk::Length::fill())
      .style(style::panel);
}

}  // namespace tarnwick
