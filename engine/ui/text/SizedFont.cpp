/*
 * Measures characters through a chain of faces and draws them into an atlas on demand, caching
 * both results. Find and Rasterise share Entry, which picks the face and stores the advance;
 * Rasterise then calls Place when the glyph has no current position in the atlas. Faces are held
 * by plain pointer and their size can be changed elsewhere, so the size is set again before a face
 * is measured or loaded.
 */
#include "engine/ui/text/SizedFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/ui/text/FontFace.h"

namespace Engine {

SizedFont::SizedFont(std::vector<FaceLink> chain, int pixelSize, int atlasInitialSide, int atlasMaxSide)
    : mChain(std::move(chain)), mPixelSize(pixelSize), mAtlasInitialSide(atlasInitialSide),
      mAtlasMaxSide(atlasMaxSide) {
  // The chain must hold at least one face, and its first supplies the line metrics. They are
  // copied now because the face may later be set to another size.
  FontFace& own = *mChain.front().face;
  own.SetPixelSize(mPixelSize);
  mAscender = own.ascender();
  mDescender = own.descender();
  mLineHeight = own.lineHeight();
}

SizedFont::~SizedFont() = default;

const Glyph& SizedFont::Find(char32_t character) { return Entry(character); }

Glyph& SizedFont::Entry(char32_t character) {
  if (auto it = mGlyphs.find(character); it != mGlyphs.end()) return it->second;
  Glyph glyph;
  // Stops at the first face that returns a non-zero index, leaving link at that face.
  for (size_t i = 0; i < mChain.size() && !glyph.index; ++i) {
    glyph.index = mChain[i].face->GlyphIndex(character);
    glyph.link = static_cast<uint32_t>(i);
  }
  // No face has the character: the loop left link at the last face, so go back to the first, whose
  // glyph 0 is then measured.
  if (!glyph.index) glyph.link = 0;
  const FaceLink& link = mChain[glyph.link];
  glyph.face = link.face;
  link.face->SetPixelSize(mPixelSize);
  glyph.advance = link.face->Advance(glyph.index, link.embolden);
  // Map nodes do not move on rehashing, so the returned reference survives later insertions.
  return mGlyphs.emplace(character, glyph).first->second;
}

float SizedFont::Kerning(const Glyph& left, const Glyph& right) {
  if (left.link != right.link || !mChain[left.link].face->hasKerning()) return 0;
  // Link in the high half, then 16 bits for each glyph: link 1, left 5 and right 9 give
  // 0x0000000100050009.
  const uint64_t key = (uint64_t{left.link} << 32) | ((uint64_t{left.index} & 0xFFFF) << 16) | (right.index & 0xFFFF);
  if (auto it = mKerning.find(key); it != mKerning.end()) return it->second;
  FontFace& face = *mChain[left.link].face;
  face.SetPixelSize(mPixelSize);
  const float kerning = face.Kerning(left.index, right.index);
  mKerning.emplace(key, kerning);
  return kerning;
}

namespace {
// The slot's bitmap as top-down rows of 8-bit coverage; pitch set to the row step.
const uint8_t* Coverage(const FT_Bitmap& bitmap, std::vector<uint8_t>& scratch, int& pitch) {
  const int width = static_cast<int>(bitmap.width), rows = static_cast<int>(bitmap.rows);
  // Rows already top-down in 8-bit grey are passed on without copying; the pointer refers to the
  // face's slot and lasts only until its next load.
  if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.pitch > 0) {
    pitch = bitmap.pitch;
    return bitmap.buffer;
  }
  // FreeType points at the top row; a negative pitch steps up through memory.
  scratch.assign(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    uint8_t* out = scratch.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      switch (bitmap.pixel_mode) {
        // Eight pixels to a byte, leftmost in the highest bit: x = 10 reads byte 1 with mask 0x20.
        case FT_PIXEL_MODE_MONO: out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
        case FT_PIXEL_MODE_GRAY: out[x] = row[x]; break;
        // Colour bitmaps keep only their alpha, the fourth byte of each pixel.
        case FT_PIXEL_MODE_BGRA: out[x] = row[x * 4 + 3]; break;
        default: out[x] = 0; break;
      }
    }
  }
  pitch = width;
  return scratch.data();
}
}  // namespace

bool SizedFont::Place(Glyph& glyph) {
  const FaceLink& link = mChain[glyph.link];
  link.face->SetPixelSize(mPixelSize);
  FT_GlyphSlot slot = link.face->Load(glyph.index, link.embolden, true);
  if (!slot) return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.rect = {0, 0, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows)};
  // An empty bitmap, such as a space, takes no room in the atlas; Rasterise then marks the glyph
  // blank.
  if (glyph.rect.width == 0 || glyph.rect.height == 0) return false;
  if (!mAtlas) mAtlas = std::make_unique<GlyphAtlas>(mAtlasInitialSide, mAtlasMaxSide);
  int pitch = 0;
  const uint8_t* coverage = Coverage(bitmap, mScratch, pitch);
  // Insert writes the rectangle only on success, so after a failure it still holds the bitmap's
  // size for the checks and the retry below.
  if (!mAtlas->Insert(glyph.rect.width, glyph.rect.height, coverage, pitch, glyph.rect)) {
    const int largest = mAtlas->maxSide() - 2 * GlyphAtlas::kPadding;
    if (glyph.rect.width > largest || glyph.rect.height > largest) {
      Log::Warning("Font: a glyph of " + Format::Int(glyph.rect.width) + "x" + Format::Int(glyph.rect.height) +
                   " pixels is larger than the largest glyph atlas; it is not drawn");
      return false;
    }
    // Full at its largest: start again with what is drawn from now on.
    mAtlas->Clear();
    // The coverage is still valid, as clearing touches neither the slot nor the scratch buffer.
    if (!mAtlas->Insert(glyph.rect.width, glyph.rect.height, coverage, pitch, glyph.rect)) return false;
  }
  // Read after any Clear above, so this glyph counts as current while those placed before it no
  // longer match.
  glyph.placedAt = mAtlas->clears();
  return true;
}

const Glyph* SizedFont::Rasterise(char32_t character) {
  Glyph& glyph = Entry(character);
  if (glyph.blank) return nullptr;
  // A glyph lost to a Clear has an older count and is placed again; one never placed holds
  // kNotPlaced.
  if (mAtlas && glyph.placedAt == mAtlas->clears()) return &glyph;
  if (!Place(glyph)) {
    // Remembered for good, so a glyph that failed is not loaded again and the size warning is not
    // repeated for it.
    glyph.blank = true;
    return nullptr;
  }
  return &glyph;
}

}  // namespace Engine
