/*
 * Turns a text and its settings into positioned, textured glyph quads, and keeps the last result
 * for as long as it holds. The text is parsed into styled characters, measured into pieces at one
 * pixel size, broken into lines, aligned in the rectangle and then drawn. Measuring comes before
 * breaking, and best fit repeats both for each size it tries. Texture coordinates are worked out
 * last, because drawing a glyph can change the atlas that earlier glyphs sit in. The preferred
 * width and height take the same path but stop once the lines are broken.
 */
#include "engine/ui/text/TextGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ui/text/GlyphAtlas.h"
#include "engine/ui/text/LineBreak.h"
#include "engine/ui/text/RichText.h"

namespace Engine {

namespace {

// Widths and heights compare with a little slack, so a text measured to fit exactly
// still fits after float sums.
constexpr float kSlack = 0.01f;
// Marks a line in which no break place has been found yet; 0 would not do, as it is a real piece
// index.
constexpr size_t kNone = std::numeric_limits<size_t>::max();

struct Piece {
  char32_t character;
  uint32_t byteIndex;
  SizedFont* font;
  const Glyph* glyph;  // none for line ends and control characters
  Color color;
  float advance;
  BreakClass cls;
  bool newline;
};

// Indices into the Typesetter's pieces. One line's end and the next line's begin may lie apart:
// the spaces or "\n" between them belong to neither.
struct Line {
  size_t begin, end;  // pieces drawn; end leaves out trailing spaces and the "\n"
  float width;        // pen extent of [begin, end)
  float height, ascender;
};

struct Block {
  std::vector<Line> lines;
  bool brokeWord = false;  // a word longer than the width was cut
  float height = 0, width = 0;
};

// The pieces of one text at one size, and their lines.
class Typesetter {
 public:
  Typesetter(const StyledText& styled, const TextGenerationSettings& settings)
      : mStyled(styled), mSettings(settings) {}

  // Must run before Break or pieces() is of use, and again for each new size, since it replaces
  // all the pieces. Style 0 is taken as the base style: it gets the size asked for, and the others
  // keep their ratio to it. With a base of 14 and a tag of 28, trying 20 gives the tag 28 * 20 /
  // 14 = 40.
  void Measure(int size) {
    std::vector<SizedFont*> fonts(mStyled.styles.size());
    const int baseSize = mStyled.styles[0].size;
    for (size_t i = 0; i < fonts.size(); ++i) {
      const TextStyle& style = mStyled.styles[i];
      // Sizes of tags scale with the size tried (best fit).
      const int scaled = i == 0 ? size : static_cast<int>(std::lround(static_cast<double>(style.size) * size / baseSize));
      fonts[i] = &mSettings.font->At(scaled, style.bold ? FontStyle::Bold : FontStyle::Normal);
    }
    mPieces.clear();
    mPieces.reserve(mStyled.chars.size());
    for (const StyledChar& c : mStyled.chars) {
      Piece piece{c.character, c.byteIndex, fonts[c.style], nullptr, mStyled.styles[c.style].color, 0,
                  BreakClassOf(c.character), c.character == U'\n'};
      // A tab is a fixed four spaces wide, not a jump to a column. Other control characters, "\n"
      // among them, keep a null glyph and no advance.
      if (c.character == U'\t') {
        piece.glyph = &piece.font->Find(U' ');
        piece.advance = piece.glyph->advance * 4;
      } else if (c.character >= 0x20 && c.character != 0x7F) {
        piece.glyph = &piece.font->Find(c.character);
        piece.advance = piece.glyph->advance;
      }
      mPieces.push_back(piece);
    }
    mBaseFont = fonts[0];
  }

  Block Break(bool wrap, float width) const {
    Block block;
    const size_t n = mPieces.size();
    // Scan takes its start by value and writes the following start back into next, so passing next
    // twice is sound. Each call moves next by at least one piece, which is what ends the loop.
    for (size_t next = 0; next < n;) block.lines.push_back(Scan(next, wrap, width, block.brokeWord, next));
    // A "\n" at the very end opens one more line: "a\n" is two lines high, while an empty text has
    // no lines and no height.
    if (n > 0 && mPieces.back().newline) block.lines.push_back(EmptyLine(n, mPieces.back().font));
    for (auto& line : block.lines) {
      block.height += line.height;
      block.width = std::max(block.width, line.width);
    }
    return block;
  }

  // Pixels between two pieces drawn side by side.
  float Kerning(size_t left, size_t right) const {
    // Scan and Emit both add this before the right-hand piece, so the width measured is the width
    // drawn. Kerning pairs exist within one font, so a change of size or boldness gives 0.
    const Piece& a = mPieces[left];
    const Piece& b = mPieces[right];
    if (a.font != b.font || !a.glyph || !b.glyph || a.cls.space || b.cls.space) return 0;
    return a.font->Kerning(*a.glyph, *b.glyph);
  }

