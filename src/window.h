#pragma once

namespace tarnwick {

// Starts the window and runs it until it closes; gives the process status.
int window_main();

}  // namespace tarnwick
