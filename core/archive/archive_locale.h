#pragma once
// libarchive converts entry names through the C library's locale; while it
// reads, this thread's locale is C.UTF-8, so that names come out as UTF-8
// whatever locale the program runs in.
#include <clocale>
#include <locale.h>

namespace tarnwick::core {

class Utf8NamesScope {
 public:
  Utf8NamesScope() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (utf8_ != static_cast<locale_t>(0)) previous_ = ::uselocale(utf8_);
  }
  ~Utf8NamesScope() {
    if (utf8_ != static_cast<locale_t>(0)) {
      ::uselocale(previous_);
      ::freelocale(utf8_);
    }
  }
  Utf8NamesScope(const Utf8NamesScope&) = delete;
  Utf8NamesScope& operator=(const Utf8NamesScope&) = delete;

 private:
  locale_t utf8_;
  locale_t previous_ = LC_GLOBAL_LOCALE;
};

}  // namespace tarnwick::core
