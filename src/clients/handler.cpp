/*
 * Applies each message of the clients page to its state. A Handler visitor holds references to the
 * page, the settings, the selected folder and its identity, and fills a ClientsResult with the
 * next task and an outcome for the caller. Blocking work, such as reading a realmlist, switching a
 * language, setting the executable's memory flag or picking a torrent file, runs as tasks. Their
 * answers come back as further page messages, which are folded into the stored client facts. Mods
 * messages go to mods_update, and a mods change to a client's files makes the page read that
 * client again.
 */
#include "src/clients/message.h"

#include <algorithm>

#include "core/clients/config_wtf.h"
#include "core/error.h"
#include "core/text.h"
#include "platform/log.h"
#include "src/app/jobs.h"
#include "src/app/open.h"
#include "src/app/per_client.h"
#include "src/clients/jobs.h"
#include "src/clients/locales.h"
#include "src/i18n.h"
#include "src/mods/handler.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {
constexpr const char* LOG = "tarnwick::clients";
}  // namespace

// Answers from jobs, reads, realmlist edits, error texts and mods messages return true; every
// other message, such as an edit or a button press, returns false.
bool passes_while_closed(const ClientsMessage& message) {
  // The results of this page's own jobs count whenever they come: a language
  // switch or a memory change finished after the tab was left still changed the files.
  if (std::holds_alternative<clients_msg::LocaleSwitched>(message) ||
      std::holds_alternative<clients_msg::LargeAddressAwareSet>(message) ||
      std::holds_alternative<clients_msg::TorrentFilePicked>(message)) {
    return true;
  }
  return std::holds_alternative<clients_msg::Read>(message) ||
         std::holds_alternative<clients_msg::EditRealmlist>(message) ||
         std::holds_alternative<clients_msg::ShowError>(message) ||
         std::holds_alternative<clients_msg::RealmlistRead>(message) ||
         std::holds_alternative<clients_msg::Mods>(message);
}

// Gives facts only for a folder whose entry is Read; an unknown folder, or an entry of any other
// kind, gives null.
const core::ClientFacts* read_facts(const ClientsPage& page, const fs::path& folder) {
  auto it = page.clients.find(folder);
  if (it == page.clients.end()) return nullptr;
  const auto* read = std::get_if<client_entry::Read>(&it->second);
  return read ? &read->facts : nullptr;
}

toolkit::Task<ClientsMessage> apply_mods_list(ClientsPage& clients, Mods mods,
                                              const std::optional<std::filesystem::path>& folder) {
  // The game is a Windows program: only mods for every platform or for Windows apply.
  std::erase_if(mods.mods, [](const core::mods::Mod& m) {
    return !m.platforms.empty() && std::find(m.platforms.begin(), m.platforms.end(), "windows") == m.platforms.end();
  });
  // Everything derived from the old list is cleared, so statuses and reports come back only from
  // new checks against this list.
  ModsState& state = clients.mods;
  state.list = std::move(mods);
  state.fetch_error.reset();
  state.statuses.clear();
  state.overridden.clear();
  state.unavailable.clear();
  state.foreign.clear();
  state.missing_languages.clear();
  state.conflict_reports.clear();
  // A check under way worked on the old list: it counts as asked for again.
  for (auto& [running, again] : state.checks) again = true;
  // Without a folder, only the state is replaced and an empty task is returned. With a folder, a
  // check starts at once and its messages are wrapped as clients_msg::Mods.
  if (!folder) return {};
  return start_mods_check(state, *folder).map([](ModsMessage m) -> ClientsMessage {
    return clients_msg::Mods{std::move(m)};
  });
}

// The folder is copied into both lambdas, so the answer names the client it belongs to even if
// another client is selected by then.
toolkit::Task<ClientsMessage> reread_realmlist(const fs::path& folder) {
  TLOG_DEBUG(LOG, "Reading the realmlist of {} again", core::path_text(folder));
  return run_blocking<ClientsMessage>(
      [folder]() -> std::expected<std::optional<core::RealmlistFacts>, std::string> {
        return core::find_realmlist(folder);
      },
      [folder](toolkit::Outcome<std::optional<core::RealmlistFacts>> facts) -> ClientsMessage {
        return clients_msg::RealmlistRead{folder, std::move(facts)};
      });
}

