#include "src/app/recovery.h"

#include "src/app/open.h"

namespace tarnwick {

namespace {
toolkit::Task<RecoveryMessage> report_failure(toolkit::Task<std::string> task) {
  return std::move(task).map([](std::string text) -> RecoveryMessage { return recovery_msg::OpenFailed{std::move(text)}; });
}
}  // namespace

RecoveryResult recovery_update(RecoveryState& state, RecoveryMessage message, Toasts& toasts) {
  RecoveryResult result;
  std::visit(
      [&](auto&& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, recovery_msg::ShowFolder>) {
          const auto parent = state.path.parent_path();
          result.task = report_failure(open_path_task(parent.empty() ? state.path : parent));
        } else if constexpr (std::is_same_v<T, recovery_msg::EditFile>) {
          result.task = report_failure(open_path_task(state.path));
        } else if constexpr (std::is_same_v<T, recovery_msg::OpenFailed>) {
          push_error_toast(toasts, std::move(m.text));
        } else if constexpr (std::is_same_v<T, recovery_msg::ReadAgain>) {
          auto config = read_settings(state.path);
          if (config) {
            result.outcome = recovery_outcome::Adopt{std::move(*config)};
          } else {
            state.error = error_chain_text(config.error());
            state.retried = true;
          }
        } else if constexpr (std::is_same_v<T, recovery_msg::Quit>) {
          result.outcome = recovery_outcome::Quit{};
        } else {
          result.outcome = recovery_outcome::StartAfresh{};
        }
      },
      std::move(message));
  return result;
}

}  // namespace tarnwick
