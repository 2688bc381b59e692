/*
 * Reports the message to the log and to standard error, then aborts the process.
 */
#include "lumenplate/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "platform/log.h"

namespace lumenplate {

void fatal(std::string_view message) {
  TLOG_ERROR("lumenplate", "{}", message);
  // A view need not end in a null, so its length bounds the print.
  std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace lumenplate
