#pragma once
// The Clients page's file jobs that are more than one core call.
#include "core/clients/identity.h"
#include "core/error.h"
#include "core/locale.h"

namespace tarnwick {

// Makes the game play in `locale`: refused with NoLocale, before anything is
// written, when the client has no Data folder for it; otherwise sets the
// locale line of WTF/Config.wtf. Gives the identity with its new locale.
core::Result<core::ClientIdentity> switch_client_locale(core::ClientIdentity client, core::Locale locale);

}  // namespace tarnwick
