// Shelf packing, growth by doubling up to a limit, and clearing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/text/GlyphAtlas.h"

namespace {

using Engine::AtlasRect;
using Engine::GlyphAtlas;

bool Overlap(const AtlasRect& a, const AtlasRect& b) {
  const int pad = GlyphAtlas::kPadding;
  return a.x < b.x + b.width + pad && b.x < a.x + a.width + pad && a.y < b.y + b.height + pad &&
         b.y < a.y + a.height + pad;
}

std::vector<uint8_t> Filled(int width, int height, uint8_t value) {
  return std::vector<uint8_t>(static_cast<size_t>(width) * height, value);
}

uint8_t At(const GlyphAtlas& atlas, int x, int y) {
  return atlas.texture()->pixels()[static_cast<size_t>(y) * atlas.width() + x];
}

TEST(GlyphAtlasTest, GlyphsArePackedApartAndKeepTheirPixelsAsTheAtlasGrows) {
  GlyphAtlas atlas(32, 256);
  EXPECT_EQ(atlas.width(), 32);
  EXPECT_EQ(atlas.height(), 32);
  std::vector<AtlasRect> placed;
  std::vector<uint8_t> values;
  std::vector<std::pair<int, int>> sides;
  uint64_t generation = atlas.generation();
  for (int i = 0; i < 150; ++i) {
    const int w = 3 + i % 9, h = 5 + (i * 7) % 11;
    const auto value = static_cast<uint8_t>(1 + i);
    auto bytes = Filled(w, h, value);
    AtlasRect rect;
    const uint64_t version = atlas.version();
    ASSERT_TRUE(atlas.Insert(w, h, bytes.data(), w, rect)) << i;
    EXPECT_GT(atlas.version(), version);
    EXPECT_EQ(rect.width, w);
    EXPECT_EQ(rect.height, h);
    EXPECT_GE(rect.x, GlyphAtlas::kPadding);
    EXPECT_GE(rect.y, GlyphAtlas::kPadding);
    EXPECT_LE(rect.x + w + GlyphAtlas::kPadding, atlas.width());
    EXPECT_LE(rect.y + h + GlyphAtlas::kPadding, atlas.height());
    for (const auto& other : placed) EXPECT_FALSE(Overlap(rect, other)) << i;
    placed.push_back(rect);
    values.push_back(value);
    if (sides.empty() || sides.back() != std::pair{atlas.width(), atlas.height()}) {
      sides.push_back({atlas.width(), atlas.height()});
    }
  }
  // It doubled one side at a time, the narrower first (so it is square or twice as
  // wide as high), and each growth told renderers that texture coordinates changed.
  ASSERT_GE(sides.size(), 3u);
  int growths = 0;
  for (const auto& [w, h] : sides) {
    EXPECT_TRUE(w == h || w == 2 * h) << w << "x" << h;
    growths = 0;
    for (int side = 32; side < w; side *= 2) ++growths;
    for (int side = 32; side < h; side *= 2) ++growths;
  }
  EXPECT_EQ(atlas.generation(), generation + static_cast<uint64_t>(growths));
  EXPECT_EQ(atlas.clears(), 0u);
  // Every glyph's pixels are where its rectangle says, after all the growth.
  for (size_t i = 0; i < placed.size(); ++i) {
    const AtlasRect& r = placed[i];
    EXPECT_EQ(At(atlas, r.x, r.y), values[i]) << i;
    EXPECT_EQ(At(atlas, r.x + r.width - 1, r.y + r.height - 1), values[i]) << i;
    EXPECT_EQ(At(atlas, r.x + r.width, r.y), 0) << i;  // the padding stays empty
  }
  EXPECT_EQ(atlas.glyphCount(), placed.size());
}

TEST(GlyphAtlasTest, AFullAtlasAtItsLimitRefusesUntilCleared) {
  GlyphAtlas atlas(16, 64);
  auto bytes = Filled(15, 15, 200);
  AtlasRect rect;
  int fitted = 0;
  while (atlas.Insert(15, 15, bytes.data(), 15, rect)) ++fitted;
  EXPECT_EQ(atlas.width(), 64);
  EXPECT_EQ(atlas.height(), 64);
  EXPECT_EQ(fitted, 9);  // (64 - 1) / 16 a side
  const uint64_t generation = atlas.generation();
  atlas.Clear();
  EXPECT_EQ(atlas.clears(), 1u);
  EXPECT_EQ(atlas.generation(), generation + 1);
  EXPECT_EQ(atlas.glyphCount(), 0u);
  EXPECT_EQ(atlas.width(), 64);  // the size stays
  for (uint8_t v : atlas.texture()->pixels()) ASSERT_EQ(v, 0);
  EXPECT_TRUE(atlas.Insert(15, 15, bytes.data(), 15, rect));
  // Larger than the atlas can ever be, or empty: refused.
  auto big = Filled(70, 3, 1);
  EXPECT_FALSE(atlas.Insert(70, 3, big.data(), 70, rect));
  EXPECT_FALSE(atlas.Insert(0, 3, big.data(), 70, rect));
}

TEST(GlyphAtlasTest, RowsAreCopiedByTheirPitch) {
  GlyphAtlas atlas(16, 16);
  // Two rows of 3 inside a buffer 5 bytes wide.
  const std::vector<uint8_t> source = {1, 2, 3, 99, 99, 4, 5, 6, 99, 99};
  AtlasRect rect;
  ASSERT_TRUE(atlas.Insert(3, 2, source.data(), 5, rect));
  EXPECT_EQ(At(atlas, rect.x, rect.y), 1);
  EXPECT_EQ(At(atlas, rect.x + 2, rect.y), 3);
  EXPECT_EQ(At(atlas, rect.x, rect.y + 1), 4);
  EXPECT_EQ(At(atlas, rect.x + 2, rect.y + 1), 6);
  EXPECT_EQ(At(atlas, rect.x + 3, rect.y), 0);
}

}  // namespace
