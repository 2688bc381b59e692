#include "src/window.h"

#include "platform/log.h"

namespace tarnwick {

int window_main() {
  // The window comes with the GUI toolkit; until then this road reports that it can't start.
  TLOG_ERROR("tarnwick", "Could not start the window: this build has no window yet");
  return 1;
}

}  // namespace tarnwick
