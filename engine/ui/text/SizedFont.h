#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/ui/text/GlyphAtlas.h"

namespace Engine {

class FontFace;

// One face of a font's fallback chain, as a style draws it.
struct FaceLink {
  FontFace* face;
  bool embolden;  // bold drawn by thickening the outlines (no bold face of its own)
};

// A character's glyph at a size: which face of the chain draws it, its advance, and
// where it is in the atlas once rasterised.
struct Glyph {
  const FontFace* face = nullptr;
  uint32_t index = 0;   // the glyph's index in face (0: the face's missing-glyph box)
  uint32_t link = 0;    // face's place in the chain
  float advance = 0;    // pixels
  // Set by rasterising; valid while placedAt equals the atlas's clears().
  AtlasRect rect;
  int left = 0, top = 0;  // the bitmap's offset from the pen: right, and up from the baseline
  uint64_t placedAt = kNotPlaced;
  bool blank = false;  // draws no pixels (a space), or is larger than any atlas
  static constexpr uint64_t kNotPlaced = ~uint64_t{0};
};

// A font at one pixel size and style: line metrics, the glyphs measured so far and
// the atlas of those drawn. Glyphs are measured on first use and rasterised only when
// first drawn. Main thread.
class SizedFont {
 public:
  SizedFont(std::vector<FaceLink> chain, int pixelSize, int atlasInitialSide, int atlasMaxSide);
  ~SizedFont();
  SizedFont(const SizedFont&) = delete;
  SizedFont& operator=(const SizedFont&) = delete;

  int pixelSize() const { return mPixelSize; }
  // Of the font's own face, in pixels: above the baseline, below it (negative), and
  // from one baseline to the next.
  float ascender() const { return mAscender; }
  float descender() const { return mDescender; }
  float lineHeight() const { return mLineHeight; }

  // The glyph of the first face of the chain that has the character; the own face's
  // missing-glyph box when none has it. References stay valid while the font lives.
  const Glyph& Find(char32_t character);
  // Pixels to add between two glyphs drawn one after the other (0 across faces).
  float Kerning(const Glyph& left, const Glyph& right);
  // The glyph with its atlas place, rasterising it on first use; none when it draws no
  // pixels or is larger than the largest atlas. A full atlas is cleared and packing
  // starts again, so places handed out before are then lost (atlas().clears() tells).
  const Glyph* Rasterise(char32_t character);

  // Made with the first glyph drawn; none before.
  GlyphAtlas* atlas() const { return mAtlas.get(); }

 private:
  Glyph& Entry(char32_t character);
  bool Place(Glyph& glyph);

  std::vector<FaceLink> mChain;
  int mPixelSize;
  int mAtlasInitialSide, mAtlasMaxSide;
  float mAscender = 0, mDescender = 0, mLineHeight = 0;
  std::unordered_map<char32_t, Glyph> mGlyphs;
  std::unordered_map<uint64_t, float> mKerning;
  std::unique_ptr<GlyphAtlas> mAtlas;
  std::vector<uint8_t> mScratch;
};

}  // namespace Engine
