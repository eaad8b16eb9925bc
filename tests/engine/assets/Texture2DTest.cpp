// Pictures are decoded only when the size they declare is within Limits::imageSide, and
// a decoded one reads the same through every accessor.
#include <gtest/gtest.h>

#include <zlib.h>
#include <stb/stb_image.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/Limits.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestPictures.h"

namespace {

using ArboTest::PictureKind;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A one-pixel PNG whose header claims width x height (its CRC fixed), as a small hostile file would.
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = Bytes(ArboTest::Png(1, 1));
  // Signature (8), IHDR length (4), "IHDR" (4), then width and height, big-endian; CRC after 13 data bytes.
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  put(29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
  return png;
}

class Texture2DTest : public ArboTest::TestEngine {};

TEST_F(Texture2DTest, APictureIsDecodedOnlyWhenBothSidesAreWithinTheBound) {
  Engine::Limits::imageSide = 64;
  struct Case {
    PictureKind kind;
    int width, height;
    bool decoded;
  };
  const Case cases[] = {
      {PictureKind::Png, 64, 64, true},   {PictureKind::Png, 65, 1, false},  {PictureKind::Png, 1, 65, false},
      {PictureKind::Jpeg, 64, 8, true},   {PictureKind::Jpeg, 8, 65, false},
  };
  for (const Case& c : cases) {
    ClearLog();
    Engine::Texture2D texture;
    EXPECT_EQ(texture.LoadImage(Bytes(ArboTest::PictureBytes(c.kind, c.width, c.height))), c.decoded)
        << c.width << "x" << c.height;
    EXPECT_EQ(texture.width(), c.decoded ? c.width : 0);
    EXPECT_EQ(LogOf(Engine::LogLevel::Error).empty(), c.decoded);
  }
}

TEST_F(Texture2DTest, ASmallFileThatDeclaresAHugePictureIsRefusedBeforeDecoding) {
  Engine::Texture2D texture;
  EXPECT_FALSE(texture.LoadImage(PngDeclaring(16000, 16000)));
  const std::string reason = "the picture declares 16000x16000 pixels; the bound (limits.imageSide) is 8192 a side";
  EXPECT_EQ(Engine::Texture2D::LastDecodeError(), reason);
  EXPECT_TRUE(LogContains("Texture2D.LoadImage: " + reason));
  EXPECT_EQ(texture.width(), 0);

  // Within the bound the same trick reaches the decoder, which finds the pixels missing.
  EXPECT_FALSE(texture.LoadImage(PngDeclaring(100, 100)));
  EXPECT_NE(std::string(Engine::Texture2D::LastDecodeError()), reason);
}

// A decoded picture keeps the decoder's buffer until someone asks for the vector: every
// way in reads and writes the same bytes, before and after the vector is taken.
TEST_F(Texture2DTest, ADecodedPictureReadsTheSameThroughEveryAccessor) {
  const std::vector<uint8_t> file = Bytes(ArboTest::Png(8, 4));
  int w = 0, h = 0, channels = 0;
  stbi_uc* reference = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &channels, 4);
  ASSERT_TRUE(reference);
  const std::vector<uint8_t> expected(reference, reference + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(reference);

  Engine::Texture2D texture;
  ASSERT_TRUE(texture.LoadImage(file));
  EXPECT_TRUE(texture.HasPixels());
  ASSERT_EQ(texture.pixelBytes(), expected.size());
  EXPECT_EQ(std::memcmp(texture.pixelData(), expected.data(), expected.size()), 0);
  // A write before the vector exists lands in the decoded bytes and survives taking it.
  texture.SetPixel(0, 3, {1, 0, 0, 1});
  std::vector<uint8_t> written = expected;
  written[0] = 255, written[1] = 0, written[2] = 0, written[3] = 255;
  const Engine::Texture2D& reader = texture;
  EXPECT_EQ(reader.pixels(), written);
  EXPECT_EQ(texture.pixelData(), reader.pixels().data());
  EXPECT_EQ(texture.GetPixel(0, 3).r, 1.0f);

  // Loading again replaces the vector with the new decode.
  ASSERT_TRUE(texture.LoadImage(file));
  EXPECT_EQ(std::memcmp(texture.pixelData(), expected.data(), expected.size()), 0);
  EXPECT_EQ(texture.pixels(), expected);
}

TEST_F(Texture2DTest, ANonReadableDecodedPictureLetsItsBytesGoOnceTheDeviceTookThem) {
  Engine::Texture2D texture;
  ASSERT_TRUE(texture.LoadImage(Bytes(ArboTest::Png(8, 4)), true));
  EXPECT_TRUE(texture.HasPixels());
  texture.DeviceTookPixels();
  EXPECT_FALSE(texture.HasPixels());
  EXPECT_EQ(texture.pixelBytes(), 0u);
  EXPECT_TRUE(static_cast<const Engine::Texture2D&>(texture).pixels().empty());
}

}  // namespace
