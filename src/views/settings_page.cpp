/*
 * Builds the Settings page as one column capped at 640 wide. It holds GitHub access, with the CLI
 * checkbox and a status line coloured by the current access, then the Discord and minimize
 * checkboxes, a language pick list, and the community links. Each control sends a SettingsMessage
 * wrapped into Message::Settings, and the page only reads `app.config` and `app.github`.
 */
#include "src/views/settings_page.h"

#include "src/i18n.h"
#include "src/net/github.h"
#include "src/views/helpers.h"

namespace tarnwick {

namespace tk = toolkit;
using namespace tk::widget;

// Both addresses come from build-time macros.
const char* addon_request_address() { return TARNWICK_ADDON_REQUEST_URL; }
const char* discord_invite_address() { return TARNWICK_DISCORD_INVITE; }

namespace {

tk::TextWidget heading(const char* id) { return view_title(message_text(id), 16); }

tk::TextWidget explanation(std::string text) { return tk::widget::text(std::move(text)).size(13).style(style::muted_text); }

Message settings(SettingsMessage m) { return Message(msg::Settings{std::move(m)}); }

// The colour of the access line: green with a token, amber when the CLI
// could not give one, muted otherwise.
tk::text::StyleFn access_colour(const net::GitHubAccess& access) {
  using A = net::GitHubAccess;
  // A token from the environment or from the CLI counts as access and is shown in the theme's
  // success colour.
  if (std::holds_alternative<A::Environment>(access.value) || std::holds_alternative<A::Cli>(access.value)) {
    return [](const tk::Theme& theme) { return tk::text::Style{theme.palette().success}; };
  }
  // A missing or failing CLI gives the warning colour; any other state is muted.
  if (std::holds_alternative<A::CliMissing>(access.value) || std::holds_alternative<A::CliFailed>(access.value)) {
    return style::warning_text;
  }
  return style::muted_text;
}

// `message` turns the toggled bool into a SettingsMessage, which on_toggle then wraps as
// Message::Settings. The box shows `checked` as passed in from config.
template <class F>
tk::Element<Message> setting_box(const char* id, bool checked, F message) {
  return checkbox(message_text(id), checked)
      .on_toggle([message](bool on) { return settings(message(on)); })
      .text_size(14)
      .size(16)
      .spacing(8)
      .style(style::checkbox);
}

}  // namespace

tk::Element<Message> view_settings_page(const App& app) {
  const auto& config = app.config;
  // An empty choice leads the list, ahead of one id for each entry of language_list. The current
  // setting is converted to a choice so it is preselected.
  std::vector<LanguageChoice> choices{std::nullopt};
  for (const auto& entry : language_list()) choices.push_back(entry.id);
  const LanguageChoice current = language_choice_from_setting(config.language);

  // The request and Discord links wrap onto further lines when the page is narrow.
  auto links = wrapping_row(explanation(message_text("settings-missing-addon")),
                            view_link_button("GitLab ↗", addon_request_address()),
                            explanation(message_text("settings-or-on")),
                            view_link_button("Discord ↗", discord_invite_address()))
                   .spacing(4)
                   .line_spacing(4)
                   .align(tk::Alignment::Center);

  // The token hint gets the two environment variable names as its "first" and "second" arguments.
  return tk::Column<Message>()
      .spacing(14)
      .max_width(640)
      .push(column(heading("settings-github"), explanation(message_text("settings-github-about"))).spacing(4))
      .push(column(setting_box("settings-use-cli", config.github_cli,
                               [](bool on) { return SettingsMessage(settings_msg::UseGitHubCli{on}); }),
                   explanation(message_text_with("settings-token-hint",
                                                 {{"first", std::string("GH_TOKEN")}, {"second", std::string("GITHUB_TOKEN")}})))
                .spacing(6))
      .push(row(text(message_text("settings-downloads-status")).size(13),
                text(net::describe_github_access(app.github.access)).size(13).width(tk::Length::fill()).style(access_colour(app.github.access)))
                .spacing(4))
      .push(column(heading("settings-discord"), explanation(message_text("settings-on-discord"))).spacing(4))
      .push(setting_box("settings-show-on-discord", config.discord,
                        [](bool on) { return SettingsMessage(settings_msg::ShowOnDiscord{on}); }))
      .push(heading("settings-game"))
      .push(setting_box("settings-minimize", config.minimize,
                        [](bool on) { return SettingsMessage(settings_msg::MinimizeOnStart{on}); }))
      .push(heading("settings-language"))
      .push(pick_list(std::move(choices), std::optional<LanguageChoice>(current))
                .label([](const LanguageChoice& c) { return language_choice_label(c); })
                .on_select([](LanguageChoice c) { return settings(settings_msg::Language{std::move(c)}); })
                .id(tk::widget::Id("settings-language"))
                .text_size(14)
                .padding(tk::Padding(4, 8))
                .style(style::pick_list)
                .menu_style(style::menu))
      .push(horizontal_rule(1).style(style::weak_rule))
      .push(std::move(links));
}

}  // namespace tarnwick
