#pragma once

namespace tarnwick {

// The program's entry: sets up logging and takes one of three roads by the
// first argument (the game wrapper, the end of a self-update, the window).
int entry(int argc, char** argv);

}  // namespace tarnwick
