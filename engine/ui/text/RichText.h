#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

// How a run of characters is drawn: its colour, its size in pixels and weight.
struct TextStyle {
  Color color;
  int size = 14;
  bool bold = false;
  bool operator==(const TextStyle&) const = default;
};

struct StyledChar {
  char32_t character;
  uint32_t byteIndex;  // where it starts in the text
  uint32_t style;      // index into StyledText::styles
};

struct StyledText {
  std::vector<StyledChar> chars;
  std::vector<TextStyle> styles;  // styles[0] is the base style
};

// Decodes UTF-8 text (invalid bytes read as U+FFFD) into characters and their styles.
// With markup, these tags set the style until their closing tag, nested:
//   <color=#RRGGBB> <color=#RRGGBBAA> <color=name> ... </color>   (a name of NamedColor)
//   <size=N> ... </size>    (N whole pixels, 1 to kMaxTagSize)
//   <b> ... </b>
// A value may be quoted ("..." or '...'). Anything else between < and > (an unknown
// tag, a bad value, a closing tag with nothing open of its kind) is text, as is a
// "<" without its ">". A tag left open lasts to the end.
StyledText ParseRichText(std::string_view text, bool markup, const TextStyle& base);

inline constexpr int kMaxTagSize = 512;

// The colour names <color=...> takes (lower case); false for an unknown name.
bool NamedColor(std::string_view name, Color& out);

}  // namespace Engine
