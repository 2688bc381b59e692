#pragma once
// The window road: the launcher's window, from boot to the end of its loop.

namespace tarnwick {

// Prepares libcurl and the font cache path, starts the toolkit with the
// embedded fonts and the window settings, and runs boot, update, view and
// subscription until the loop ends: 0, or 1 when the toolkit can't start.
int run_window();

}  // namespace tarnwick