  const std::vector<Piece>& pieces() const { return mPieces; }

 private:
  // Here at is the number of pieces, so begin points past the last one; a reader of begin has to
  // check for that.
  Line EmptyLine(size_t at, SizedFont* font) const {
    return {at, at, 0, font->lineHeight() * mSettings.lineSpacing, font->ascender()};
  }

  // One line from begin; next is where the following line starts.
  Line Scan(size_t begin, bool wrap, float width, bool& brokeWord, size_t& next) const {
    const size_t n = mPieces.size();
    // Example with width 50, each piece 10 wide and a break allowed after the space: in "abc defg"
    // the space leaves x at 40 and ink at 30. The "d" reaches 50 and fits, the "e" would reach 60,
    // so the line ends after the space with width 30 and the next starts at "d".
    float x = 0, ink = 0;                  // pen, and pen after the last non-space
    size_t breakAfter = kNone;             // the last place a line may end
    float inkAtBreak = 0;
    size_t j = begin;
    size_t end = n;
    for (; j < n; ++j) {
      const Piece& piece = mPieces[j];
      if (piece.newline) {
        end = j;
        next = j + 1;
        break;
      }
      const float step = (j > begin ? Kerning(j - 1, j) : 0) + piece.advance;
      // Spaces may run past the edge without wrapping. The j > begin test lets a line's first
      // piece stay however narrow the rectangle is; without it a line could take nothing and Break
      // would loop forever.
      if (wrap && !piece.cls.space && j > begin && x + step > width + kSlack) {
        if (breakAfter != kNone) {
          end = breakAfter + 1;
          // Pieces after the break were already added to ink, so it goes back to its value at the
          // break.
          ink = inkAtBreak;
        } else {
          end = j;
          brokeWord = true;
        }
        next = end;
        // Spaces where a line wrapped belong to neither line.
        while (next < n && mPieces[next].cls.space) ++next;
        break;
      }
      x += step;
      if (!piece.cls.space) ink = x;
      // No break is noted just before a "\n", which ends the line by itself.
      if (j + 1 < n && !mPieces[j + 1].newline && CanBreakBetween(piece.cls, mPieces[j + 1].cls)) {
        breakAfter = j;
        inkAtBreak = ink;
      }
    }
    // The text ran out without a "\n" or a wrap; those two branches have set next themselves.
    if (j == n) next = n;
    // Trailing spaces are not drawn.
    size_t drawnEnd = std::min(end, n);
    while (drawnEnd > begin && mPieces[drawnEnd - 1].cls.space) --drawnEnd;
    Line line{begin, drawnEnd, ink, 0, 0};
    const SizedFont* tallest = nullptr;
    // A line with nothing to draw still looks at its first piece, so a blank line takes its height
    // from the font of its own "\n" or space.
    for (size_t k = begin; k < std::max(drawnEnd, begin + 1) && k < n; ++k) {
      const SizedFont* font = mPieces[k].font;
      if (!tallest || font->lineHeight() > tallest->lineHeight()) tallest = font;
      line.ascender = std::max(line.ascender, font->ascender());
    }
    if (!tallest) tallest = mBaseFont;
    // Spacing scales the height but not the ascender, so the extra room falls below the baseline.
    line.height = tallest->lineHeight() * mSettings.lineSpacing;
    return line;
  }

