#include "src/clients/setup.h"

#include "core/error.h"
#include "platform/folders.h"

namespace tarnwick {

SetupResult setup_update(SetupForm& form, SetupMessage message) {
  SetupResult result;
  std::visit(
      [&](auto&& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, setup_msg::Escape>) {
          if (form.may_cancel) result.outcome = setup_outcome::Close{};
        } else if constexpr (std::is_same_v<T, setup_msg::Checked>) {
          form.busy = SetupBusy::Idle;
          if (m.client) {
            result.outcome = setup_outcome::ClientAdded{std::move(*m.client)};
          } else {
            form.message = std::move(m.client.error());
          }
        } else if constexpr (std::is_same_v<T, setup_msg::OpenFailed>) {
          form.message = std::move(m.text);
        }
      },
      std::move(message));
  return result;
}

SetupForm new_setup_form(bool may_cancel) {
  SetupForm form;
  const auto home = platform::home_dir();
  form.download_into = home.empty() ? std::string() : core::path_text(home);
  form.may_cancel = may_cancel;
  return form;
}

}  // namespace tarnwick
