#pragma once
// Values that flow through formatting: strings, numbers, and "none" (what an
// unresolvable expression gives; it is written as `{...}`).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace fluent {

struct Number {
  Number() = default;
  Number(double v, int min_fraction_digits = 0, std::optional<int> max_fraction_digits = std::nullopt)
      : value(v), minimum_fraction_digits(min_fraction_digits), maximum_fraction_digits(max_fraction_digits) {}

  double value = 0;
  int minimum_fraction_digits = 0;
  std::optional<int> maximum_fraction_digits;

  // Plain decimal form: no grouping, "." as the separator, no exponent
  // ("1000000", "1.5", "-0.25"); at least the minimum fraction digits.
  std::string format() const;
};

// What an argument can be: a string or a number.
using ArgValue = std::variant<std::string, Number>;

// Named arguments for formatting a message, in the order given.
class Args {
 public:
  Args() = default;
  Args& set(std::string name, std::string value);
  Args& set(std::string name, const char* value) { return set(std::move(name), std::string(value)); }
  Args& set(std::string name, double value);
  Args& set(std::string name, Number value);
  const ArgValue* get(std::string_view name) const;
  bool empty() const { return values_.empty(); }
  const std::vector<std::pair<std::string, ArgValue>>& values() const { return values_; }

 private:
  std::vector<std::pair<std::string, ArgValue>> values_;
};

}  // namespace fluent
