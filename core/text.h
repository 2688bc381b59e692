#pragma once
// Small text helpers shared by the readers of game and launcher files: UTF-8
// checks, Unicode white space, and the two kinds of letter-case folding.
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::core {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Bytes as text, with one U+FFFD in place of each broken UTF-8 sequence.
std::string lossy_utf8(std::string_view bytes);

// `c` (a Unicode scalar value) in UTF-8, appended to `out`.
void append_utf8(std::string& out, char32_t c);

// Every byte read as the character of that code (Latin-1), written as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

// Full Unicode lower-casing, independent of any locale ('MYADDON' -> 'myaddon',
// 'ÄÖ' -> 'äö'). The input is UTF-8; invalid sequences become U+FFFD.
std::string lower_unicode(std::string_view text);

// The first character upper-cased in full ('ßa' -> 'SSa', 'élan' -> 'Élan'),
// the rest unchanged. The input is UTF-8; invalid sequences become U+FFFD.
std::string upper_first_unicode(std::string_view text);

// 'A' to 'Z' become 'a' to 'z'; every other byte stays as it is.
std::string lower_ascii(std::string_view text);

// True when the code point has the Unicode White_Space property.
bool is_unicode_space(char32_t c);

// The text without Unicode white space at either end. The input is UTF-8.
std::string_view trim_space(std::string_view text);

// The runs of non-white-space characters of a UTF-8 text.
std::vector<std::string_view> split_space(std::string_view text);

// Strict byte-wise order in which a text comes before any longer text it
// begins; the order of std::string, spelled out for readers.
inline bool bytes_less(std::string_view a, std::string_view b) { return a < b; }

}  // namespace tarnwick::core
