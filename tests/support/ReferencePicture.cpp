/*
 * Checks rendered pixels against an expected colour at one point, or a whole frame against a
 * stored PNG, and answers with gtest results that say what differed. The whole-frame check finds
 * its picture by name in the source tree, and either records the frame there or decodes the
 * picture and compares sizes, then pixels. The diff picture is built in the same pass as the
 * count, but reaches the disk only when the count is over the allowance. Coordinates count from
 * the bottom-left, while the pixel buffer holds the top row first.
 */
#include "tests/support/ReferencePicture.h"

#include <stb/stb_image.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "engine/render/ScreenCapture.h"
#include "tests/support/TestEngine.h"

namespace ArboTest {

namespace {

// The casts to int make the stream print numbers; a byte channel would come out as a character.
std::string Describe(Engine::Color32 c) {
  std::ostringstream s;
  s << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
  return s.str();
}

// The channels widen to int before the subtraction, so 2 - 5 is -3 and does not wrap. The bound is
// inclusive: with tolerance 3, 100 and 103 are near, 100 and 104 are not. Alpha counts like the
// colours.
bool Near(Engine::Color32 a, Engine::Color32 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

// A folder that cannot be created throws; a file that cannot be opened gives false through the
// stream's state.
bool WritePng(const std::filesystem::path& path, const Engine::PixelImage& image) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << Engine::ScreenCapture::EncodePng(image);
  return static_cast<bool>(out);
}

// Fills image only on success; a file that is missing or cannot be decoded gives false and leaves
// it as it was.
bool ReadPng(const std::filesystem::path& path, Engine::PixelImage& image) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();
  int w = 0, h = 0, channels = 0;
  // The 4 asks for RGBA whatever channels the file has, so the buffer is w * h * 4 bytes. The
  // deleter hands the memory back to stb on each way out.
  std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(data.data()), static_cast<int>(data.size()), &w, &h,
                            &channels, 4),
      stbi_image_free);
  if (!decoded) return false;
  image.width = w;
  image.height = h;
  image.rgba.assign(decoded.get(), decoded.get() + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  return true;
}

std::filesystem::path ReferencePath(const std::string& name) {
  return SourceDir() / "tests" / "data" / "reference" / (name + ".png");
}

}  // namespace

std::filesystem::path TestOutputDir() {
#ifdef ARBO_TEST_LOG_DIR
  // The build may set the folder through this macro; without it the pictures go to the working
  // directory.
  return ARBO_TEST_LOG_DIR;
#else
  return std::filesystem::current_path();
#endif
}

::testing::AssertionResult PixelNear(const Engine::PixelImage& image, int x, int y, Engine::Color32 expected,
                                     int tolerance) {
  // Checked before At, which would have no pixel to read.
  if (image.Empty()) return ::testing::AssertionFailure() << "the image is empty (no pixels were read)";
  const Engine::Color32 actual = image.At(x, y);
  if (Near(actual, expected, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << Describe(actual) << ", expected "
                                       << Describe(expected) << " within " << tolerance;
}

::testing::AssertionResult MatchesReference(const Engine::PixelImage& frame, const std::string& name, int tolerance,
                                            int allowedOff) {
  if (frame.Empty()) return ::testing::AssertionFailure() << "the frame is empty (no pixels were read)";
  const std::filesystem::path reference = ReferencePath(name);
  // Only the exact value "1" records; "0" or an empty value goes on to the comparison.
  if (const char* record = std::getenv("ARBO_RECORD_REFERENCES"); record && std::string(record) == "1") {
    if (!WritePng(reference, frame)) return ::testing::AssertionFailure() << "cannot write " << reference;
    std::cout << "recorded " << reference << "\n";
    return ::testing::AssertionSuccess();
  }
  Engine::PixelImage expected;
  if (!ReadPng(reference, expected))
    return ::testing::AssertionFailure() << "no reference picture " << reference
                                         << " (ARBO_RECORD_REFERENCES=1 records it)";
  // The loop reads both pictures at the same coordinates, so their sizes have to agree first.
  if (expected.width != frame.width || expected.height != frame.height)
    return ::testing::AssertionFailure() << "the frame is " << frame.width << " x " << frame.height
                                         << ", the reference " << expected.width << " x " << expected.height;
  // The copy gives diff its size and buffer; the loop then overwrites each pixel of it.
  Engine::PixelImage diff = frame;
  int off = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const Engine::Color32 a = frame.At(x, y), e = expected.At(x, y);
      // Turns y around, as the buffer starts with the top row: in a frame 10 wide and 4 high, (2,
      // 0) is byte (3 * 10 + 2) * 4 = 128.
      uint8_t* d = diff.rgba.data() + (static_cast<size_t>(frame.height - 1 - y) * static_cast<size_t>(frame.width) +
                                       static_cast<size_t>(x)) * 4;
      if (Near(a, e, tolerance)) {
        // A quarter of the mean brightness: 240 in each channel gives 720 / 12 = 60. The result is
        // at most 63, so the red pixels stand out.
        const uint8_t grey = static_cast<uint8_t>((e.r + e.g + e.b) / 12);
        d[0] = d[1] = d[2] = grey;
        d[3] = 255;
        continue;
      }
      // Keeps the first pixel that is off in scan order, from the bottom row up and from left to
      // right, for the message.
      if (off++ == 0) {
        firstX = x;
        firstY = y;
      }
      d[0] = 255;
      d[1] = d[2] = 0;
      d[3] = 255;
    }
  if (off <= allowedOff) return ::testing::AssertionSuccess();
  const std::filesystem::path dir = TestOutputDir();
  WritePng(dir / (name + ".actual.png"), frame);
  WritePng(dir / (name + ".diff.png"), diff);
  return ::testing::AssertionFailure() << off << " pixels differ from " << reference << " by more than " << tolerance
                                       << " (first at " << firstX << ", " << firstY << ": "
                                       << Describe(frame.At(firstX, firstY)) << " for "
                                       << Describe(expected.At(firstX, firstY)) << "); wrote "
                                       << (dir / (name + ".actual.png")) << " and " << (dir / (name + ".diff.png"));
}

}  // namespace ArboTest
