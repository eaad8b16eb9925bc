/*
 * Packs glyph bitmaps into rows, called shelves, of a single texture. Insert asks FindShelf for a
 * place, calls Grow and asks again until one is found or both sides are at the maximum, then
 * copies the pixels. Shelves are stored from top to bottom, and growth leaves them and their
 * pixels where they are. The version, generation and clear counters tell users of the atlas what
 * has changed.
 */
#include "engine/ui/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

namespace Engine {

GlyphAtlas::GlyphAtlas(int initialSide, int maxSide) : mMaxSide(std::max(maxSide, 1)) {
  const int side = std::clamp(initialSide, 1, mMaxSide);
  mTexture = std::make_shared<Texture2D>(side, side, TextureFormat::Alpha8);
  mTexture->SetName("GlyphAtlas");
}

GlyphAtlas::Shelf* GlyphAtlas::FindShelf(int width, int height) {
  const int needWidth = width + kPadding, needHeight = height + kPadding;
  // The lowest shelf that takes the glyph without wasting more than half its height;
  // otherwise a new shelf; otherwise any shelf with room.
  Shelf* snug = nullptr;
  Shelf* roomy = nullptr;
  for (auto& shelf : mShelves) {
    if (shelf.height < needHeight || shelf.x + needWidth > this->width()) continue;
    // Integer form of height <= 1.5 x need: for a need of 10, shelves of 10 to 15 are snug and
    // taller ones only roomy.
    if (shelf.height * 2 <= needHeight * 3) {
      if (!snug || shelf.height < snug->height) snug = &shelf;
    } else if (!roomy || shelf.height < roomy->height) {
      roomy = &shelf;
    }
  }
  if (snug) return snug;
  // A shelf's height already includes the padding below its glyphs, so the next one starts
  // directly under it.
  const int top = mShelves.empty() ? kPadding : mShelves.back().y + mShelves.back().height;
  if (top + needHeight <= this->height() && kPadding + needWidth <= this->width()) {
    mShelves.push_back({top, needHeight, kPadding});
    return &mShelves.back();
  }
  return roomy;
}

bool GlyphAtlas::Grow() {
  int w = width(), h = height();
  // From 256x256 this gives 512x256, then 512x512, each side capped at mMaxSide.
  if (w <= h && w < mMaxSide) {
    w = std::min(w * 2, mMaxSide);
  } else if (h < mMaxSide) {
    h = std::min(h * 2, mMaxSide);
  } else if (w < mMaxSide) {
    w = std::min(w * 2, mMaxSide);
  } else {
    return false;
  }
  auto grown = std::make_shared<Texture2D>(w, h, TextureFormat::Alpha8);
  grown->SetName(mTexture->GetName());
  const int oldWidth = width();
  // Copied row by row because the row length differs once the width has grown.
  for (int row = 0; row < height(); ++row)
    std::memcpy(grown->pixels().data() + static_cast<size_t>(row) * static_cast<size_t>(w),
                mTexture->pixels().data() + static_cast<size_t>(row) * static_cast<size_t>(oldWidth),
                static_cast<size_t>(oldWidth));
  mTexture = std::move(grown);
  ++mGeneration;
  ++mVersion;
  return true;
}

bool GlyphAtlas::Insert(int width, int height, const uint8_t* coverage, int pitch, AtlasRect& out) {
  // Padding counts on both sides here. Refusing an oversized glyph first avoids growing the atlas
  // to its limit for nothing.
  if (width <= 0 || height <= 0 || width + 2 * kPadding > mMaxSide || height + 2 * kPadding > mMaxSide)
    return false;
  Shelf* shelf = FindShelf(width, height);
  while (!shelf) {
    if (!Grow()) return false;
    shelf = FindShelf(width, height);
  }
  out = {shelf->x, shelf->y, width, height};
  shelf->x += width + kPadding;
  // Read only after the loop, since Grow replaces the texture and may change its width.
  const size_t side = static_cast<size_t>(this->width());
  uint8_t* pixels = mTexture->pixels().data();
  for (int row = 0; row < height; ++row)
    std::memcpy(pixels + static_cast<size_t>(out.y + row) * side + static_cast<size_t>(out.x),
                coverage + static_cast<std::ptrdiff_t>(row) * pitch, static_cast<size_t>(width));
  ++mGlyphs;
  ++mVersion;
  return true;
}

void GlyphAtlas::Clear() {
  std::fill(mTexture->pixels().begin(), mTexture->pixels().end(), uint8_t{0});
  mShelves.clear();
  mGlyphs = 0;
  ++mClears;
  // Coordinates handed out earlier are invalid too, so generation rises along with clears.
  ++mGeneration;
  ++mVersion;
}

}  // namespace Engine
