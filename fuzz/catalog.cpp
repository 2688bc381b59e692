// Fuzz target: bytes are read as an addons catalog (a whole document). What
// reads must hold only entries with downloads and no picked source; every
// entry's texts are then searched for words of the input, and the search must
// agree with a plain search over texts lower-cased beforehand.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog.h"
#include "core/search.h"
#include "core/text.h"

using namespace tarnwick::core;

namespace {

// Each character of a well-formed text lowered on its own, and where each
// character starts in the result.
void lower_each(std::string_view text, std::string& lowered, std::vector<std::size_t>& starts) {
  const std::string_view valid = text;
  for (std::size_t i = 0; i < valid.size();) {
    const unsigned char b = static_cast<unsigned char>(valid[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = b < 0x80 ? b : b < 0xE0 ? b & 0x1F : b < 0xF0 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    starts.push_back(lowered.size());
    char32_t out[3];
    const int n = lower_character(c, out);
    for (int k = 0; k < n; ++k) append_utf8(lowered, out[k]);
    i += len;
  }
}

bool plain_matches(const std::vector<std::string>& terms, const std::vector<std::string_view>& texts) {
  for (const auto& term : terms) {
    bool found = false;
    for (const auto text : texts) {
      std::string lowered;
      std::vector<std::size_t> starts;
      lower_each(text, lowered, starts);
      for (const std::size_t s : starts) {
        if (std::string_view(lowered).substr(s).starts_with(term)) {
          found = true;
          break;
        }
      }
      if (found) break;
    }
    if (!found) return false;
  }
  return true;
}

void check_search(const std::vector<std::string>& terms, const std::vector<std::string_view>& texts) {
  const bool matched = search_matches(terms, texts);
  // Broken UTF-8 is compared nowhere else; the search only has to survive it.
  for (const auto text : texts) {
    if (!is_valid_utf8(text)) return;
  }
  if (matched != plain_matches(terms, texts)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> terms;
  const std::string head = lossy_utf8(bytes.substr(0, 64));
  for (const auto word : split_space(head)) {
    if (terms.size() == 3) break;
    terms.push_back(lower_unicode(word));
  }
  auto catalog = read_catalog(bytes);
  if (!catalog) {
    if (catalog.error().kind == ErrorKind::Catalog && (!catalog.error().source || catalog.error().source->text.empty())) {
      std::abort();
    }
    // The input itself, split in lines, is searched.
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at <= bytes.size() && lines.size() < 8;) {
      const auto end = std::min(bytes.find('\n', at), bytes.size());
      lines.push_back(bytes.substr(at, end - at));
      at = end + 1;
    }
    check_search(terms, lines);
    return 0;
  }
  if (catalog->version != catalog_format_version) std::abort();
  for (const Entry& entry : catalog->entries) {
    if (entry.downloads.empty() || entry.picked_source) std::abort();
    std::vector<std::string_view> texts{entry.name, entry.description};
    for (const Folder& folder : entry.downloads.front().folders) texts.push_back(folder.name);
    check_search(terms, texts);
  }
  return 0;
}
