/*
 * Builds the two question panels a mod card can show: removing the mod, and installing it although
 * it would override files that belong to something else. Each view returns nothing unless the
 * page's open question names this card's client folder and mod id, so at most one card per mod and
 * client carries it. The confirming button gets its message only while no job runs on the page, so
 * it is disabled during a job. Both panels share the coloured frame, the cancel button and small
 * text in the window's own text colour.
 */
#include "src/mods/questions_view.h"

#include "src/i18n.h"
#include "src/views/styles.h"
#include "toolkit/widgets.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

using El = tk::Element<ModsMessage>;

// Small texts keep the window's text colour inside the coloured frame.
tk::text::Style plain_text(const tk::Theme& theme) { return {theme.palette().text}; }

// The box of the removal question: its label in the window's text colour, not the frame's.
tk::checkbox::Style settings_box(const tk::Theme& theme, tk::checkbox::Status status, bool checked) {
  // A colour the base checkbox style already sets is kept; only an unset one falls back to the
  // palette's text colour.
  tk::checkbox::Style s = style::checkbox(theme, status, checked);
  if (!s.text_color) s.text_color = theme.palette().text;
  return s;
}

tk::TextWidget small(std::string line) { return text(std::move(line)).size(13).style(plain_text); }

// The frame fills the card's width; `colour` picks the badge style, danger for removal and warning
// for the install question.
El question_frame(tk::Column<ModsMessage> content, std::uint8_t colour) {
  return container(std::move(content)).padding(tk::Padding(6, 12)).width(tk::Length::fill()).style(style::badge(colour));
}

El cancel_button(ModsMessage message) {
  return button(text(message_text("mods-cancel"))).padding(tk::Padding(5, 10)).style(style::text_button).on_press(
      std::move(message));
}

// The client folders are matched with `compare_folders` instead of plain path equality. The mod
// must also have the same id.
bool is_about(const std::filesystem::path& question_client, const std::string& question_mod,
              const std::filesystem::path& client, const core::mods::Mod& mod) {
  return compare_folders(question_client, client) == 0 && question_mod == mod.id;
}

}  // namespace

std::optional<El> view_removal_question(const ModsPage& page, const std::filesystem::path& client,
                                        const core::mods::Mod& mod, const ModCardValues& card) {
  const auto& question = page.removal_question;
  // `card.status` unset hides the panel even when the question matches, so removal is only asked
  // about a mod that is present.
  if (!question || !is_about(question->client, question->mod_id, client, mod) || !card.status) return std::nullopt;
  auto answers = tk::Row<ModsMessage>().spacing(8).align(tk::Alignment::Center);
  // The settings checkbox appears only when the mod lists settings; otherwise nothing about
  // settings is asked.
  if (!mod.settings.empty()) {
    answers.add(checkbox(message_text("mods-delete-settings"), question->delete_settings)
                    .text_size(13)
                    .style(settings_box)
                    .on_toggle([](bool checked) -> ModsMessage { return mods_msg::DeleteSettings{checked}; }));
  }
  answers.add(horizontal_space());
  answers.add(cancel_button(mods_msg::CancelRemove{}));
  std::optional<ModsMessage> remove;
  // Without a message, `on_press_maybe` leaves the button disabled, so no removal can start while
  // another job is running.
  if (!page.job) remove = mods_msg::Remove{};
  answers.add(button(text(message_text("mods-remove")))
                  .padding(tk::Padding(5, 10))
                  .style(style::red_button)
                  .on_press_maybe(std::move(remove)));
  return question_frame(
      tk::Column<ModsMessage>()
          .spacing(6)
          .push(text(message_text_with("mods-remove-question", {{"name", mod.name}})).size(14))
          .push(std::move(answers)),
      style::BADGE_DANGER);
}

std::optional<El> view_anyway_question(const ModsPage& page, const std::filesystem::path& client,
                                       const core::mods::Mod& mod, const ModCardValues& card) {
  const auto& question = page.anyway_question;
  if (!question || !is_about(question->client, question->mod_id, client, mod)) return std::nullopt;
  const ReleaseReport* report = nullptr;
  // The conflict report is consulted only for a card that has a result, isn't patching and is
  // offered. Otherwise `report` stays null and contributes no lines.
  if (card.has_result && !card.patching && card.offered) {
    report = look_up_release_report(page.conflict_reports, client, mod.id);
  }
  const bool manual = card.has_result && card.manual;
  const bool report_lines = report && !report->lines.empty();
  // With no manual override, no foreign paths and no report lines there is nothing to confirm, so
  // the question shows no panel.
  if (!manual && card.paths.empty() && !report_lines) return std::nullopt;

  const std::string action = install_action_word(card);
  auto texts = tk::Column<ModsMessage>().spacing(4);
  if (manual) {
    const std::string version = card.newest ? card.newest->version : message_text("mods-newest-release");
    texts.add(small(message_text_with("mods-manual-overrides",
                                      {{"name", mod.name}, {"action", action}, {"version", version}})));
  }
  // The lines appear in a fixed order: the manual-override line first, then one line per foreign
  // path, then the report's lines.
  for (const auto& path : card.paths) {
    texts.add(small(
        message_text_with("mods-belongs-to-something-else", {{"path", path}, {"action", action}, {"name", mod.name}})));
  }
  if (report) {
    for (const auto& line : report->lines) texts.add(small(line));
  }
  std::optional<ModsMessage> anyway;
  if (!page.job) anyway = mods_msg::InstallAnyway{};
  auto answers =
      row(text(message_text_with("mods-anyway-question", {{"action", action}, {"name", mod.name}}))
              .size(14)
              .width(tk::Length::fill()),
          cancel_button(mods_msg::CancelAnyway{}),
          button(text(message_text_with("mods-anyway", {{"action", action}})))
              .padding(tk::Padding(5, 10))
              .style(style::blue_button)
              .on_press_maybe(std::move(anyway)))
          .spacing(8)
          .align(tk::Alignment::Center);
  return question_frame(tk::Column<ModsMessage>().spacing(6).push(std::move(texts)).push(std::move(answers)),
                        style::BADGE_WARNING);
}

}  // namespace tarnwick
