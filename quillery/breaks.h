#pragma once
// Text segmentation over UTF-8: line-break opportunities (UAX #14),
// extended grapheme clusters and word boundaries (UAX #29). The iterators
// work on the UTF-8 bytes directly, so every boundary is a byte offset.
#include <unicode/utext.h>

#include <cstddef>
#include <memory>
#include <string_view>

struct UBreakIterator;

namespace quillery {

enum class BreakKind : unsigned char { Line, Grapheme, Word };

// One reusable break iterator of one kind. `reset` points it at a new text
// (the text must stay alive while it is walked); `next` gives the following
// boundary after the current one, the end of the text included, and
// `npos` once the end has been given.
class BreakIter {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  explicit BreakIter(BreakKind kind);
  ~BreakIter();
  BreakIter(BreakIter&& other) noexcept;
  BreakIter& operator=(BreakIter&& other) noexcept;
  BreakIter(const BreakIter&) = delete;
  BreakIter& operator=(const BreakIter&) = delete;

  void reset(std::string_view text);
  std::size_t next();
  // For line breaks: whether the boundary last returned by `next` is a
  // mandatory break (after a line or paragraph separator).
  bool mandatory() const;
  // For words: whether the segment that ends at the boundary last returned
  // holds a letter, number, kana or ideograph (not spaces or punctuation).
  bool word_like() const;

 private:
  BreakKind kind_;
  UBreakIterator* it_ = nullptr;
  // The text as ICU sees it, kept so that its storage is reused.
  struct TextHolder {
    UText text = UTEXT_INITIALIZER;
    ~TextHolder() { utext_close(&text); }
  };
  std::unique_ptr<TextHolder> text_;
  std::size_t len_ = 0;
  bool done_ = true;
  bool huge_ = false;
  int status_ = 0;
};

}  // namespace quillery
