#pragma once
// Text segmentation over UTF-8: line-break opportunities (UAX #14),
// extended grapheme clusters and word boundaries (UAX #29). Every boundary
// is a byte offset of the UTF-8 text.
#include <unicode/utext.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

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
  // Fills the UTF-16 copy; false (and nothing to use) for ill-formed text
  // and text of the scripts broken by dictionary.
  bool to_utf16(std::string_view text);

  BreakKind kind_;
  UBreakIterator* it_ = nullptr;
  // The text as ICU sees it, kept so that its storage is reused.
  struct TextHolder {
    UText text = UTEXT_INITIALIZER;
    ~TextHolder() { utext_close(&text); }
  };
  std::unique_ptr<TextHolder> text_;
  // Line breaks walk a UTF-16 copy of well-formed text, which the iterator
  // reads much faster, with the byte offset of every unit and of the end
  // (not for text of the scripts broken by dictionary, where the copy gives
  // other breaks).
  std::vector<char16_t> utf16_;
  std::vector<std::uint32_t> utf16_to_byte_;
  bool on_utf16_ = false;
  std::size_t len_ = 0;
  bool done_ = true;
  bool huge_ = false;
  static constexpr int kStatusUnread = -1;  // the iterator's own, not asked yet
  int status_ = 0;
};

}  // namespace quillery
