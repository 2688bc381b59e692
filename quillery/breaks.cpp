/*
 * Wraps an ICU break iterator so that it reports boundaries as byte offsets into UTF-8 text.
 * `reset` opens the iterator on first use. It then gives ICU either a UTF-16 copy (line breaks
 * over well-formed text with no dictionary scripts) or a UTF-8 UText over the caller's bytes.
 * `next` maps each ICU offset back to bytes through the copy's offset table. Texts longer than
 * INT32_MAX bytes bypass ICU and yield the end as their single boundary. The rule status of the
 * last boundary is kept in `status_` for `mandatory` and `word_like`; for line breaks it is read
 * from the iterator only on demand.
 */
#include "quillery/breaks.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <climits>
#include <utility>

#include "quillery/bidi_para.h"
#include "quillery/fatal.h"

namespace quillery {

BreakIter::BreakIter(BreakKind kind) : kind_(kind) {}

BreakIter::~BreakIter() {
  if (it_) ubrk_close(it_);
}

// The handle is exchanged out, so the moved-from object's destructor does not close it.
BreakIter::BreakIter(BreakIter&& other) noexcept
    : kind_(other.kind_),
      it_(std::exchange(other.it_, nullptr)),
      text_(std::move(other.text_)),
      utf16_(std::move(other.utf16_)),
      utf16_to_byte_(std::move(other.utf16_to_byte_)),
      on_utf16_(other.on_utf16_),
      len_(other.len_),
      done_(other.done_),
      huge_(other.huge_), status_(other.status_) {}

BreakIter& BreakIter::operator=(BreakIter&& other) noexcept {
  if (this != &other) {
    // Closes this object's own iterator before taking the other's, so it is not leaked.
    if (it_) ubrk_close(it_);
    kind_ = other.kind_;
    it_ = std::exchange(other.it_, nullptr);
    text_ = std::move(other.text_);
    utf16_ = std::move(other.utf16_);
    utf16_to_byte_ = std::move(other.utf16_to_byte_);
    on_utf16_ = other.on_utf16_;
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
  // Empty text gives npos at once, with no end boundary.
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
  // Only line breaking uses the UTF-16 copy; when to_utf16 fails it falls back to the UTF-8 UText.
  on_utf16_ = kind_ == BreakKind::Line && to_utf16(text);
  if (on_utf16_) {
    ubrk_setText(it_, reinterpret_cast<const UChar*>(utf16_.data()), static_cast<std::int32_t>(utf16_.size()), &status);
  } else {
    if (!text_) text_ = std::make_unique<TextHolder>();
    utext_openUTF8(&text_->text, text.data(), static_cast<std::int64_t>(text.size()), &status);
    ubrk_setUText(it_, &text_->text, &status);
  }
  if (U_FAILURE(status)) fatal("could not set the text of a break iterator");
  ubrk_first(it_);
}

bool BreakIter::to_utf16(std::string_view text) {
  utf16_.clear();
  utf16_to_byte_.clear();
  if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) return false;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, len] = decode_utf8(text, i);
    // A U+FFFD is accepted only when the source bytes equal the literal; any other U+FFFD came
    // from bytes that did not decode.
    if (c == U'\uFFFD' && text.compare(i, len, "\xEF\xBF\xBD") != 0) return false;  // ill-formed
    // Scripts broken by dictionary (Thai, Lao, Khmer, Myanmar, ...) come out
    // otherwise from the copy: they stay on the UTF-8 text.
    if (c >= 0x0E00 && u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK) == U_LB_COMPLEX_CONTEXT) {
      return false;
    }
    push_utf16(c, i, utf16_, utf16_to_byte_);
    i += len;
  }
  // The trailing entry maps offset utf16_.size(), the text's end, to text.size().
  utf16_to_byte_.push_back(static_cast<std::uint32_t>(text.size()));
  return true;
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
  // Line breaks ask for the rule status only when `mandatory` wants it.
  status_ = kind_ == BreakKind::Line ? kStatusUnread : ubrk_getRuleStatus(it_);
  const auto off = on_utf16_ ? std::size_t{utf16_to_byte_[static_cast<std::size_t>(b)]} : static_cast<std::size_t>(b);
  if (off >= len_) {
    done_ = true;
    // The end of the text is always a mandatory break (rule LB3).
    if (kind_ == BreakKind::Line) status_ = UBRK_LINE_HARD;
  }
  return off;
}

bool BreakIter::mandatory() const {
  // A stored status (end of text, or huge text) is used as is; only kStatusUnread queries the
  // iterator.
  const int status = status_ == kStatusUnread ? ubrk_getRuleStatus(it_) : status_;
  return status >= UBRK_LINE_HARD && status < UBRK_LINE_HARD_LIMIT;
}

bool BreakIter::word_like() const { return status_ >= UBRK_WORD_NONE_LIMIT; }

}  // namespace quillery
