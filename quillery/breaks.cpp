#include "quillery/breaks.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <climits>
#include <utility>

#include "quillery/fatal.h"

namespace quillery {

BreakIter::BreakIter(BreakKind kind) : kind_(kind) {}

BreakIter::~BreakIter() {
  if (it_) ubrk_close(it_);
}

BreakIter::BreakIter(BreakIter&& other) noexcept
    : kind_(other.kind_), it_(std::exchange(other.it_, nullptr)), text_(std::move(other.text_)), len_(other.len_),
      done_(other.done_),
      huge_(other.huge_), status_(other.status_) {}

BreakIter& BreakIter::operator=(BreakIter&& other) noexcept {
  if (this != &other) {
    if (it_) ubrk_close(it_);
    kind_ = other.kind_;
    it_ = std::exchange(other.it_, nullptr);
    text_ = std::move(other.text_);
    len_ = other.len_;
    done_ = other.done_;
    huge_ = other.huge_;
    status_ = other.status_;
  }
  return *this;
}

void BreakIter::reset(std::string_view text) {
  len_ = text.size();
  status_ = 0;
  huge_ = text.size() > static_cast<std::size_t>(INT32_MAX);
  done_ = text.empty();
  if (huge_) return;  // beyond the iterator's 32-bit offsets: one segment
  UErrorCode status = U_ZERO_ERROR;
  if (!it_) {
    const UBreakIteratorType type = kind_ == BreakKind::Line       ? UBRK_LINE
                                    : kind_ == BreakKind::Grapheme ? UBRK_CHARACTER
                                                                   : UBRK_WORD;
    // The root locale: the default rules of the Unicode annexes.
    it_ = ubrk_open(type, "", nullptr, 0, &status);
    if (U_FAILURE(status) || !it_) fatal("could not open a text break iterator");
  }
  if (!text_) text_ = std::make_unique<TextHolder>();
  utext_openUTF8(&text_->text, text.data(), static_cast<std::int64_t>(text.size()), &status);
  ubrk_setUText(it_, &text_->text, &status);
  if (U_FAILURE(status)) fatal("could not set the text of a break iterator");
  ubrk_first(it_);
}

std::size_t BreakIter::next() {
  if (done_) return npos;
  if (huge_) {
    done_ = true;
    if (kind_ == BreakKind::Line) status_ = UBRK_LINE_HARD;
    return len_;
  }
  const std::int32_t b = ubrk_next(it_);
  if (b == UBRK_DONE) {
    done_ = true;
    return npos;
  }
  status_ = ubrk_getRuleStatus(it_);
  const auto off = static_cast<std::size_t>(b);
  if (off >= len_) {
    done_ = true;
    // The end of the text is always a mandatory break (rule LB3).
    if (kind_ == BreakKind::Line) status_ = UBRK_LINE_HARD;
  }
  return off;
}

bool BreakIter::mandatory() const { return status_ >= UBRK_LINE_HARD && status_ < UBRK_LINE_HARD_LIMIT; }

bool BreakIter::word_like() const { return status_ >= UBRK_WORD_NONE_LIMIT; }

}  // namespace quillery
