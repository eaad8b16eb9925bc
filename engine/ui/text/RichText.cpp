/*
 * Turns text with optional markup into a flat list of characters, each pointing at an entry in a
 * table of styles. At each "<", ReadTag recognises a tag and StyleStack applies it; if either
 * refuses, the "<" is decoded as an ordinary character. After an applied tag the resulting style
 * is looked up among recent entries, or appended, and following characters use its index.
 */
#include "engine/ui/text/RichText.h"

#include <optional>
#include <string>

#include "engine/core/Format.h"
#include "engine/ui/text/Utf8.h"

namespace Engine {

namespace {

struct Named {
  const char* name;
  uint32_t rgba;
};
// Packed as 0xRRGGBBAA, the order FromRgba unpacks.
constexpr Named kNamedColors[] = {
    {"aqua", 0x00FFFFFF},     {"black", 0x000000FF},  {"blue", 0x0000FFFF},      {"brown", 0xA52A2AFF},
    {"cyan", 0x00FFFFFF},     {"darkblue", 0x0000A0FF}, {"fuchsia", 0xFF00FFFF}, {"gray", 0x808080FF},
    {"green", 0x008000FF},    {"grey", 0x808080FF},   {"lightblue", 0xADD8E6FF}, {"lime", 0x00FF00FF},
    {"magenta", 0xFF00FFFF},  {"maroon", 0x800000FF}, {"navy", 0x000080FF},      {"olive", 0x808000FF},
    {"orange", 0xFFA500FF},   {"purple", 0x800080FF}, {"red", 0xFF0000FF},       {"silver", 0xC0C0C0FF},
    {"teal", 0x008080FF},     {"white", 0xFFFFFFFF},  {"yellow", 0xFFFF00FF},
};

// Red is in the top byte and alpha in the lowest; each is scaled to 0..1, so 0x80 becomes 128 /
// 255, about 0.502.
Color FromRgba(uint32_t rgba) {
  auto channel = [rgba](int shift) { return static_cast<float>((rgba >> shift) & 0xFF) / 255.0f; };
  return {channel(24), channel(16), channel(8), channel(0)};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Color> ParseColor(std::string_view value) {
  if (!value.empty() && value[0] == '#') {
    value.remove_prefix(1);
    if (value.size() != 6 && value.size() != 8) return std::nullopt;
    uint32_t rgba = 0;
    for (char c : value) {
      const int digit = HexDigit(c);
      if (digit < 0) return std::nullopt;
      // Each digit moves the earlier ones up four bits, so eight digits exactly fill the 32 bits.
      rgba = (rgba << 4) | static_cast<uint32_t>(digit);
    }
    // Six digits carry no alpha, so an opaque one is appended: "#FF8000" reads as 0x00FF8000 and
    // becomes 0xFF8000FF.
    if (value.size() == 6) rgba = (rgba << 8) | 0xFF;
    return FromRgba(rgba);
  }
  Color named;
  if (NamedColor(value, named)) return named;
  return std::nullopt;
}

std::optional<int> ParseSize(std::string_view value) {
  int size = 0;
  // Digits are checked before parsing, so signs, spaces and decimal points are refused whatever
  // the parser accepts.
  for (char c : value)
    if (c < '0' || c > '9') return std::nullopt;
  if (value.empty() || !Format::TryParseInt(std::string(value), size)) return std::nullopt;
  if (size < 1 || size > kMaxTagSize) return std::nullopt;
  return size;
}

enum class TagKind { Color, Size, Bold };
struct TagName {
  const char* name;
  TagKind kind;
  bool hasValue;
};
constexpr TagName kTags[] = {{"color", TagKind::Color, true}, {"size", TagKind::Size, true}, {"b", TagKind::Bold, false}};

// How many of the newest styles are compared before a new one is added.
constexpr size_t kStylesSearched = 32;

// Longer than any tag we know, with its value: past it a "<" is text.
constexpr size_t kLongestTag = 64;

struct Tag {
  TagKind kind;
  bool closing;
  // A view into the parsed text, without its quotes; it must not outlive that text.
  std::string_view value;
  size_t length;  // bytes from "<" to ">" inclusive
};

std::optional<Tag> ReadTag(std::string_view text, size_t at) {
  const size_t end = text.find('>', at);
  if (end == std::string_view::npos || end - at > kLongestTag) return std::nullopt;
  std::string_view inside = text.substr(at + 1, end - at - 1);
  const bool closing = !inside.empty() && inside.front() == '/';
  if (closing) inside.remove_prefix(1);
  const size_t equals = inside.find('=');
  // Without "=", equals is npos and substr takes the whole of the inside as the name.
  const std::string_view name = inside.substr(0, equals);
  std::string_view value = equals == std::string_view::npos ? std::string_view() : inside.substr(equals + 1);
  for (const auto& tag : kTags) {
    if (name != tag.name) continue;
    const bool valued = equals != std::string_view::npos;
    // A closing tag may not carry a value, and an opening tag must have one exactly when its kind
    // needs it. So "</color>" passes, while "</color=red>", "<size>" and "<b=1>" stay text.
    if (closing ? valued : valued != tag.hasValue) return std::nullopt;
    // Two characters at least, so that a lone quote is not taken as both the opening and the
    // closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return Tag{tag.kind, closing, value, end - at + 1};
  }
  return std::nullopt;
}

// The open tags, innermost last per kind.
class StyleStack {
 public:
  // Each kind nests independently, so tags may cross: in "<color=red><b>x</color>y</b>", y is bold
  // in the base colour.
  explicit StyleStack(const TextStyle& base) : mBase(base) {}

  // False when the tag changes nothing (a bad value, or a closing tag with nothing open).
  bool Apply(const Tag& tag) {
    switch (tag.kind) {
      case TagKind::Color:
        if (tag.closing) return Pop(mColors);
        // The comma operator pushes the value and then returns true.
        if (auto color = ParseColor(tag.value)) return mColors.push_back(*color), true;
        return false;
      case TagKind::Size:
        if (tag.closing) return Pop(mSizes);
        if (auto size = ParseSize(tag.value)) return mSizes.push_back(*size), true;
        return false;
      case TagKind::Bold:
        if (!tag.closing) return ++mBold, true;
        if (mBold == 0) return false;
        return --mBold, true;
    }
    return false;
  }
  TextStyle Current() const {
    TextStyle style = mBase;
    if (!mColors.empty()) style.color = mColors.back();
    if (!mSizes.empty()) style.size = mSizes.back();
    // A bold base stays bold, as closing tags only undo bold opened by markup.
    style.bold = mBase.bold || mBold > 0;
    return style;
  }

 private:
  template <class T>
  static bool Pop(std::vector<T>& stack) {
    if (stack.empty()) return false;
    stack.pop_back();
    return true;
  }
  TextStyle mBase;
  std::vector<Color> mColors;
  std::vector<int> mSizes;
  int mBold = 0;
};

}  // namespace

// The match is exact, so "Red" is unknown. On failure out is left untouched.
bool NamedColor(std::string_view name, Color& out) {
  for (const auto& named : kNamedColors) {
    if (name == named.name) {
      out = FromRgba(named.rgba);
      return true;
    }
  }
  return false;
}

StyledText ParseRichText(std::string_view text, bool markup, const TextStyle& base) {
  StyledText out;
  out.styles.push_back(base);
  // A character takes at least one byte, so the byte count is an upper limit.
  out.chars.reserve(text.size());
  StyleStack stack(base);
  uint32_t style = 0;
  for (size_t at = 0; at < text.size();) {
    if (markup && text[at] == '<') {
      if (auto tag = ReadTag(text, at); tag && stack.Apply(*tag)) {
        const TextStyle now = stack.Current();
        // A tag that leaves the style equal, such as red inside red, is consumed without touching
        // the table.
        if (!(now == out.styles[style])) {
          // Styles come back often (closing a tag): reuse an equal recent one; the
          // search is bounded, so a text of many tags stays linear.
          style = static_cast<uint32_t>(out.styles.size());
          // style starts at the table's size, meaning no match. The scan runs backwards from the
          // newest entry and does not stop at a match, so the oldest equal one within the window
          // wins.
          for (size_t i = out.styles.size(); i-- > 0 && out.styles.size() - i <= kStylesSearched;)
            if (out.styles[i] == now) style = static_cast<uint32_t>(i);
          // The base style is checked separately because it may have dropped out of the search
          // window, yet is what closing the last tag returns to.
          if (out.styles[0] == now) style = 0;
          if (style == out.styles.size()) out.styles.push_back(now);
        }
        at += tag->length;
        continue;
      }
    }
    const auto start = static_cast<uint32_t>(at);
    // NextUtf8 moves at past the character, so the start is saved first and the loop has no step
    // of its own.
    const char32_t c = NextUtf8(text, at);
    out.chars.push_back({c, start, style});
  }
  return out;
}

}  // namespace Engine
