// Pure geometry and math helpers of QVUtils.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "framework/helpers/QVUtils.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Density of the reference screen of density-independent units.
constexpr float kBaseDpi = 160.0f;

// Sine of each whole degree to 5 decimals; made on first use.
const std::array<float, 360>& s_sin_values() {
  static const std::array<float, 360> table = [] {
    std::array<float, 360> values{};
    for (int d = 0; d < 360; ++d) {
      // The rounding also clears floating-point residue: the sine of 180 degrees becomes exactly 0
      // instead of a tiny fraction.
      values[static_cast<size_t>(d)] = static_cast<float>(std::round(std::sin(d * M_PI / 180.0) * 1e5) / 1e5);
    }
    return values;
  }();
  return table;
}

// Multiplies before dividing: 10 units at 320 dpi give 10 * 320 / 160 = 20 pixels, and Pixel2Dp
// swaps the two densities to get back.
float DpScale(float value, float numerator, float denominator) { return value * numerator / denominator; }

// Positive when b lies counterclockwise of a, with y pointing up; 0 when the two are parallel or
// one is zero.
float Cross(const Engine::Vector2& a, const Engine::Vector2& b) { return a.x * b.y - a.y * b.x; }

// Twice the area of the triangle v, c, n.
float AreaMeasure(const Engine::Vector2& v, const Engine::Vector2& c, const Engine::Vector2& n) {
  return std::fabs((v.x - c.x) * (n.y - c.y) - (v.y - c.y) * (n.x - c.x));
}

}  // namespace

float QVUtils::Dp2Pixel(float dp) {
  const float dpi = Engine::Screen::dpi();
  // A density of 0 gives no scale to work with, so the value passes unchanged. Pixel2Dp does the
  // same, which also keeps it from dividing by zero.
  return dpi == 0 ? dp : DpScale(dp, dpi, kBaseDpi);
}
Engine::Vector2 QVUtils::Dp2Pixel(const Engine::Vector2& dp) { return {Dp2Pixel(dp.x), Dp2Pixel(dp.y)}; }
Engine::Vector3 QVUtils::Dp2Pixel(const Engine::Vector3& dp) {
  return {Dp2Pixel(dp.x), Dp2Pixel(dp.y), Dp2Pixel(dp.z)};
}

float QVUtils::Pixel2Dp(float pixel) {
  const float dpi = Engine::Screen::dpi();
  return dpi == 0 ? pixel : DpScale(pixel, kBaseDpi, dpi);
}
Engine::Vector2 QVUtils::Pixel2Dp(const Engine::Vector2& pixel) { return {Pixel2Dp(pixel.x), Pixel2Dp(pixel.y)}; }
Engine::Vector3 QVUtils::Pixel2Dp(const Engine::Vector3& pixel) {
  return {Pixel2Dp(pixel.x), Pixel2Dp(pixel.y), Pixel2Dp(pixel.z)};
}

// Signed angle in degrees, positive when to lies counterclockwise of from with y up: (1, 0) to (0,
// 1) gives 90, the reverse -90. Exactly opposite vectors have a cross product of 0 and give -180.
// A zero vector has no direction and gives 0.
float QVUtils::CalcIncludedAngle(const Engine::Vector2& from, const Engine::Vector2& to) {
  const float lengths = glm::length(from) * glm::length(to);
  if (lengths == 0) return 0;
  // Rounding can push the quotient slightly past 1 or -1, where acos would give NaN; the clamp
  // prevents that.
  const float angle = std::acos(std::clamp(glm::dot(from, to) / lengths, -1.0f, 1.0f)) * (180.0f / kPi);
  // Zero stays +0 rather than turning into -0.
  return Cross(from, to) > 0 || angle == 0 ? angle : -angle;
}

// Measures on the ground plane: the heights in y are ignored and z takes the place of the second
// axis.
float QVUtils::CalcIncludedAngle(const Engine::Vector3& from, const Engine::Vector3& to) {
  return CalcIncludedAngle(Engine::Vector2(from.x, from.z), Engine::Vector2(to.x, to.z));
}

