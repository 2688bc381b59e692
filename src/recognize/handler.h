#pragma once
// The recognition's handler and its recomputation: the proposals follow the
// selected client's scan and the catalog; the banner's and the dialog's
// answers start the marker job or set the proposals aside for the run.
#include "core/clients/identity.h"
#include "src/addons/folder_lock.h"
#include "src/app/state.h"
#include "src/errors.h"
#include "src/recognize/message.h"

namespace tarnwick {

// Computes the proposals again from the open client's scan and the catalog;
// does nothing without them or while the marker job runs. Closes the dialog
// when no proposal remains.
void recognize_addons(App& app);

// Handles one message. `client` is the selected client once its folder has
// been read, else null. The marker job holds every proposed folder in
// `folders` until it answers; a folder held by other work refuses the start
// with a toast. After a successful job, the result carries the count.
RecognizeResult recognize_update(RecognitionState& recognition, RecognizeMessage message,
                                 const core::ClientIdentity* client, AddonFolderLock& folders, Toasts& toasts);

}  // namespace tarnwick
