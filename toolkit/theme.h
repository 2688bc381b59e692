#pragma once
// The theme: six palette colours, and the extended palette of shades that the
// widgets' default styles draw with, derived from them.
#include <memory>
#include <string>

#include "toolkit/core/color.h"

namespace toolkit {

struct Palette {
  Color background;
  Color text;
  Color primary;
  Color success;
  Color warning;
  Color danger;
  friend bool operator==(const Palette&, const Palette&) = default;
};

namespace palette {

// A colour with the text colour that reads well on it.
struct Pair {
  Color color;
  Color text;
};

// Levels that step from the background toward the text colour, from the
// background itself (base) to the strongest contrast.
struct Background {
  Pair base, weakest, weaker, weak, neutral, strong, stronger, strongest;
};

// A colour (base), a dimmer form (weak) and a form with more contrast (strong).
struct Shades {
  Pair base, weak, strong;
};

struct Extended {
  Background background;
  Shades primary;
  Shades secondary;  // a dim grey between background and text
  Shades success;
  Shades warning;
  Shades danger;
  bool is_dark = true;
};

Extended generate(const Palette& palette);

// Of the palette's text and background colours (else black and white), the
// one that reads best on `color`.
Color readable_text(const Palette& palette, const Color& color);

}  // namespace palette

// A made theme is shared by a reference count; copies are cheap.
class Theme {
 public:
  // The toolkit's dark theme.
  Theme();
  static Theme custom(std::string name, Palette palette);
  static Theme dark();
  static Theme light();

  const std::string& name() const { return data_->name; }
  const Palette& palette() const { return data_->palette; }
  const palette::Extended& extended() const { return data_->extended; }

 private:
  struct Data {
    std::string name;
    Palette palette;
    palette::Extended extended;
  };
  explicit Theme(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  std::shared_ptr<const Data> data_;
};

}  // namespace toolkit
