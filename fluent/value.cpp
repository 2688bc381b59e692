/*
 * Number::format writes plain decimal text with std::to_chars, then trims or pads the fraction to
 * the digit limits. Args holds name and value pairs in a vector with a linear lookup. set replaces
 * a value in place, so each name keeps the position where it was first set.
 */
#include "fluent/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace fluent {

std::string Number::format() const {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  // Like Intl.NumberFormat, fraction digits are capped at 100.
  const int min_digits = std::clamp(minimum_fraction_digits, 0, 100);
  // Fixed form of the largest double is about 309 integer digits, plus a sign and up to 100
  // fraction digits, which fits here.
  char buf[1024];
  std::to_chars_result r;
  if (maximum_fraction_digits) {
    const int digits = std::clamp(*maximum_fraction_digits, 0, 100);
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
  } else {
    // The shortest text that reads back as the same double.
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  }
  // If fixed form still fails, the shortest general form is used, and that may carry an exponent.
  if (r.ec != std::errc()) r = std::to_chars(buf, buf + sizeof buf, value);
  std::string out(buf, r.ptr);
  auto dot = out.find('.');
  // Trimming applies only with a maximum, because the shortest form has no trailing zeros. With
  // value 1.5, max 3 and min 0, "1.500" becomes "1.5"; with value 2 and max 2, "2.00" becomes "2".
  if (maximum_fraction_digits && dot != std::string::npos) {
    // Drop trailing zeros beyond the minimum.
    std::size_t keep = dot + 1 + static_cast<std::size_t>(min_digits);
    while (out.size() > keep && out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    dot = out.find('.');
  }
  // Padding example: value 2, min 2 and no maximum goes from "2" to "2." and then to "2.00".
  if (min_digits > 0) {
    if (dot == std::string::npos) {
      out += '.';
      dot = out.size() - 1;
    }
    const std::size_t have = out.size() - dot - 1;
    if (have < static_cast<std::size_t>(min_digits)) {
      out.append(static_cast<std::size_t>(min_digits) - have, '0');
    }
  }
  // Negative zero is written as zero.
  if (out[0] == '-' && out.find_first_not_of("0.", 1) == std::string::npos) out.erase(0, 1);
  return out;
}

// Lookup is a linear scan by exact name. A repeated name overwrites the value and keeps its
// original slot.
Args& Args::set(std::string name, std::string value) {
  for (auto& [n, v] : values_) {
    if (n == name) {
      v = std::move(value);
      return *this;
    }
  }
  values_.emplace_back(std::move(name), std::move(value));
  return *this;
}

// A bare double carries no fraction limits, so it formats in its shortest form and selects plurals
// from the raw value.
Args& Args::set(std::string name, double value) { return set(std::move(name), Number{value, 0, std::nullopt}); }

Args& Args::set(std::string name, Number value) {
  for (auto& [n, v] : values_) {
    if (n == name) {
      v = value;
      return *this;
    }
  }
  values_.emplace_back(std::move(name), value);
  return *this;
}

// The pointer refers into the vector, so a later set that appends a new name can leave it
// dangling.
const ArgValue* Args::get(std::string_view name) const {
  for (const auto& [n, v] : values_) {
    if (n == name) return &v;
  }
  return nullptr;
}

}  // namespace fluent