bool QVUtils::ClosestPointOnLine(const Engine::Vector2& linePt1, const Engine::Vector2& linePt2,
                                 const Engine::Vector2& point, Engine::Vector2& retPoint, float& d) {
  // Drops a perpendicular from the point to the segment. For (0, 0) to (4, 0) and the point (1,
  // 3), along is 1, the foot is (1, 0) and d is 12 / 4 = 3. The result is true when the foot lies
  // on the segment; otherwise retPoint is the nearer end and d the distance to it.
  const Engine::Vector2 direction = linePt2 - linePt1;
  const Engine::Vector2 offset = point - linePt1;
  const float length = glm::length(direction);
  // Two equal ends leave no direction to divide by, so they fall through to the distance from the
  // ends.
  if (length > 0) {
    // Distance of the foot from linePt1 along the segment.
    const float along = glm::dot(offset, direction) / length;
    // A foot exactly on linePt1 counts as off the segment and one on linePt2 as on it. The point
    // found is the same end either way; just the returned flag differs.
    if (along > 0 && along <= length) {
      retPoint = linePt1 + direction * (along / length);
      d = std::fabs(Cross(direction, offset)) / length;
      return true;
    }
  }
  const float toFirst = glm::length(offset);
  const float toSecond = glm::length(point - linePt2);
  d = std::min(toFirst, toSecond);
  retPoint = toFirst < toSecond ? linePt1 : linePt2;
  return false;
}

bool QVUtils::IsPointInPoly(const Engine::Vector2& testPoint, const std::vector<Engine::Vector2>& poly) {
  // Counts the edges crossed to the left of the point; an odd number means inside.
  bool inside = false;
  const size_t n = poly.size();
  // j trails i by one, starting at the last corner to close the ring. For an empty polygon n - 1
  // wraps, but the loop does not run and the answer is false.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Engine::Vector2& a = poly[i];
    const Engine::Vector2& b = poly[j];
    // Only edges crossing the point's horizontal line; their ends differ in y.
    if ((a.y > testPoint.y) != (b.y > testPoint.y)) {
      // Where the edge meets the point's height. For an edge from (0, 0) to (4, 4) and a height of
      // 1 this is 0 + 4 * -1 / -4 = 1.
      const float x = a.x + (b.x - a.x) * (a.y - testPoint.y) / (a.y - b.y);
      if (testPoint.x > x) inside = !inside;
    }
  }
  return inside;
}

float QVUtils::IsPointOnLine(const Engine::Vector2& p, const Engine::Vector2& start, const Engine::Vector2& end) {
  // A signed measure and not a yes or no: 0 means on the line, which runs on beyond both ends.
  // With y up, a positive result means left of the way from start to end: for (0, 0) to (4, 0),
  // the point (1, 1) gives 4.
  return (start.x - p.x) * (end.y - p.y) - (start.y - p.y) * (end.x - p.x);
}

Engine::Vector2 QVUtils::CalcLineIntersection(const Engine::Vector2& p1, const Engine::Vector2& p2,
                                              const Engine::Vector2& p3, const Engine::Vector2& p4) {
  // Treats both pairs as endless lines, so the crossing may lie outside the segments. The
  // diagonals (0, 0) to (2, 2) and (0, 2) to (2, 0) give 8 / 8 and -8 / -8, the point (1, 1).
  const float dx1 = p2.x - p1.x;
  const float dy1 = p2.y - p1.y;
  const float dx2 = p4.x - p3.x;
  const float dy2 = p4.y - p3.y;
  // For parallel lines the denominators come to 0 and the result is infinite or NaN; callers that
  // may pass such lines must check for it.
  const float x = (dx1 * (p3.y - p1.y) * dx2 + p1.x * dy1 * dx2 - p3.x * dx1 * dy2) / (dy1 * dx2 - dx1 * dy2);
  const float y = (dy1 * (p3.x - p1.x) * dy2 + p1.y * dx1 * dy2 - dy1 * p3.y * dx2) / (dx1 * dy2 - dy1 * dx2);
  return {x, y};
}

bool QVUtils::OptimizePolygon(const std::vector<Engine::Vector2>& inpoints, std::vector<Engine::Vector2>& outpoints,
                              float optimization) {
  // Cleared before the input is read, so the two parameters must not be the same vector.
  outpoints.clear();
  if (inpoints.empty()) {
    Engine::Log::Error("QVUtils.OptimizePolygon: the polygon has no points");
    return false;
  }
  // The ring; the vector is sized once, so the links stay valid.
  std::vector<Vector2Node> ring(inpoints.size());
  for (size_t i = 0; i < ring.size(); ++i) {
    ring[i].point = inpoints[i];
    // The modulo links the last point back to the first; a single point links to itself.
    ring[i].next = &ring[(i + 1) % ring.size()];
  }
  Vector2Node* const start = &ring.front();
  Vector2Node* current = start;
  for (;;) {
    Vector2Node* candidate = current->next;
    Vector2Node* after = candidate->next;
    // Drops the middle one of three neighbours when twice their triangle's area is below
    // optimization. The current point then stays and is tested against its new neighbours. The
    // middle of (0, 0), (1, 0), (2, 0) has area 0, so any positive threshold removes it, while a
    // threshold of 0 removes nothing.
    if (optimization > AreaMeasure(current->point, candidate->point, after->point)) {
      current->next = after;
      // The first point is tested last, which ends the one trip round the ring, whether it is
      // dropped here or kept below.
      if (candidate == start) break;
    } else {
      current = candidate;
      if (current == start) break;
    }
  }
  // The output begins at current, which is sure to be in the ring, whereas start may have been
  // dropped. The points keep their cyclic order but may begin at another one.
  const Vector2Node* node = current;
  do {
    outpoints.push_back(node->point);
    node = node->next;
  } while (node != current);
  return true;
}