  // Held by reference: the styled text and the settings must outlive the Typesetter.
  const StyledText& mStyled;
  const TextGenerationSettings& mSettings;
  std::vector<Piece> mPieces;
  SizedFont* mBaseFont = nullptr;
};

// With wrapping, lines are already held to the width, so a cut word is the sign of a size too
// large; without it the widest line is compared.
bool Fits(const Block& block, const TextGenerationSettings& s) {
  const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
  if (block.height > s.rect.height + kSlack) return false;
  return wrap ? !block.brokeWord : block.width <= s.rect.width + kSlack;
}

// A binary search, which relies on a text that fits at one size fitting at smaller ones too. If 27
// is the largest that fits in 10 to 40, it tries 25, 33, 29, 27, 28 and returns 27. Swapped limits
// are put in order, and if nothing fits the smallest is returned. The setter is left measured at
// the last size tried, not the best.
int BestFitSize(Typesetter& setter, const TextGenerationSettings& s) {
  int low = std::clamp(std::min(s.resizeTextMinSize, s.resizeTextMaxSize), 1, Font::kMaxPixelSize);
  int high = std::clamp(std::max(s.resizeTextMinSize, s.resizeTextMaxSize), 1, Font::kMaxPixelSize);
  const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
  int best = low;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    setter.Measure(mid);
    if (Fits(setter.Break(wrap, s.rect.width), s)) {
      best = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return best;
}

// The anchors are numbered row by row, so the remainder is the column: MiddleRight, 5, gives 2,
// right.
float AlignX(TextAnchor anchor, const Rect& rect, float width) {
  switch (static_cast<int>(anchor) % 3) {
    case 0: return rect.xMin();
    case 1: return rect.xMin() + (rect.width - width) / 2;
    default: return rect.xMax() - width;
  }
}

// The quotient is the row. The result is the top edge of the text, with y up: in a rectangle from
// -50 to 50, text 40 high in the middle starts at -50 + (100 + 40) / 2 = 20.
float AlignTop(TextAnchor anchor, const Rect& rect, float height) {
  switch (static_cast<int>(anchor) / 3) {
    case 0: return rect.yMax();
    case 1: return rect.yMin() + (rect.height + height) / 2;
    default: return rect.yMin() + height;
  }
}

// Halves go up on both sides of zero (-0.5 gives 0), so rounding does not change direction at the
// pivot.
float Snap(float v) { return std::floor(v + 0.5f); }

// The style outside tags. Colour tags set the colour the settings' colour then tints.
TextStyle BaseStyle(const TextGenerationSettings& s) {
  TextStyle base;
  base.size = std::clamp(s.fontSize, 1, Font::kMaxPixelSize);
  base.bold = s.fontStyle == FontStyle::Bold;
  return base;
}

// Glyph and font stay with the quad so that, after everything is drawn, its place can be checked
// and its texture coordinates filled in.
struct Drawn {
  TextQuad quad;
  const Glyph* glyph;
  SizedFont* font;
};

// Quads for the lines shown; glyphs rasterised as they are first drawn.
std::vector<Drawn> Emit(const Typesetter& setter, const std::vector<Line>& lines, const std::vector<float>& starts,
                        const std::vector<float>& baselines, const Color& tint) {
  std::vector<Drawn> drawn;
  const auto& pieces = setter.pieces();
  for (size_t l = 0; l < lines.size(); ++l) {
    float pen = starts[l];
    for (size_t j = lines[l].begin; j < lines[l].end; ++j) {
      const Piece& piece = pieces[j];
      if (j > lines[l].begin) pen += setter.Kerning(j - 1, j);
      if (piece.glyph && !piece.cls.space) {
        if (const Glyph* glyph = piece.font->Rasterise(piece.character)) {
          // Just the drawn position is rounded; the pen keeps its fraction, so errors do not add
          // up. Advances of 7.4 put glyphs at 0, 7 and 15.
          const float x = Snap(pen) + static_cast<float>(glyph->left);
          const float top = baselines[l] + static_cast<float>(glyph->top);
          TextQuad quad{{x, top - static_cast<float>(glyph->rect.height)},
                        {x + static_cast<float>(glyph->rect.width), top},
                        {},
                        {},
                        {piece.color.r * tint.r, piece.color.g * tint.g, piece.color.b * tint.b,
                         piece.color.a * tint.a},
                        0};
          drawn.push_back({quad, glyph, piece.font});
        }
      }
      // Moves on even when nothing was drawn, so spaces and glyphs that could not be rasterised
      // keep their room.
      pen += piece.advance;
    }
  }
  return drawn;
}

// A glyph's place holds while its atlas has been cleared no more times than when the glyph was put
// there.
bool AllPlaced(const std::vector<Drawn>& drawn) {
  return std::all_of(drawn.begin(), drawn.end(),
                     [](const Drawn& d) { return d.glyph->placedAt == d.font->atlas()->clears(); });
}

void Typeset(const std::string& text, const TextGenerationSettings& s, TextLayout& out) {
  out = TextLayout();
  if (!s.font) return;
  const TextStyle base = BaseStyle(s);
  const StyledText styled = ParseRichText(text, s.richText, base);
  Typesetter setter(styled, s);
  const int size = s.resizeTextForBestFit ? BestFitSize(setter, s) : base.size;
  // Needed after best fit too, whose last trial may have been another size.
  setter.Measure(size);
  out.fontSize = size;
  const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
  Block block = setter.Break(wrap, s.rect.width);

  std::vector<Line>& lines = block.lines;
  float shownHeight = 0;
  if (s.verticalOverflow == VerticalWrapMode::Truncate) {
    size_t kept = 0;
    // Keeps whole lines from the top: with a height of 100 and lines of 40, two stay and
    // shownHeight is 80. Alignment then uses the height kept, not that of the full text.
    while (kept < lines.size() && shownHeight + lines[kept].height <= s.rect.height + kSlack)
      shownHeight += lines[kept++].height;
    lines.resize(kept);
  } else {
    shownHeight = block.height;
  }

  const float top = Snap(AlignTop(s.alignment, s.rect, shownHeight));
  std::vector<float> starts, baselines;
  float y = top;
  float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
  for (const Line& line : lines) {
    const float start = Snap(AlignX(s.alignment, s.rect, line.width));
    starts.push_back(start);
    baselines.push_back(Snap(y - line.ascender));
    // The empty line after a final "\n" has no piece, so it starts at the end of the text.
    out.lines.push_back({setter.pieces().empty() || line.begin >= setter.pieces().size()
                             ? static_cast<uint32_t>(text.size())
                             : setter.pieces()[line.begin].byteIndex,
                         line.height, y});
    left = std::min(left, start);
    right = std::max(right, start + line.width);
    y -= line.height;
  }
  // Without lines the extremes above would still hold their starting values; the bounds become an
  // empty rectangle at the anchor.
  if (lines.empty()) left = right = AlignX(s.alignment, s.rect, 0);
  out.bounds = Rect::MinMaxRect(left, top - shownHeight, right, top);

  // A glyph drawn late may clear a full atlas, losing the places of those drawn
  // before it: once more, and whatever is still lost is left out.
  std::vector<Drawn> drawn = Emit(setter, lines, starts, baselines, s.color);
  if (!AllPlaced(drawn)) drawn = Emit(setter, lines, starts, baselines, s.color);
  out.quads.reserve(drawn.size());
  for (Drawn& d : drawn) {
    GlyphAtlas* atlas = d.font->atlas();
    if (d.glyph->placedAt != atlas->clears()) continue;
    auto it = std::find(out.atlases.begin(), out.atlases.end(), atlas);
    // Taken before push_back, which may invalidate the iterator. For a new atlas the distance
    // equals the list's size, which is the index it is about to get.
    d.quad.atlas = static_cast<uint32_t>(it - out.atlases.begin());
    if (it == out.atlases.end()) out.atlases.push_back(atlas);
    // The size is read now that all glyphs are drawn, as an atlas that grew meanwhile would make
    // earlier fractions wrong.
    const float w = static_cast<float>(atlas->width()), h = static_cast<float>(atlas->height());
    const AtlasRect& r = d.glyph->rect;
    d.quad.uvMin = {static_cast<float>(r.x) / w, static_cast<float>(r.y + r.height) / h};
    d.quad.uvMax = {static_cast<float>(r.x + r.width) / w, static_cast<float>(r.y) / h};
    out.quads.push_back(d.quad);
  }
}

}  // namespace

// mGenerations runs parallel to mLayout.atlases, so both must be replaced together. Fonts compare
// by pointer, as shared_ptr does.
bool TextGenerator::StillValid(const std::string& text, const TextGenerationSettings& settings) const {
  if (!mCached || !(settings == mSettings) || text != mText) return false;
  for (size_t i = 0; i < mLayout.atlases.size(); ++i)
    if (mLayout.atlases[i]->generation() != mGenerations[i]) return false;
  return true;
}

// The reference returned is to the member, so the next call that lays out again overwrites what it
// shows.
const TextLayout& TextGenerator::Populate(const std::string& text, const TextGenerationSettings& settings) {
  if (StillValid(text, settings)) return mLayout;
  Typeset(text, settings, mLayout);
  mText = text;
  mSettings = settings;
  // Read after Typeset, whose own drawing may change the atlases; earlier values would make the
  // new layout look stale at once.
  mGenerations.clear();
  for (GlyphAtlas* atlas : mLayout.atlases) mGenerations.push_back(atlas->generation());
  mCached = true;
  ++mLayoutCount;
  return mLayout;
}

float TextGenerator::Measure(Measured& cache, const std::string& text, const TextGenerationSettings& settings,
                             bool width) {
  // Each cache holds one result, and width and height have their own, so asking for both in turn
  // keeps both. No atlas is checked, since the result holds no glyph places.
  if (cache.valid && cache.settings == settings && cache.text == text) return cache.value;
  float value = 0;
  if (settings.font) {
    const TextStyle base = BaseStyle(settings);
    const StyledText styled = ParseRichText(text, settings.richText, base);
    Typesetter setter(styled, settings);
    setter.Measure(base.size);
    // A preferred width is that of unwrapped lines, so the rectangle's width plays no part in it.
    const bool wrap = !width && settings.horizontalOverflow == HorizontalWrapMode::Wrap;
    const Block block = setter.Break(wrap, settings.rect.width);
    value = width ? block.width : block.height;
  }
  cache = {true, text, settings, value};
  return value;
}

float TextGenerator::GetPreferredWidth(const std::string& text, const TextGenerationSettings& settings) {
  return Measure(mPreferredWidth, text, settings, true);
}

// When wrapping, the result depends on settings.rect.width, so that has to be set before asking.
float TextGenerator::GetPreferredHeight(const std::string& text, const TextGenerationSettings& settings) {
  return Measure(mPreferredHeight, text, settings, false);
}

}  // namespace Engine
