/*
 * Reads a toc file's "## Key: Value" header lines into a Toc. parse_toc strips a BOM, decodes the
 * text as Latin-1 when it is not valid UTF-8, splits it into lines on CR or LF, lower-cases each
 * key and passes every non-empty value to apply_line. apply_line stores cleaned text, an interface
 * number, a flag, lists split by split_toc_list, or a web address found by extract_link.
 * clean_toc_text removes '|' escape codes. A repeated key overwrites single-valued fields, while
 * list fields keep adding entries.
 */
#include "core/addons/toc.h"

#include <array>

#include "core/text.h"

namespace tarnwick::core {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<std::uint32_t> parse_interface(std::string_view value) {
  // One leading '+' is allowed and then only digits: "+110200" gives 110200. Anything above
  // 4294967295 gives none.
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // The check runs after every digit, so n never goes past 10*0xFFFFFFFF+9 and the uint64 cannot
    // overflow.
    if (n > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  // Only the text is lower-cased, so the prefix must be passed in lower case.
  return text.size() >= prefix.size() && lower_ascii(text.substr(0, prefix.size())) == prefix;
}

bool is_link_trim_char(char c) {
  switch (c) {
    case '<': case '>': case '"': case '\'': case '(': case ')':
    case ',': case '.': case ';': case '[': case ']':
      return true;
    default:
      return false;
  }
}

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
}

// A web address made of one word, or nothing when the word isn't one.
std::optional<std::string> address_from_word(std::string_view word) {
  while (!word.empty() && is_link_trim_char(word.front())) word.remove_prefix(1);
  while (!word.empty() && is_link_trim_char(word.back())) word.remove_suffix(1);
  std::string scheme;
  std::string_view rest;
  if (const auto cut = word.find("://"); cut != std::string_view::npos) {
    scheme = lower_ascii(word.substr(0, cut));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    rest = word.substr(cut + 3);
  } else {
    if (!starts_with_ascii_ci(word, "www.")) return std::nullopt;
    scheme = "http";
    rest = word;
  }
  for (const char c : rest) {
    // Any space, control or non-ASCII byte rejects the word.
    if (c < '!' || c > '~') return std::nullopt;
  }
  // The host ends at the first '#', '/' or '?'. A ':' stays in its label, so "example.com:8080"
  // gives the labels "example" and "com:8080".
  const std::string_view host = rest.substr(0, rest.find_first_of("#/?"));
  std::size_t labels = 0, start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    const std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // A leading, trailing or doubled dot rejects the word, as in "example..com".
    if (label.empty()) return std::nullopt;
    for (const char c : label) {
      if (!is_host_char(c)) return std::nullopt;
    }
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (labels < 2) return std::nullopt;
  return scheme + "://" + std::string(rest);
}

void extract_link(std::string_view value, std::vector<std::string>& links) {
  const std::string cleaned = clean_toc_text(value);
  for (const std::string_view word : split_space(cleaned)) {
    if (auto address = address_from_word(word)) {
      for (const auto& known : links) {
        // Only the first address in a value counts; if it is already known, nothing is added, even
        // when later words hold another address.
        if (known == *address) return;
      }
      links.push_back(std::move(*address));
      return;
    }
  }
}

constexpr std::array<std::string_view, 7> LINK_KEYS = {
    "url", "x-url", "website", "x-website", "x-github", "x-repository", "x-github-project-homepage"};

void apply_line(Toc& toc, std::string_view key, std::string_view value) {
  if (key == "title") toc.title = clean_toc_text(value);
  else if (key == "notes") toc.notes = clean_toc_text(value);
  else if (key == "author") toc.author = clean_toc_text(value);
  else if (key == "version") toc.version = clean_toc_text(value);
  else if (key == "interface") toc.interface = parse_interface(value);
  else if (key == "loadondemand") toc.load_on_demand = value == "1";
  else if (key == "optionaldeps") split_toc_list(value, toc.optional_deps);
  else if (key == "savedvariables") split_toc_list(value, toc.saved_variables);
  else if (key == "savedvariablespercharacter") split_toc_list(value, toc.saved_variables_per_character);
  else if (key == "requireddeps" || key.starts_with("dep")) split_toc_list(value, toc.dependencies);
  else {
    for (const auto link_key : LINK_KEYS) {
      if (key == link_key) {
        extract_link(value, toc.links);
        return;
      }
    }
  }
}

}  // namespace

std::string clean_toc_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    // A lone '|' at the very end is kept as it is.
    if (c != '|' || i + 1 == n) {
      out.push_back(c);
      ++i;
      continue;
    }
    const char e = text[i + 1];
    i += 2;
    switch (e) {
      case '|': out.push_back('|'); break;
      case 'n': out.push_back(' '); break;
      case 'c':
      case 'C': {
        std::size_t digits = 0;
        while (digits < 8 && i < n && is_hex(text[i])) ++i, ++digits;
        break;
      }
      case 'r':
      case 'R':
      // These codes are dropped and produce no output.
      case 'h': break;
      case 'H': {
        // The link's hidden part runs to the next "|h". A '|' followed by any
        // other character ends it early; that character is then read anew.
        for (;;) {
          if (i >= n) break;
          if (text[i] != '|') {
            ++i;
            continue;
          }
          if (i + 1 >= n) {
            i = n;
            break;
          }
          // Example: "|Hitem:1|hName|h" skips "item:1", keeps "Name", and the closing "|h" is then
          // dropped by case 'h'.
          if (text[i + 1] == 'h') {
            i += 2;
          } else {
            i += 1;
          }
          break;
        }
        break;
      }
      case 'T': {
        const std::size_t end = text.find("|t", i);
        // A texture runs to the next "|t"; without one, the rest of the text is dropped.
        i = end == std::string_view::npos ? n : end + 2;
        break;
      }
      default:
        // Unknown codes are kept verbatim, '|' included.
        out.push_back('|');
        out.push_back(e);
        break;
    }
  }
  // Trimming happens after the codes are removed, so stripped codes at the ends leave no spaces.
  return std::string(trim_space(out));
}

void split_toc_list(std::string_view value, std::vector<std::string>& list) {
  std::size_t start = 0;
  for (;;) {
    // Commas and spaces both separate entries, and empty pieces are skipped: "A, B" gives "A" and
    // "B".
    const std::size_t cut = value.find_first_of(", ", start);
    const std::string_view piece =
        trim_space(value.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (!piece.empty()) list.emplace_back(piece);
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
}

Toc parse_toc(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string latin1;
  std::string_view text = bytes;
  // A single invalid byte makes the whole file be read as Latin-1.
  if (!is_valid_utf8(bytes)) {
    latin1 = latin1_to_utf8(bytes);
    text = latin1;
  }
  Toc toc;
  std::size_t start = 0;
  // With <=, a last line that has no line break is still read; setting start to size+1 ends the
  // loop. A CRLF yields an empty line, which is skipped.
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
    if (line.size() < 2 || !line.starts_with("##")) continue;
    const std::string_view rest = line.substr(2);
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) continue;
    // Keys are lower-cased in ASCII, so "## Title:" and "## TITLE:" set the same field.
    const std::string key = lower_ascii(trim_space(rest.substr(0, colon)));
    const std::string_view value = trim_space(rest.substr(colon + 1));
    // An empty value is ignored, so it never clears what an earlier line set.
    if (value.empty()) continue;
    apply_line(toc, key, value);
  }
  return toc;
}

}  // namespace tarnwick::core
