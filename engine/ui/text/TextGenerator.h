#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/core/Rect.h"
#include "engine/ui/text/Font.h"

namespace Engine {

class GlyphAtlas;

enum class TextAnchor : int32_t {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};
constexpr auto EnumNamesOf(TextAnchor) {
  using enum TextAnchor;
  return EnumTable<TextAnchor>({{UpperLeft, "UpperLeft"}, {UpperCenter, "UpperCenter"}, {UpperRight, "UpperRight"},
                                {MiddleLeft, "MiddleLeft"}, {MiddleCenter, "MiddleCenter"},
                                {MiddleRight, "MiddleRight"}, {LowerLeft, "LowerLeft"},
                                {LowerCenter, "LowerCenter"}, {LowerRight, "LowerRight"}});
}
// Wrap: lines end at the rectangle's width; Overflow: only at "\n".
enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };
constexpr auto EnumNamesOf(HorizontalWrapMode) {
  using enum HorizontalWrapMode;
  return EnumTable<HorizontalWrapMode>({{Wrap, "Wrap"}, {Overflow, "Overflow"}});
}
// Truncate: lines that do not fit in the rectangle's height whole are dropped.
enum class VerticalWrapMode : int32_t { Truncate = 0, Overflow = 1 };
constexpr auto EnumNamesOf(VerticalWrapMode) {
  using enum VerticalWrapMode;
  return EnumTable<VerticalWrapMode>({{Truncate, "Truncate"}, {Overflow, "Overflow"}});
}

struct TextGenerationSettings {
  std::shared_ptr<Font> font;
  int fontSize = 14;  // pixels (an em)
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1;  // times the font's line height
  bool richText = true;   // tags as ParseRichText reads them
  Color color;            // outside colour tags
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  // Best fit: the largest whole size from resizeTextMinSize to resizeTextMaxSize at
  // which the text fits the rectangle (no word broken, no line dropped or past the
  // edge), else the smallest. Size tags scale with it (a tag's size times the chosen
  // size over fontSize).
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  // The rectangle, relative to its pivot as RectTransform::rect() gives it (y up).
  Rect rect{-50, -50, 100, 100};

  bool operator==(const TextGenerationSettings&) const = default;
};

// One glyph's rectangle. Positions are relative to the pivot (x right, y up); texture
// coordinates are fractions of the atlas with (0, 0) at its first pixel (top-left,
// rows going down), so uvMin, at min (the bottom-left), has the larger v.
struct TextQuad {
  Vector2 min, max;
  Vector2 uvMin, uvMax;
  Color color;
  uint32_t atlas;  // index into TextLayout::atlases
};

struct TextLine {
  uint32_t startIndex;  // byte offset in the text of the line's first character
  float height;         // line height times the spacing
  float topY;           // relative to the pivot
};

struct TextLayout {
  std::vector<TextQuad> quads;
  std::vector<GlyphAtlas*> atlases;  // what the quads draw from (the font's, by size and style)
  std::vector<TextLine> lines;       // the lines shown
  Rect bounds;     // the lines shown: their pen extent (trailing spaces left out) and heights
  int fontSize = 0;  // the size drawn at (best fit's choice)
};

// Lays out texts. An unchanged call (the same text and settings, and no atlas it drew
// from grown or cleared since) returns the previous layout without laying out again,
// so a caller may ask every frame. Main thread.
class TextGenerator {
 public:
  const TextLayout& Populate(const std::string& text, const TextGenerationSettings& settings);
  const TextLayout& layout() const { return mLayout; }
  // Layouts made so far: a caller rebuilds its mesh when this moved.
  uint64_t layoutCount() const { return mLayoutCount; }
  // The width of the text's widest line without wrapping, and the height of all its
  // lines wrapped to the rectangle's width as settings say, nothing dropped; at
  // fontSize, best fit aside.
  float GetPreferredWidth(const std::string& text, const TextGenerationSettings& settings);
  float GetPreferredHeight(const std::string& text, const TextGenerationSettings& settings);
  // Forgets the cached layout: the next Populate lays out again.
  void Invalidate() { mCached = false; }

 private:
  struct Measured {
    bool valid = false;
    std::string text;
    TextGenerationSettings settings;
    float value = 0;
  };
  float Measure(Measured& cache, const std::string& text, const TextGenerationSettings& settings, bool width);
  bool StillValid(const std::string& text, const TextGenerationSettings& settings) const;

  TextLayout mLayout;
  bool mCached = false;
  std::string mText;
  TextGenerationSettings mSettings;
  std::vector<uint64_t> mGenerations;  // of mLayout.atlases when laid out
  uint64_t mLayoutCount = 0;
  Measured mPreferredWidth, mPreferredHeight;
};

}  // namespace Engine
