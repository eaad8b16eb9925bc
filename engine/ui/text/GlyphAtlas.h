#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/Texture2D.h"

namespace Engine {

// Where a glyph's pixels sit in an atlas, in pixels from the top-left.
struct AtlasRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Glyph coverage packed on shelves into one Alpha8 texture. When no shelf has room it
// doubles a side (the narrower, width first) up to maxSide, copying what it holds to
// the same places; full at maxSide it refuses, and its owner clears it and packs the
// glyphs it needs again. Main thread.
class GlyphAtlas {
 public:
  static constexpr int kInitialSide = 256;
  static constexpr int kMaxSide = 4096;
  // Pixels kept empty right of and below each glyph (and along the top and left
  // edges), so filtering never reads a neighbour.
  static constexpr int kPadding = 1;

  explicit GlyphAtlas(int initialSide = kInitialSide, int maxSide = kMaxSide);

  // Copies width x height bytes of coverage (rows pitch bytes apart, from the top)
  // into free space; false when there is no room even at the largest size.
  bool Insert(int width, int height, const uint8_t* coverage, int pitch, AtlasRect& out);
  // Empties the atlas, keeping its size: every rectangle handed out is gone.
  void Clear();

  // The pixels. Growth replaces the texture with a larger one.
  const std::shared_ptr<Texture2D>& texture() const { return mTexture; }
  int width() const { return mTexture->width(); }
  int height() const { return mTexture->height(); }
  int maxSide() const { return mMaxSide; }
  size_t glyphCount() const { return mGlyphs; }

  // Goes up with every change of pixels: a renderer uploads again when it differs
  // from the one it uploaded.
  uint64_t version() const { return mVersion; }
  // Goes up when texture coordinates handed out earlier stop being valid: growth
  // (same pixels, a larger texture) or Clear.
  uint64_t generation() const { return mGeneration; }
  // Goes up with Clear: rectangles handed out earlier are lost.
  uint64_t clears() const { return mClears; }

 private:
  struct Shelf {
    int y, height, x;  // x: where the next glyph on it starts
  };
  Shelf* FindShelf(int width, int height);
  bool Grow();

  std::shared_ptr<Texture2D> mTexture;
  std::vector<Shelf> mShelves;
  int mMaxSide;
  size_t mGlyphs = 0;
  uint64_t mVersion = 0, mGeneration = 0, mClears = 0;
};

}  // namespace Engine
