/*
 * Checks that the client folder has Data for the locale before writing anything, so a refused
 * switch leaves Config.wtf untouched.
 */
#include "src/clients/jobs.h"

#include <algorithm>

#include "core/client_folder.h"
#include "core/clients/config_wtf.h"

namespace tarnwick {

core::Result<core::ClientIdentity> switch_client_locale(core::ClientIdentity client, core::Locale locale) {
  const auto present = core::list_data_locales(client.folder);
  if (std::find(present.begin(), present.end(), locale) == present.end()) {
    return std::unexpected(core::Error::no_locale(locale));
  }
  if (auto written = core::set_config_wtf_value(client.folder, "locale", core::locale_code(locale)); !written) {
    return std::unexpected(std::move(written.error()));
  }
  // The identity is taken by value, so only the returned copy carries the new locale.
  client.locale = locale;
  return client;
}

}  // namespace tarnwick
