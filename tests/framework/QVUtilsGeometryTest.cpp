/*
 * Checks the geometry, colour and number helpers of QVUtils, mostly by running tables of inputs
 * with known answers and comparing row by row. The density test sets the screen's dpi before each
 * group of conversions, because the result depends on that shared value as well as on the
 * argument. Exact comparison is used where the result should be exact, and a tolerance where
 * rounding or a fast approximation comes in.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "framework/helpers/QVUtils.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::Color;
using Engine::Vector2;
using Engine::Vector3;

class QVUtilsGeometryTest : public ArboTest::TestEngine {};

TEST_F(QVUtilsGeometryTest, DensityUnitsFollowTheScreenDpi) {
  EXPECT_EQ(QVUtils::Dp2Pixel(10.0f), 10.0f);  // 0 dpi: unchanged
  EXPECT_EQ(QVUtils::Pixel2Dp(10.0f), 10.0f);
  // The factor is dpi / 160, so 320 doubles 10 to 20 and 240 multiplies by 1.5. A dpi of 0 or less
  // counts as unknown and leaves the value as it is.
  Engine::Screen::SetDpi(320);
  EXPECT_EQ(QVUtils::Dp2Pixel(10.0f), 20.0f);
  EXPECT_EQ(QVUtils::Pixel2Dp(20.0f), 10.0f);
  EXPECT_EQ(QVUtils::Dp2Pixel(Vector2(1, 2)), Vector2(2, 4));
  EXPECT_EQ(QVUtils::Pixel2Dp(Vector3(2, 4, 6)), Vector3(1, 2, 3));
  Engine::Screen::SetDpi(240);
  for (float dp : {0.5f, 3.0f, 17.25f}) EXPECT_FLOAT_EQ(QVUtils::Pixel2Dp(QVUtils::Dp2Pixel(dp)), dp);
  Engine::Screen::SetDpi(-5);
  EXPECT_EQ(QVUtils::Dp2Pixel(10.0f), 10.0f);
}

TEST_F(QVUtilsGeometryTest, IncludedAngleIsSignedByTurnDirection) {
  struct Case {
    Vector2 from, to;
    float angle;
  };
  // Counterclockwise turns are positive. Opposite directions give -180, not 180, so a caller must
  // not test for the positive value. Lengths do not matter, and a zero vector gives 0 instead of
  // NaN.
  const std::vector<Case> cases{
      {{1, 0}, {0, 1}, 90},   {{1, 0}, {0, -1}, -90}, {{1, 0}, {-1, 0}, -180}, {{1, 0}, {1, 1}, 45},
      {{2, 0}, {5, 0}, 0},    {{0, 0}, {1, 0}, 0},    {{0, 1}, {-1, 0}, 90},   {{1, 0}, {-1, -1}, -135},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(QVUtils::CalcIncludedAngle(c.from, c.to), c.angle, 1e-3f) << c.to.x << "," << c.to.y;
  }
  // Same direction must give plain 0 and not -0, which the tolerance check above cannot tell
  // apart.
  EXPECT_FALSE(std::signbit(QVUtils::CalcIncludedAngle(Vector2(1, 0), Vector2(3, 0))));
  // 3D: x and z only.
  EXPECT_NEAR(QVUtils::CalcIncludedAngle(Vector3(1, 5, 0), Vector3(0, -2, 1)), 90, 1e-3f);
  EXPECT_NEAR(QVUtils::CalcIncludedAngle(Vector3(1, 0, 0), Vector3(0, 9, -1)), -90, 1e-3f);
}

TEST_F(QVUtilsGeometryTest, ClosestPointOnSegment) {
  struct Case {
    Vector2 a, b, p;
    bool onSegment;
    Vector2 point;
    float distance;
  };
  // The flag tells whether the foot of the perpendicular falls on the segment; otherwise the
  // nearer end is the answer. For (13, 4) that is (10, 0), with offsets 3 and 4 and so distance 5.
  const std::vector<Case> cases{
      {{0, 0}, {10, 0}, {4, 3}, true, {4, 0}, 3},
      {{0, 0}, {10, 0}, {-2, 1}, false, {0, 0}, std::sqrt(5.0f)},
      {{0, 0}, {10, 0}, {10, 5}, true, {10, 0}, 5},       // the far end counts as on it
      {{0, 0}, {10, 0}, {0, 5}, false, {0, 0}, 5},        // the near end does not
      {{0, 0}, {10, 0}, {13, 4}, false, {10, 0}, 5},
      {{1, 1}, {1, 1}, {4, 5}, false, {1, 1}, 5},         // degenerate segment
      {{0, 0}, {4, 4}, {0, 4}, true, {2, 2}, std::sqrt(8.0f)},
  };
  for (const Case& c : cases) {
    // Neither starting value is an expected answer, so an output left unwritten shows up.
    Vector2 point(-99);
    float d = -1;
    EXPECT_EQ(QVUtils::ClosestPointOnLine(c.a, c.b, c.p, point, d), c.onSegment) << c.p.x << "," << c.p.y;
    EXPECT_NEAR(point.x, c.point.x, 1e-4f);
    EXPECT_NEAR(point.y, c.point.y, 1e-4f);
    EXPECT_NEAR(d, c.distance, 1e-4f);
  }
}

TEST_F(QVUtilsGeometryTest, PolygonAndLineTests) {
  const std::vector<Vector2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_TRUE(QVUtils::IsPointInPoly({0.5f, 0.5f}, square));
  EXPECT_FALSE(QVUtils::IsPointInPoly({1.5f, 0.5f}, square));
  EXPECT_FALSE(QVUtils::IsPointInPoly({0.5f, -0.5f}, square));
  EXPECT_FALSE(QVUtils::IsPointInPoly({0.5f, 0.5f}, {}));
  // A concave "U": the notch is outside.
  const std::vector<Vector2> u{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  // A ray to the right from (1.5, 2) crosses the edges at x = 2 and x = 3, an even count, so the
  // point is outside. From (0.5, 2) it crosses three edges and the point is inside.
  EXPECT_FALSE(QVUtils::IsPointInPoly({1.5f, 2}, u));
  EXPECT_TRUE(QVUtils::IsPointInPoly({0.5f, 2}, u));
  EXPECT_TRUE(QVUtils::IsPointInPoly({1.5f, 0.5f}, u));

  EXPECT_EQ(QVUtils::IsPointOnLine({1, 1}, {0, 0}, {2, 2}), 0.0f);
  EXPECT_LT(QVUtils::IsPointOnLine({0, 1}, {0, 0}, {2, 2}) * QVUtils::IsPointOnLine({1, 0}, {0, 0}, {2, 2}), 0.0f);

  Vector2 x = QVUtils::CalcLineIntersection({0, 0}, {2, 2}, {0, 2}, {2, 0});
  EXPECT_NEAR(x.x, 1, 1e-5f);
  EXPECT_NEAR(x.y, 1, 1e-5f);
  // The second line is vertical and has no finite slope, so this row would break a formula built
  // on slopes.
  x = QVUtils::CalcLineIntersection({0, 1}, {4, 1}, {3, -2}, {3, 5});
  EXPECT_NEAR(x.x, 3, 1e-5f);
  EXPECT_NEAR(x.y, 1, 1e-5f);
  x = QVUtils::CalcLineIntersection({0, 0}, {1, 1}, {0, 1}, {1, 2});  // parallel
  // Parallel lines raise no error, so callers have to test the result with isfinite before using
  // it.
  EXPECT_FALSE(std::isfinite(x.x));
  EXPECT_FALSE(std::isfinite(x.y));
}

TEST_F(QVUtilsGeometryTest, OptimizePolygonDropsNearlyStraightVertices) {
  struct Case {
    const char* name;
    std::vector<Vector2> in;
    float optimization;
    std::vector<Vector2> out;
  };
  const std::vector<Case> cases{
      {"square with midpoints",
       {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}},
       1.0f,
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
      {"threshold 0 keeps all", {{0, 0}, {1, 0}, {2, 0}, {2, 2}}, 0.0f, {{0, 0}, {1, 0}, {2, 0}, {2, 2}}},
      {"single point", {{3, 4}}, 1.0f, {{3, 4}}},
      {"two points", {{0, 0}, {5, 5}}, 1.0f, {{0, 0}}},
      // The start vertex itself goes: the ring is read from where the walk stopped.
      {"start removed", {{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, 1.0f, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stale point must be gone afterwards: the output is replaced, not appended to.
    std::vector<Vector2> out{{9, 9}};
    EXPECT_TRUE(QVUtils::OptimizePolygon(c.in, out, c.optimization));
    EXPECT_EQ(out, c.out);
  }
  std::vector<Vector2> out{{9, 9}};
  EXPECT_FALSE(QVUtils::OptimizePolygon({}, out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(LogContains("QVUtils.OptimizePolygon: the polygon has no points"));
}

TEST_F(QVUtilsGeometryTest, ElasticClamp) {
  struct Case {
    float value, min, max, buffer, damping, expected;
  };
  // Past a limit the result eases towards limit plus buffer times range. For 15 the excess 5 over
  // range 10 times damping 2 is 0.25, and 2 * sin(0.25 * 90°) adds 0.765. For 30 the fraction
  // reaches 1 and adds the full 2. The sign of the buffer does not matter.
  const std::vector<Case> cases{
      {5, 0, 10, 0.2f, 2, 5},           {30, 0, 10, 0.2f, 2, 12},      {-5, 0, 10, 0.2f, 2, -0.765367f},
      {10.0005f, 0, 10, 0.2f, 2, 10},   {100, 0, 10, -0.2f, 2, 12},    {15, 0, 10, 0.2f, 2, 10.765367f},
      {4, 3, 3, 0.5f, 2, 3},            {4, 0, 10, 0.2f, 0, 4},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(QVUtils::Clamp(c.value, c.min, c.max, c.buffer, c.damping), c.expected, 1e-4f) << c.value;
  }
  EXPECT_NEAR(QVUtils::Clamp(30, 0, 10, 0.2f), 12, 1e-4f);  // damping 2 by default
}

TEST_F(QVUtilsGeometryTest, TableSineUsesWholeDegrees) {
  struct Case {
    float angle, sin;
  };
  // Fractions are cut towards zero, so 30.9 reads 30 and -45.9 reads -45. Large angles wrap first:
  // 1e9 leaves 280. The expected values have five decimals because the table does.
  const std::vector<Case> cases{
      {30, 0.5f},  {390, 0.5f},  {-30, -0.5f}, {30.9f, 0.5f}, {-45.9f, -0.70711f}, {90, 1},
      {270, -1},   {180, 0},     {-720, 0},    {359.9f, -0.01745f}, {1e9f, -0.98481f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(QVUtils::HighPerformanceSin(c.angle), c.sin) << c.angle;
  EXPECT_EQ(QVUtils::HighPerformanceCos(0), 1.0f);
  EXPECT_FLOAT_EQ(QVUtils::HighPerformanceCos(60), 0.5f);
  EXPECT_TRUE(std::isnan(QVUtils::HighPerformanceSin(std::numeric_limits<float>::infinity())));
  EXPECT_TRUE(std::isnan(QVUtils::HighPerformanceSin(std::numeric_limits<float>::quiet_NaN())));
}

TEST_F(QVUtilsGeometryTest, FastSquareRootStaysWithinItsError) {
  EXPECT_EQ(QVUtils::Sqrt(0), 0.0f);
  for (float n : {4.0f, 2.0f, 1e-6f, 0.25f, 12345.0f, 1e30f}) {
    // Dividing by the true root makes the tolerance relative, so 1e-6 and 1e30 are held to the
    // same 0.2 percent.
    EXPECT_NEAR(QVUtils::Sqrt(n) / std::sqrt(n), 1.0f, 0.002f) << n;
  }
  EXPECT_GE(QVUtils::Sqrt(4), 1.996f);
  EXPECT_LE(QVUtils::Sqrt(4), 2.004f);
  // Outside its range it answers as the square root would, not garbage.
  EXPECT_TRUE(std::isnan(QVUtils::Sqrt(-4)));
  EXPECT_TRUE(std::isnan(QVUtils::Sqrt(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(QVUtils::Sqrt(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
}

TEST_F(QVUtilsGeometryTest, HueAndColour) {
  struct Case {
    int hue;
    Color rgb;
  };
  const std::vector<Case> cases{
      {0, {1, 0, 0, 1}},   {120, {0, 1, 0, 1}},   {240, {0, 0, 1, 1}}, {360, {1, 0, 0, 1}},
      {-60, {1, 1, 0, 1}}, {60, {1, 1, 0, 1}},    {30, {1, 0.5f, 0, 1}}, {90, {0.5f, 1, 0, 1}},
      {150, {0, 1, 0.5f, 1}}, {210, {0, 0.5f, 1, 1}}, {270, {0.5f, 0, 1, 1}}, {330, {1, 0, 0.5f, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QVUtils::Hue2RGB(c.hue), c.rgb) << c.hue;
    // The way back works for 0 to 359 alone: -60 gives the colour of 60, as the sign is dropped,
    // and 360 gives that of 0.
    if (c.hue >= 0 && c.hue < 360) {
      EXPECT_NEAR(QVUtils::RGB2Hue(c.rgb), static_cast<float>(c.hue), 1e-3f) << c.hue;
    }
  }
  EXPECT_EQ(QVUtils::Hue2RGB(0, 0.25f).a, 0.25f);
  // The lowest int has no absolute value of its own; its remainder does (128).
  EXPECT_EQ(QVUtils::Hue2RGB(std::numeric_limits<int>::min()), (Color{0, 1, 8.0f / 60.0f, 1}));
  EXPECT_EQ(QVUtils::RGB2Hue({0, 0, 1, 1}), 240.0f);
  EXPECT_EQ(QVUtils::RGB2Hue({0.5f, 0.5f, 0.5f, 1}), 0.0f);
  // Red with some blue comes to -15 degrees and is brought into range as 345; the alpha of 0 plays
  // no part.
  EXPECT_NEAR(QVUtils::RGB2Hue({1, 0, 0.25f, 0}), 345, 1e-3f);
}

}  // namespace
