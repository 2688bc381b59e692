#pragma once
// Selecting the text of a paragraph with the pointer, selecting all of it,
// and reading what is selected. Pointer selection borrows the paragraph's
// buffer for a short-lived text-engine editor whose click and drag actions
// give the selection; its bounds become the paragraph's highlight.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lumenplate/text/paragraph.h"
#include "toolkit/core/geometry.h"

namespace lumenplate {

class SelectableText {
 public:
  // `bounds` are where the paragraph is drawn; pointer positions are taken
  // relative to its drawing origin inside them.
  SelectableText(PlainParagraph& holder, toolkit::Rectangle bounds, bool selectable)
      : holder_(holder), bounds_(bounds), selectable_(selectable) {}

  std::string_view full_text() const { return holder_.content; }
  // From a press at `from` (click kind 0 single, 1 double, 2 triple) to a
  // drag at `to`. Nothing unless the text is selectable.
  void select_between(toolkit::Point from, toolkit::Point to, std::uint8_t click_kind);
  // Nothing unless the text is selectable.
  void select_all();
  void deselect();
  // The highlighted text, every line break as "\n"; none without a highlight.
  std::optional<std::string> selected_text();

 private:
  toolkit::Point origin() const;

  PlainParagraph& holder_;
  toolkit::Rectangle bounds_;
  bool selectable_;
};

}  // namespace lumenplate