float QVUtils::Clamp(float value, float min, float max, float bufferFactor, float damping) {
  // Written out so that a range given the wrong way round still gives an answer.
  const float clamped = value < min ? min : (value > max ? max : value);
  const float excess = std::fabs(value - clamped);
  if (excess <= 0.001f) return clamped;
  const float range = std::fabs(max - min);
  // Outside the range the value may overshoot along a quarter sine wave, up to range *
  // |bufferFactor|. With 0 to 100, bufferFactor 0.2, damping 0.5 and value 125, k is 0.5 and the
  // result about 114.14. A range of 0 makes k 1 and the overshoot 0.
  const float k = std::min(1.0f, excess / range / damping);
  const float overshoot = std::sin(k * kPi / 2) * range * std::fabs(bufferFactor);
  return value > clamped ? clamped + overshoot : clamped - overshoot;
}

float QVUtils::HighPerformanceSin(float angle) {
  // Infinity and NaN must go before the conversion to int below, which is undefined for them.
  if (!std::isfinite(angle)) return kNaN;
  // Whole degrees toward zero, remainder with the angle's sign: -359..359.
  const int i = static_cast<int>(std::fmod(std::trunc(angle), 360.0f));
  const auto& table = s_sin_values();
  // The fraction is dropped, not interpolated: 30.9 reads entry 30 and gives 0.5. A negative angle
  // reads the mirrored entry and flips its sign, so -30.9 gives -0.5.
  return i >= 0 ? table[static_cast<size_t>(i)] : -table[static_cast<size_t>(-i)];
}

// The quarter turn is added before the fraction is dropped, so 30.5 becomes 120.5 and reads the
// sine of 120.
float QVUtils::HighPerformanceCos(float angle) { return HighPerformanceSin(angle + 90); }

float QVUtils::Sqrt(float number) {
  if (number == 0) return 0;
  // Written as a negation so that NaN, which fails each comparison, is caught together with the
  // negative numbers.
  if (!(number > 0)) return kNaN;
  if (std::isinf(number)) return number;
  // Unsigned, so the magic subtraction never overflows.
  const uint32_t bits = std::bit_cast<uint32_t>(number);
  // A first estimate of 1 / sqrt(number) taken from the float's bits. The return line refines it
  // with one Newton step and multiplies by number to get the root. The result is approximate, so
  // compare it with a tolerance.
  const float y = std::bit_cast<float>(0x5F375A86u - (bits >> 1));
  return number * y * (1.5f - 0.5f * number * y * y);
}

Engine::Color QVUtils::Hue2RGB(int hue, float alpha) {
  // A negative hue is mirrored, not wrapped.
  const int h = std::abs(hue % 360);
  // The position within a 60-degree sector, from 0 up to but not including 1. Hue 90 is halfway
  // through sector 1, so fall is 0.5 and the colour is (0.5, 1, 0).
  const float f = static_cast<float>(h % 60) / 60.0f;
  const float rise = f;
  const float fall = 1 - f;
  struct Rgb {
    float r, g, b;
  };
  const std::array<Rgb, 6> sectors{{
      {1, rise, 0},
      {fall, 1, 0},
      {0, 1, rise},
      {0, fall, 1},
      {rise, 0, 1},
      {1, 0, fall},
  }};
  // h is 0 to 359, so the index is 0 to 5.
  const Rgb& c = sectors[static_cast<size_t>(h / 60)];
  return Engine::Color{c.r, c.g, c.b, alpha};
}

float QVUtils::RGB2Hue(const Engine::Color& color) {
  const float r = color.r;
  const float g = color.g;
  const float b = color.b;
  const float most = std::max({r, g, b});
  const float delta = most - std::min({r, g, b});
  // Grey has a delta of 0 and lands here, since r equals most and g equals b. It gives hue 0, and
  // the divisions below are left with a delta above 0.
  if (g >= b && r == most) return delta == 0 ? 0 : (g - b) * 60 / delta;
  // Red with more blue than green would come out negative and is lifted by a full turn: (1, 0,
  // 0.5) gives -30 + 360 = 330.
  if (g < b && r == most) return (g - b) * 60 / delta + 360;
  if (g == most) return (b - r) * 60 / delta + 120;
  if (b == most) return (r - g) * 60 / delta + 240;
  // Reached just when a component is NaN, as otherwise one of the three equals most.
  return 0;
}
