/*
 * After starting logging, "--run" hands the remaining arguments to wrapper_main, "--replace"
 * followed by a path goes to replace_main, and anything else, including a bare "--replace", opens
 * the window.
 */
#include "src/entry.h"

#include <string>
#include <vector>

#include "platform/log.h"
#include "src/replace.h"
#include "src/window.h"
#include "src/wrapper.h"

namespace tarnwick {

int entry(int argc, char** argv) {
  platform::log::init_from_env();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  if (!args.empty() && args[0] == "--run") {
    return wrapper_main(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  if (args.size() >= 2 && args[0] == "--replace") {
    return replace_main(args[1]);
  }
  return run_window();
}

}  // namespace tarnwick
