/*
 * Holds the program's icons as SVG source text built into the program, and turns each into a
 * toolkit SVG handle on first use. The five line icons share a wrapper macro that sets a 24-unit
 * view box and a black stroke. The knob and the emblem are complete documents with their own
 * fills. `SOURCES` lists them in the order of the `Icon` enumerators, which lets both lookups
 * index the array by the enum's numeric value.
 */
#include "src/views/icons.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwick {

namespace {

// Line icons: one colour, which the button's text colour replaces.
#define LINE_ICON(body)                                                                                        \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#000\" "               \
  "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" body "</svg>"

// `LINE_ICON` splices the path data between the opening and closing tags at compile time. Each
// icon therefore stays a single string literal, usable as a `constexpr` `string_view`.
constexpr std::string_view PENCIL = LINE_ICON(
    "<path d=\"M4 20l1.2-4.8L15.6 4.8a2 2 0 0 1 2.8 0l.8.8a2 2 0 0 1 0 2.8L8.8 18.8z\"/>"
    "<path d=\"M13.6 6.8l3.6 3.6\"/><path d=\"M5.2 15.2l3.6 3.6\"/>");

constexpr std::string_view PLUS = LINE_ICON("<path d=\"M12 5v14\"/><path d=\"M5 12h14\"/>");

constexpr std::string_view TRASH = LINE_ICON(
    "<path d=\"M4 7h16\"/><path d=\"M9.5 7V4.5h5V7\"/>"
    "<path d=\"M6 7l1.1 12.3A1.8 1.8 0 0 0 8.9 21h6.2a1.8 1.8 0 0 0 1.8-1.7L18 7\"/>"
    "<path d=\"M10 11v6\"/><path d=\"M14 11v6\"/>");

constexpr std::string_view FOLDER = LINE_ICON(
    "<path d=\"M3 6.5A1.5 1.5 0 0 1 4.5 5h4.3l2 2.2h8.7A1.5 1.5 0 0 1 21 8.7v9.8a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 "
    "1.5 0 0 1 3 18.5z\"/><path d=\"M3 10h18\"/>");

constexpr std::string_view REFRESH = LINE_ICON(
    "<path d=\"M4.6 10.6A7.6 7.6 0 0 1 17.6 6.6\"/><path d=\"M18.2 2.8v4.4h-4.4\"/>"
    "<path d=\"M19.4 13.4A7.6 7.6 0 0 1 6.4 17.4\"/><path d=\"M5.8 21.2v-4.4h4.4\"/>");

#undef LINE_ICON

// Unlike the line icons, the knob declares a 16 by 16 size and fills its shapes with fixed colours
// instead of a stroke.
constexpr std::string_view KNOB =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
    "<path d=\"M8 .5L15.5 8 8 15.5.5 8z\" fill=\"#1a1918\"/>"
    "<path d=\"M8 2L14 8 8 14 2 8z\" fill=\"#8a8680\"/>"
    "<path d=\"M8 3.5L12.5 8 8 12.5 3.5 8z\" fill=\"#353230\"/>"
    "<path d=\"M8 5.5L10.5 8 8 10.5 5.5 8z\" fill=\"#686460\"/>"
    "</svg>";

// A scroll of parchment between two rollers, sealed with red wax, tilted.
constexpr std::string_view EMBLEM =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\">"
    "<defs>"
    "<linearGradient id=\"paper\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
    "<stop offset=\"0\" stop-color=\"#fcefc7\"/><stop offset=\"0.55\" stop-color=\"#ecd296\"/>"
    "<stop offset=\"1\" stop-color=\"#c79c55\"/></linearGradient>"
    "<linearGradient id=\"roller\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
    "<stop offset=\"0\" stop-color=\"#4a2a12\"/><stop offset=\"0.45\" stop-color=\"#e9c77a\"/>"
    "<stop offset=\"1\" stop-color=\"#3e220e\"/></linearGradient>"
    "<radialGradient id=\"knob\" cx=\"0.38\" cy=\"0.35\" r=\"0.7\">"
    "<stop offset=\"0\" stop-color=\"#fff1a8\"/><stop offset=\"0.5\" stop-color=\"#f0b820\"/>"
    "<stop offset=\"1\" stop-color=\"#8a5a06\"/></radialGradient>"
    "<radialGradient id=\"wax\" cx=\"0.4\" cy=\"0.35\" r=\"0.7\">"
    "<stop offset=\"0\" stop-color=\"#e5503f\"/><stop offset=\"1\" stop-color=\"#590b09\"/></radialGradient>"
    "</defs>"
    "<g transform=\"rotate(-14 128 128)\" stroke=\"#3a2210\" stroke-width=\"5\" stroke-linejoin=\"round\">"
    "<path d=\"M64 52C72 78 58 104 66 128S74 180 64 204H192C184 178 198 152 190 128S182 76 192 52Z\" "
    "fill=\"url(#paper)\"/>"
    "<g fill=\"none\" stroke=\"#7a5226\" stroke-width=\"5\" stroke-linecap=\"round\">"
    "<path d=\"M90 86H166\"/><path d=\"M90 110H160\"/><path d=\"M90 134H168\"/><path d=\"M90 158H138\"/></g>"
    "<rect x=\"48\" y=\"38\" width=\"160\" height=\"22\" rx=\"11\" fill=\"url(#roller)\"/>"
    "<rect x=\"48\" y=\"196\" width=\"160\" height=\"22\" rx=\"11\" fill=\"url(#roller)\"/>"
    "<circle cx=\"40\" cy=\"49\" r=\"12\" fill=\"url(#knob)\"/><circle cx=\"216\" cy=\"49\" r=\"12\" fill=\"url(#knob)\"/>"
    "<circle cx=\"40\" cy=\"207\" r=\"12\" fill=\"url(#knob)\"/><circle cx=\"216\" cy=\"207\" r=\"12\" "
    "fill=\"url(#knob)\"/>"
    "<path d=\"M150 188L140 234L156 224L166 238L170 192Z\" fill=\"#9e1712\"/>"
    "<path d=\"M180 190L192 232L200 218L214 226L198 186Z\" fill=\"#b81d16\"/>"
    "<path d=\"M176 146C194 146 204 158 202 174C206 190 192 204 174 202C156 206 144 192 148 176C144 160 158 144 176 "
    "146Z\" fill=\"url(#wax)\"/>"
    "<path d=\"M176 158L180.5 169.5L192.5 170L183 177.5L186.5 189L176 182.5L165.5 189L169 177.5L159.5 170L171.5 "
    "169.5Z\" fill=\"#ffd9c4\" stroke=\"none\"/>"
    "</g></svg>";

// The order here must follow the `Icon` enumerators one for one. Swapping two entries would give
// callers the wrong drawing without any compile error, and the size 7 must match the enumerator
// count.
constexpr std::array<std::string_view, 7> SOURCES{PENCIL, PLUS, TRASH, FOLDER, REFRESH, KNOB, EMBLEM};

}  // namespace

// The enum value is used directly as the index into `SOURCES`, so only the declared enumerators
// map to a drawing.
std::string_view icon_source(Icon icon) { return SOURCES[static_cast<std::size_t>(icon)]; }

const toolkit::SvgHandle& icon_handle(Icon icon) {
  // There is one handle and one `once_flag` per icon, both static, so the handles live for the
  // whole program and the returned references stay valid.
  static std::array<toolkit::SvgHandle, SOURCES.size()> handles;
  static std::array<std::once_flag, SOURCES.size()> made;
  const auto i = static_cast<std::size_t>(icon);
  // `call_once` parses each icon at most once, even if several threads ask together. A thread
  // arriving during parsing waits for it to finish before reading the handle.
  std::call_once(made[i], [i] {
    const std::string_view text = SOURCES[i];
    // The SVG text is copied into an owned byte vector because the handle is built from `Bytes`,
    // while the source is only a view of the literal.
    handles[i] = toolkit::SvgHandle::from_memory(toolkit::Bytes(std::vector<std::uint8_t>(text.begin(), text.end())));
  });
  return handles[i];
}

}  // namespace tarnwick
