#pragma once
// Pixel checks of rendered frames. Reads at known points take a tolerance of a
// few levels, since llvmpipe may round differently on another CPU. Whole frames
// are compared with reference pictures under tests/data/reference/<name>.png; on
// a mismatch the actual frame and a diff picture (red where a pixel is off) are
// written beside the test log, as <name>.actual.png and <name>.diff.png.
// ARBO_RECORD_REFERENCES=1 writes the references instead (by hand only: CI never sets it).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/render/PixelImage.h"

namespace ArboTest {

constexpr int kPixelTolerance = 3;

// The pixel at (x, y) from the bottom-left has every channel within tolerance of expected.
::testing::AssertionResult PixelNear(const Engine::PixelImage& image, int x, int y, Engine::Color32 expected,
                                     int tolerance = kPixelTolerance);

// Every pixel within tolerance of the reference, but for at most allowedOff pixels.
::testing::AssertionResult MatchesReference(const Engine::PixelImage& frame, const std::string& name,
                                            int tolerance = kPixelTolerance, int allowedOff = 0);

// Where mismatches are written: beside the test log.
std::filesystem::path TestOutputDir();

}  // namespace ArboTest
