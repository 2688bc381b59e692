#pragma once
// The marker job of the recognition: writes the catalog marker into each
// proposed folder that still has none, leaving the folders' files alone.
#include <vector>

#include "core/clients/identity.h"
#include "core/error.h"
#include "src/recognize/message.h"

namespace tarnwick {

// Goes through the proposals' folders in order: a folder name that isn't one
// plain name ends the job (InvalidName) after the folders before it; a folder
// that is gone or not a folder is skipped; a folder with a readable marker is
// left alone; any other gets the proposal's marker. Folders are fingerprinted
// and written by a few workers, each taking the next folder in order; a write
// failure stops them, keeps the markers written so far and is the job's
// error. Gives the proposals that got at least one marker.
core::Result<std::vector<RecognizedAddon>> write_recognized_markers(const core::ClientIdentity& client,
                                                                    const std::vector<RecognizedAddon>& proposals);

}  // namespace tarnwick
