/*
 * Builds the recognition's widgets from a RecognitionState: the banner that offers the proposals,
 * the details dialog that lists them, and the Recognize button that both of them share. Every
 * press is wrapped into the application's Message through msg::Recognize, so the recognition
 * handler receives a RecognizeMessage. While `recognizing` is set, the Recognize button and Not
 * now get no press message and so are disabled; Details stays pressable, so the dialog can still
 * be opened during the job. The banner gives nothing when there are no proposals, and the dialog
 * names each proposal's source from the catalog sources the caller passes in.
 */
#include "src/recognize/view.h"

#include "core/addons/sources.h"
#include "core/error.h"
#include "src/i18n.h"
#include "src/views/helpers.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

namespace {

// Wraps a recognition message in the application's message type, which is the type the widgets
// below must emit.
Message recognize_message(RecognizeMessage m) { return Message(msg::Recognize{std::move(m)}); }

tk::Font bold_face() {
  tk::Font font = tk::Font::with_name("Fira Sans");
  font.weight = tk::weight_bold;
  return font;
}

// One dialog entry: the addon's name in bold filling the heading, its source's name at the right,
// and the folders it covers below. When find_catalog_source finds no match in `sources`, the
// heading falls back to the marker's raw source text.
tk::Element<Message> proposal_row(const RecognizedAddon& addon, std::span<const core::Source> sources) {
  const core::Source* source = core::find_catalog_source(sources, addon.marker.source);
  auto heading = row(text(addon.name).font(bold_face()).width(tk::Length::fill()),
                     text(source ? source->name : addon.marker.source).size(13).style(style::muted_text))
                     .spacing(8)
                     .align(tk::Alignment::Center);
  // The folders are joined by core::join_names and passed as the "list" argument of the
  // recognize-folders text.
  return column(std::move(heading),
                text(message_text_with("recognize-folders", {{"list", core::join_names(addon.folders)}})).size(12).style(style::muted_text))
      .spacing(2);
}

}  // namespace

tk::Element<Message> view_recognize_button(bool recognizing) {
  // on_press_maybe with nullopt leaves the button without a press message, so it is disabled while
  // the job runs; the label switches to the recognizing text at the same time.
  return button(text(message_text(recognizing ? "recognize-recognizing" : "recognize-recognize")))
      .padding(control_padding())
      .style(style::blue_button)
      .on_press_maybe(recognizing ? std::nullopt : std::optional(recognize_message(recognize_msg::Recognize{})));
}

std::optional<tk::Element<Message>> view_recognition_banner(const RecognitionState& recognition) {
  const auto& proposals = recognition.proposals;
  // With no proposals the caller gets no banner at all, not an empty one.
  if (proposals.empty()) return std::nullopt;
  // A single proposal is named by its name; two or more are counted. For example, three proposals
  // pass count 3.0 to the recognize-proposal-many text, since the count argument is given as a
  // double.
  const std::string offer =
      proposals.size() == 1
          ? message_text_with("recognize-proposal-one", {{"name", proposals.front().name}})
          : message_text_with("recognize-proposal-many", {{"count", static_cast<double>(proposals.size())}});
  const bool running = recognition.recognizing;
  // Details keeps its press message even while the job runs.
  auto details = button(text(message_text("recognize-details")))
                     .style(style::grey_button)
                     .on_press(recognize_message(recognize_msg::ShowDetails{}));
  // Not now is disabled while the job runs, so the proposals cannot be set aside in the middle of
  // the job.
  auto not_now = button(text(message_text("recognize-not-now")))
                     .style(style::text_button)
                     .on_press_maybe(running ? std::nullopt : std::optional(recognize_message(recognize_msg::NotNow{})));
  auto content = row(text(offer).width(tk::Length::fill()), std::move(details), view_recognize_button(running),
                     std::move(not_now))
                     .spacing(8)
                     .align(tk::Alignment::Center);
  return tk::Element<Message>(container(std::move(content))
                                  .padding(tk::Padding(6, 12))
                                  .width(tk::Length::fill())
                                  .style(style::badge(style::BADGE_SUCCESS)));
}

tk::Element<Message> view_recognition_dialog(const RecognitionState& recognition, std::span<const core::Source> sources) {
  // Rows are added in the proposals' stored order, which is their display order.
  auto list = tk::Column<Message>().spacing(10).padding(tk::Padding(0, 14, 0, 0));
  for (const auto& addon : recognition.proposals) list.add(proposal_row(addon, sources));
  // The list's container shrinks to its content up to a height of 360 and scrolls beyond that. The
  // dialog's Recognize button shares the banner's disabled state.
  auto body = column(view_title(message_text("recognize-title"), 20),
                     text(message_text("recognize-about")).style(style::muted_text),
                     container(scrollable(std::move(list))
                                   .width(tk::Length::fill())
                                   .height(tk::Length::shrink())
                                   .max_height(360)
                                   .style(style::scrollable))
                         .padding(10)
                         .width(tk::Length::fill())
                         .style(style::well),
                     row(horizontal_space(),
                         button(text(message_text("recognize-close")))
                             .style(style::text_button)
                             .on_press(recognize_message(recognize_msg::CloseDetails{})),
                         view_recognize_button(recognition.recognizing))
                         .spacing(8)
                         .align(tk::Alignment::Center))
                  .spacing(14);
  return container(std::move(body)).padding(24).width(620).style(style::panel);
}

}  // namespace tarnwick
