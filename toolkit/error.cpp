/*
 * Turns an Error into a readable message: a fixed phrase for its kind, followed by ": " and the
 * detail only when the detail is not empty.
 */
#include "toolkit/error.h"

#include <fmt/format.h>

namespace toolkit {

std::string Error::text() const {
  const char* what = "the event loop could not start";
  switch (kind) {
    case Kind::EventLoop: break;
    case Kind::Runtime: what = "the async runtime could not start"; break;
    case Kind::Window: what = "the window could not be created"; break;
    case Kind::Graphics: what = "the graphics could not start"; break;
  }
  return detail.empty() ? std::string(what) : fmt::format("{}: {}", what, detail);
}

}  // namespace toolkit
