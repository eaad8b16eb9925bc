/*
 * Supplies the set-up and helpers that the text tests share. The fixture starts the test engine,
 * then loads one system font into mSans, which Settings puts into the request a test hands to a
 * TextGenerator. Shown goes the other way, from a finished layout back to atlas pixels, so tests
 * can compare what is drawn even after glyphs have moved within an atlas.
 */
#pragma once
// Texts laid out with real FreeType and the system's fonts.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/text/Font.h"
#include "engine/ui/text/GlyphAtlas.h"
#include "engine/ui/text/TextGenerator.h"
#include "tests/support/TestEngine.h"

namespace TextTest {

inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const char* kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TextFixture : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    mSans = Engine::Font::System("DejaVu Sans");
    // A fatal failure here keeps the test body from running, so tests use mSans without checking
    // it.
    ASSERT_NE(mSans, nullptr);
  }

  // Settings of a text in a rectangle centred on its pivot.
  Engine::TextGenerationSettings Settings(int size, float width, float height,
                                          Engine::TextAnchor anchor = Engine::TextAnchor::UpperLeft) const {
    Engine::TextGenerationSettings s;
    s.font = mSans;
    s.fontSize = size;
    s.alignment = anchor;
    // A 400 x 100 text gets {-200, -50, 400, 100}: left edge at -200, top at 50.
    s.rect = {-width / 2, -height / 2, width, height};
    return s;
  }

  // The coverage bytes a quad shows, row by row from its top.
  static std::vector<uint8_t> Shown(const Engine::TextLayout& layout, const Engine::TextQuad& quad) {
    const Engine::GlyphAtlas& atlas = *layout.atlases.at(quad.atlas);
    // Adding 0.5 before the cast rounds to the nearest texel; a product of 11.9999 must give 12,
    // not 11.
    const int x0 = static_cast<int>(quad.uvMin.x * static_cast<float>(atlas.width()) + 0.5f);
    const int x1 = static_cast<int>(quad.uvMax.x * static_cast<float>(atlas.width()) + 0.5f);
    // Rows count down from the quad's top, whose v is uvMax.y, so that is the first row although
    // it is the smaller number.
    const int y0 = static_cast<int>(quad.uvMax.y * static_cast<float>(atlas.height()) + 0.5f);
    const int y1 = static_cast<int>(quad.uvMin.y * static_cast<float>(atlas.height()) + 0.5f);
    std::vector<uint8_t> pixels;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        pixels.push_back(atlas.texture()->pixels()[static_cast<size_t>(y) * atlas.width() + x]);
    return pixels;
  }

  // Zero means the quad shows no coverage at all, that is, a blank glyph.
  static long Sum(const std::vector<uint8_t>& bytes) {
    long sum = 0;
    for (uint8_t b : bytes) sum += b;
    return sum;
  }

  std::shared_ptr<Engine::Font> mSans;
};

}  // namespace TextTest
