#pragma once
// The Addons page's search: whether every typed word occurs, letter case
// ignored, in the texts that describe an item. Called for every item at every
// redraw, so it allocates nothing.
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::core {

// True when every term occurs in at least one of the texts; always true
// without terms, false with terms but no texts. Terms come lower-cased as
// whole words (lower_unicode) and are compared as they are; each text is
// lower-cased one character at a time, with no context, as the comparison
// reaches it. A match starts at a character of the text and may end inside
// the expansion of one (the term "i" matches "İ").
bool search_matches(std::span<const std::string> terms, std::span<const std::string_view> texts);

// The full lower-case mapping of one character on its own: most give one
// character, capital I with dot above gives two (i, combining dot above).
// Returns how many it wrote to `out`.
int lower_character(char32_t c, char32_t (&out)[3]);

}  // namespace tarnwick::core