toolkit::Task<ClientsMessage> pick_torrent_file(std::shared_ptr<platform::FilePicker> picker) {
  return pick_file_task<ClientsMessage>(std::move(picker), message_text("clients-select-torrent-file"),
                                        platform::FileFilter{"Torrent", {"torrent"}},
                                        [](PickedPath path) -> ClientsMessage {
                                          return clients_msg::TorrentFilePicked{std::move(path)};
                                        });
}

namespace {

core::ClientFacts* read_facts_of(ClientsPage& page, const fs::path& folder) {
  // Reuses the const lookup. The page passed in is non-const, so writing through the result
  // changes the page.
  return const_cast<core::ClientFacts*>(read_facts(std::as_const(page), folder));
}

// A failure text of a page task as the page's ShowError.
toolkit::Task<ClientsMessage> showing_errors(toolkit::Task<std::string> task) {
  return std::move(task).map([](std::string text) -> ClientsMessage { return clients_msg::ShowError{std::move(text)}; });
}

// One of the selected client's launch texts changed: kept in the settings' map, saved on leaving.
template <class Field>
void edit_launch(ClientsPage& page, Config& config, const std::optional<fs::path>& selected, Field field,
                 std::string text) {
  if (!selected) return;
  // Starts from the client's current launch settings, so editing one field keeps the others.
  Launch launch = launch_settings_for(config.launch, *selected);
  launch.*field = std::move(text);
  config.launch.insert_or_assign(*selected, std::move(launch));
  page.launch_changed = true;
}

// Holds everything one message may touch. The result starts empty, and each operator sets at most
// its task and its outcome.
struct Handler {
  ClientsPage& page;
  Config& config;
  const std::optional<fs::path>& selected;
  const core::ClientIdentity* identity;
  bool game_running;
  const WebClientSlot& web_client;
  Toasts& toasts;
  ClientsResult result;

  // Selecting another client cancels a pending removal and any source edit, then reads the folder
  // again.
  void operator()(clients_msg::Select m) {
    page.removing = false;
    page.source_edit.reset();
    result.task = read_client_folder(page, m.folder);
    result.outcome = clients_outcome::Selected{std::move(m.folder)};
  }

  void operator()(clients_msg::Read m) {
    auto latest = page.reads.find(m.folder);
    // page.reads keeps the serial of the latest read for each folder. An answer with another
    // serial comes from an earlier read and is ignored, so a slow old read can't overwrite newer
    // facts.
    if (latest == page.reads.end() || latest->second != m.serial) return;  // an older read
    if (!m.facts) {
      TLOG_WARN(LOG, "Could not read {}: {}", core::path_text(m.folder), m.facts.error());
      page.clients.insert_or_assign(m.folder, client_entry::Failed{std::move(m.facts.error())});
      return;
    }
    const core::ClientFacts& facts = *m.facts;
    const std::string languages = facts.locales.empty() ? std::string("no language") : join_locale_codes(facts.locales);
    const std::string host =
        facts.realmlist && facts.realmlist->host ? *facts.realmlist->host : std::string("no realmlist");
    TLOG_INFO(LOG, "{} holds {} in {}, and connects to {}", core::path_text(m.folder), format_size(facts.size),
              languages, host);
    // A mods check starts only for a client that has neither statuses nor a check under way, so
    // reading a client again does not repeat the check.
    if (!page.mods.statuses.contains(m.folder) && !page.mods.checks.contains(m.folder)) {
      result.task = lift<clients_msg::Mods, ClientsMessage>(start_mods_check(page.mods, m.folder));
    }
    // A torrent named in the folder's note is offered for adoption only when the settings do not
    // already tie a torrent to this folder.
    if (facts.origin && !config.torrents.contains(m.folder)) {
      TLOG_INFO(LOG, "{} comes from the torrent {}, as its folder notes", core::path_text(m.folder), facts.origin->name);
      result.outcome = clients_outcome::AdoptTorrent{m.folder, *facts.origin};
    }
    // The entry is stored last, because facts refers into m.facts and this move empties it.
    page.clients.insert_or_assign(m.folder, client_entry::Read{std::move(*m.facts)});
  }

