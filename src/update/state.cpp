#include "src/update/state.h"

namespace tarnwick {

UpdateResult release_update(UpdateState& state, UpdateMessage message, const WebClientSlot&, Toasts&) {
  UpdateResult result;
  std::visit(
      [&](auto&& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, update_msg::CheckFinished>) {
          state.newer = std::move(m.newer);
        } else if constexpr (std::is_same_v<T, update_msg::OpenPage>) {
          result.outcome = update_outcome::OpenWebPage{};
        } else if constexpr (std::is_same_v<T, update_msg::Restart>) {
          if (auto* ready = std::get_if<update_download::Ready>(&state.download)) {
            result.outcome = update_outcome::RestartInto{ready->file};
          }
        }
      },
      std::move(message));
  return result;
}

toolkit::Task<UpdateMessage> check_for_newer_version(WebClientSlot) {
  return toolkit::Task<UpdateMessage>::done(update_msg::CheckFinished{});
}

std::expected<void, std::string> start_replacing_self(const std::filesystem::path&) {
  return std::unexpected("this build cannot replace itself yet");
}

}  // namespace tarnwick
