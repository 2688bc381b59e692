#include "src/clients/message.h"

#include <algorithm>

#include "core/error.h"
#include "platform/log.h"
#include "src/app/open.h"
#include "src/mods/job_results.h"

namespace tarnwick {

bool passes_while_closed(const ClientsMessage& message) {
  return !std::holds_alternative<clients_msg::Leave>(message);
}

toolkit::Task<ClientsMessage> apply_mods_list(ClientsState& clients, Mods mods,
                                              const std::optional<std::filesystem::path>& folder) {
  // The game is a Windows program: only mods for every platform or for Windows apply.
  std::erase_if(mods.mods, [](const ModRecord& m) {
    return !m.platforms.empty() && std::find(m.platforms.begin(), m.platforms.end(), "windows") == m.platforms.end();
  });
  ModsState& state = clients.mods;
  state.list = std::move(mods);
  state.mods_fetch_error.reset();
  state.statuses.clear();
  state.conflict_findings.clear();
  state.conflict_basis.clear();
  state.noted.clear();
  // A check under way worked on the old list: it counts as asked for again.
  for (auto& [running, again] : state.running_checks) again = true;
  if (!folder) return {};
  return start_mods_check(state, *folder).map([](ModsMessage m) -> ClientsMessage {
    return clients_msg::Mods{std::move(m)};
  });
}

namespace {

void mods_update(ModsState& mods, ModsMessage message, Toasts& toasts) {
  std::visit(
      [&](auto&& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, mods_msg::Checked>) {
          mods.statuses[m.folder] = std::move(m.states);
        } else if constexpr (std::is_same_v<T, mods_msg::ConflictsChecked>) {
          auto latest = mods.conflict_checks.find(m.folder);
          if (latest != mods.conflict_checks.end() && latest->second == m.serial) {
            mods.conflict_findings[m.folder] = std::move(m.findings);
          }
        } else if constexpr (std::is_same_v<T, mods_msg::OpenFailed>) {
          push_error_toast(toasts, std::move(m.text));
        } else {
          apply_mod_job_message(mods, std::move(m), toasts);
        }
      },
      std::move(message));
}

}  // namespace

ClientsResult clients_update(ClientsState& clients, ClientsMessage message, const Config&,
                             const std::optional<std::filesystem::path>&, const std::optional<std::filesystem::path>&,
                             bool, const WebClientSlot&, Toasts& toasts) {
  ClientsResult result;
  std::visit(
      [&](auto&& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, clients_msg::Read>) {
          auto latest = clients.reads.find(m.folder);
          if (latest == clients.reads.end() || latest->second != m.serial) return;  // an older read
          clients.client_facts[m.folder] = std::move(m.facts);
        } else if constexpr (std::is_same_v<T, clients_msg::EditRealmlist>) {
          TLOG_INFO("tarnwick::clients", "Opening {} in an editor", core::path_text(m.file));
          result.task = open_with_program(m.file, "notepad").map([](std::string text) -> ClientsMessage {
            return clients_msg::OpenFailed{std::move(text)};
          });
        } else if constexpr (std::is_same_v<T, clients_msg::OpenFailed>) {
          push_error_toast(toasts, std::move(m.text));
        } else if constexpr (std::is_same_v<T, clients_msg::Leave>) {
          clients.open = false;
        } else {
          mods_update(clients.mods, std::move(m.message), toasts);
        }
      },
      std::move(message));
  return result;
}

}  // namespace tarnwick