  void operator()(clients_msg::EditRealmlist m) {
    TLOG_INFO(LOG, "Opening {} in an editor", core::path_text(m.file));
    result.task = showing_errors(open_with_program(std::move(m.file), "notepad"));
  }

  void operator()(clients_msg::ShowError m) { push_error_toast(toasts, std::move(m.text)); }

  void operator()(clients_msg::RereadRealmlist m) { result.task = reread_realmlist(m.folder); }

  void operator()(clients_msg::RealmlistRead m) {
    // A failed read keeps the old realmlist, and a client that is no longer Read is left as it is.
    if (!m.facts) return;  // the realmlist shown stays as it was
    if (auto* facts = read_facts_of(page, m.folder)) facts->realmlist = std::move(*m.facts);
  }

  void operator()(clients_msg::SwitchLocale m) {
    // Nothing happens when there is no identity, while the game runs, or when the client already
    // uses that language.
    if (!identity || game_running || identity->locale == m.locale) return;
    TLOG_INFO(LOG, "Switching {} to {}", core::path_text(identity->folder), core::locale_code(m.locale));
    const core::Locale locale = m.locale;
    result.task = run_blocking<ClientsMessage>(
        [client = *identity, locale] { return switch_client_locale(client, locale); },
        [locale](toolkit::Outcome<core::ClientIdentity> client) -> ClientsMessage {
          return clients_msg::LocaleSwitched{locale, std::move(client)};
        });
  }

  void operator()(clients_msg::LocaleSwitched m) {
    if (!m.client) {
      push_error_toast(toasts, message_text_with("clients-could-not-switch",
                                                 {{"locale", std::string(core::locale_code(m.locale))},
                                                  {"error", std::move(m.client.error())}}));
      return;
    }
    // After a successful switch, the stored locale is updated, the realmlist is read again, and
    // the caller gets the new identity.
    if (auto* facts = read_facts_of(page, m.client->folder)) facts->locale = m.client->locale;
    result.task = reread_realmlist(m.client->folder);
    result.outcome = clients_outcome::IdentityChanged{std::move(*m.client)};
  }

  void operator()(clients_msg::SetLargeAddressAware m) {
    if (!identity || game_running) return;
    TLOG_INFO(LOG, "Letting the game in {} use {} of memory", core::path_text(identity->folder), m.on ? "4 GB" : "2 GB");
    const bool on = m.on;
    result.task = run_blocking<ClientsMessage>(
        [exe = identity->exe, on] { return core::set_large_address_aware(exe, on); },
        [folder = identity->folder, on](toolkit::Outcome<void> done) -> ClientsMessage {
          // The answer carries the state that was asked for, not one read back from the file: On
          // for true, Off for false.
          if (!done) return clients_msg::LargeAddressAwareSet{folder, std::unexpected(std::move(done.error()))};
          return clients_msg::LargeAddressAwareSet{folder,
                                                   on ? core::LargeAddressAware::On : core::LargeAddressAware::Off};
        });
  }

  void operator()(clients_msg::LargeAddressAwareSet m) {
    if (!m.state) {
      push_error_toast(toasts, message_text_with("clients-could-not-change-exe", {{"error", std::move(m.state.error())}}));
      return;
    }
    if (auto* facts = read_facts_of(page, m.folder)) facts->large_address_aware = *m.state;
  }

  void operator()(clients_msg::CompanionChanged m) {
    edit_launch(page, config, selected, &Launch::companion, std::move(m.text));
  }
  void operator()(clients_msg::CommandChanged m) { edit_launch(page, config, selected, &Launch::command, std::move(m.text)); }
  void operator()(clients_msg::EnvironmentChanged m) {
    edit_launch(page, config, selected, &Launch::env, std::move(m.text));
  }

