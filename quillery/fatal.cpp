/*
 * Logs the message, writes it to standard error and flushes it there, then aborts the process.
 */
#include "quillery/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "platform/log.h"

namespace quillery {

void fatal(std::string_view message) {
  TLOG_ERROR("quillery", "{}", message);
  std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace quillery