  void operator()(clients_msg::Check) {
    if (selected) result.outcome = clients_outcome::Check{*selected};
  }

  void operator()(clients_msg::ManageLanguages) {
    if (!selected) return;
    if (const auto* facts = read_facts(page, *selected)) {
      result.outcome = clients_outcome::Languages{*selected, facts->locales, facts->locale};
    }
  }

  void operator()(clients_msg::EditSource) {
    if (!selected) return;
    // An empty edit opens the source field; SourceEdited and TorrentFilePicked change the field
    // only while it is open.
    page.source_edit = std::string();
    result.task = toolkit::widget::focus(toolkit::widget::Id("clients-source"));
  }

  void operator()(clients_msg::SourceEdited m) {
    if (page.source_edit) page.source_edit = std::move(m.text);
  }

  void operator()(clients_msg::ChooseTorrentFile) {
    page.picking_file = true;
    result.task = pick_torrent_file(page.picker);
  }

  void operator()(clients_msg::TorrentFilePicked m) {
    page.picking_file = false;
    if (!m.path) {
      push_error_toast(toasts, std::move(m.path.error()));
      return;
    }
    // A cancelled pick gives an empty path and changes nothing, and a pick that answers after the
    // edit was closed is dropped.
    if (page.source_edit && *m.path) page.source_edit = core::path_text(**m.path);
  }

  void operator()(clients_msg::SetSource) {
    if (!page.source_edit || !selected) return;
    // Text that is blank after trimming keeps the edit open and does nothing; any other text is
    // parsed and the edit is closed.
    const std::string_view text = core::trim_space(*page.source_edit);
    if (text.empty()) return;
    TorrentSource source = parse_torrent_source(text);
    page.source_edit.reset();
    result.outcome = clients_outcome::CheckAgainst{*selected, std::move(source)};
  }

  void operator()(clients_msg::CancelSource) { page.source_edit.reset(); }

  void operator()(clients_msg::AddClient) {
    page.removing = false;
    result.outcome = clients_outcome::AddClient{};
  }

  void operator()(clients_msg::AskRemove) { page.removing = selected.has_value(); }

  void operator()(clients_msg::Remove) {
    page.removing = false;
    result.outcome = clients_outcome::Forget{};
  }

  void operator()(clients_msg::KeepClient) { page.removing = false; }

  void operator()(clients_msg::Leave) {
    page.shown = false;
    page.removing = false;
    page.source_edit.reset();
    // Reports whether any launch text changed since the page opened, then clears the flag for the
    // next visit.
    result.outcome = clients_outcome::LaunchChanged{page.launch_changed};
    page.launch_changed = false;
  }

  void operator()(clients_msg::Mods m) {
    const ModsInputs inputs{selected, identity, config, game_running, web_client, toasts};
    auto [refresh, task] = mods_update(page.mods, std::move(m.message), inputs);
    auto mods = lift<clients_msg::Mods, ClientsMessage>(std::move(task));
    // Without a refresh, the mods task is the whole result. With one, the client is also read
    // again, and the caller is told which folder's files changed.
    if (!refresh) {
      result.task = std::move(mods);
      return;
    }
    // A mod job or a set-aside changed the client's files.
    result.task = toolkit::Task<ClientsMessage>::batch_of(refresh_client(page, *refresh, selected), std::move(mods));
    result.outcome = clients_outcome::ModsChanged{std::move(*refresh)};
  }
};

}  // namespace

ClientsResult clients_update(ClientsPage& page, ClientsMessage message, Config& config,
                             const std::optional<fs::path>& selected, const core::ClientIdentity* identity,
                             bool game_running, const WebClientSlot& client, Toasts& toasts) {
  // Each call builds a fresh Handler, so nothing carries over from one message to the next except
  // the page and settings it changes.
  Handler handler{page, config, selected, identity, game_running, client, toasts, {}};
  std::visit(handler, std::move(message));
  return std::move(handler.result);
}

}  // namespace tarnwick
