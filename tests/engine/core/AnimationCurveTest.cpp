// The keyframed curve: values at keys and between them, the wrap modes, key edits
// and the field codec templates and asset files read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/AnimationCurve.h"

using namespace Engine;

namespace {

// The codec test needs no object or asset lookup, so both resolvers answer null. FieldError drops
// its message, so malformed input shows there by the exception alone.
class NoContext final : public FieldContext {
 public:
  Object* ResolveObject(const nlohmann::json&, const TypeInfo&) override { return nullptr; }
  std::shared_ptr<Object> ResolveAsset(const nlohmann::json&, const TypeInfo&) override { return nullptr; }
  void FieldError(const std::string&) override {}
};

struct ValueCase {
  const char* label;
  float time;
  float value;
};

// Keys are written as time, value, in tangent, out tangent.
TEST(AnimationCurveTest, ValuesAtKeysAndBetweenThem) {
  // 0 -> 1 over a second with slope 1 at both ends, then flat to 2 s.
  const AnimationCurve curve({{0, 0, 1, 1}, {1, 1, 0, 0}, {2, 1, 0, 0}});
  const ValueCase cases[] = {
      {"first key", 0.0f, 0.0f},
      {"second key", 1.0f, 1.0f},
      {"last key", 2.0f, 1.0f},
      // Hermite with m0 = 1, m1 = 0 at s = 0.5: 0.5 + 0.125 - 0 = 0.625.
      {"half way, slopes 1 then 0", 0.5f, 0.625f},
      // s = 0.25: h01 = 0.15625, h10 = 0.140625.
      {"a quarter in", 0.25f, 0.296875f},
      {"flat segment", 1.5f, 1.0f},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NEAR(curve.Evaluate(c.time), c.value, 1e-5f);
  }
}

// EaseInOut has zero slope at both ends, so a quarter of the way in the Hermite blend leaves 3 *
// 0.0625 - 2 * 0.015625 = 0.15625.
TEST(AnimationCurveTest, LinearEaseInOutAndConstant) {
  const AnimationCurve linear = AnimationCurve::Linear(0, 0, 2, 4);
  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  const AnimationCurve constant = AnimationCurve::Constant(0, 1, 3);
  const struct {
    const char* label;
    const AnimationCurve& curve;
    float time, value;
  } cases[] = {
      {"linear start", linear, 0, 0},   {"linear middle", linear, 0.5f, 1},
      {"linear end", linear, 2, 4},     {"ease quarter", ease, 0.25f, 0.15625f},
      {"ease middle", ease, 0.5f, 0.5f}, {"constant", constant, 0.7f, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NEAR(c.curve.Evaluate(c.time), c.value, 1e-5f);
  }
}

// The line runs from (0, 0) to (2, 2), so the expected value is the wrapped time itself. Loop has
// period 2: 7.25 - 3 * 2 = 1.25, and -0.5 + 2 = 1.5. Ping-pong turns back at the end and has
// period 4: 2.5 becomes 4 - 2.5 = 1.5, and 4.5 becomes 0.5.
TEST(AnimationCurveTest, WrapModesOutsideTheKeys) {
  const struct {
    const char* label;
    WrapMode pre, post;
    float time, value;
  } cases[] = {
      {"clamp after", WrapMode::Clamp, WrapMode::Clamp, 3.5f, 2},
      {"clamp before", WrapMode::Clamp, WrapMode::Clamp, -1, 0},
      {"loop after", WrapMode::Clamp, WrapMode::Loop, 2.5f, 0.5f},
      {"loop far after", WrapMode::Clamp, WrapMode::Loop, 7.25f, 1.25f},
      {"loop before", WrapMode::Loop, WrapMode::Clamp, -0.5f, 1.5f},
      {"ping-pong after", WrapMode::Clamp, WrapMode::PingPong, 2.5f, 1.5f},
      {"ping-pong back again", WrapMode::Clamp, WrapMode::PingPong, 4.5f, 0.5f},
      {"ping-pong before", WrapMode::PingPong, WrapMode::Clamp, -0.5f, 0.5f},
      {"clamp forever", WrapMode::ClampForever, WrapMode::ClampForever, 9, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    AnimationCurve curve = AnimationCurve::Linear(0, 0, 2, 2);
    // preWrapMode governs times before the first key, postWrapMode those after the last.
    curve.preWrapMode = c.pre;
    curve.postWrapMode = c.post;
    EXPECT_NEAR(curve.Evaluate(c.time), c.value, 1e-5f);
  }
}

TEST(AnimationCurveTest, EmptyOneKeyAndSteppedCurves) {
  EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
  EXPECT_EQ(AnimationCurve({{1, 7, 0, 0}}).Evaluate(-3), 7.0f);
  const float inf = std::numeric_limits<float>::infinity();
  // An infinite tangent makes the segment a step: the left value holds until the next key's time.
  // The plain Hermite formula would give infinity or NaN here.
  const AnimationCurve stepped({{0, 1, 0, inf}, {1, 5, inf, 0}});
  EXPECT_EQ(stepped.Evaluate(0.99f), 1.0f);
  EXPECT_EQ(stepped.Evaluate(1.0f), 5.0f);
}

TEST(AnimationCurveTest, KeysStaySortedAndTimesUnique) {
  AnimationCurve curve;
  // AddKey returns the index that sorted order gives the key, or -1 when its time is taken.
  EXPECT_EQ(curve.AddKey(1, 10), 0);
  EXPECT_EQ(curve.AddKey(0, 0), 0);
  EXPECT_EQ(curve.AddKey(2, 20), 2);
  EXPECT_EQ(curve.AddKey(1, 99), -1);
  EXPECT_EQ(curve.length(), 3);
  // The times are 0, 1, 2 before this; moving the first to 3 leaves 1, 2, 3, so its new index is
  // 2.
  EXPECT_EQ(curve.MoveKey(0, Keyframe{3, 30, 0, 0}), 2);
  EXPECT_EQ(curve.keys()[0].time, 1);
  // Time 2 belongs to another key, so the move is refused and both keys stay.
  EXPECT_EQ(curve.MoveKey(0, Keyframe{2, 0, 0, 0}), -1);
  EXPECT_EQ(curve.MoveKey(9, Keyframe{}), -1);
  EXPECT_TRUE(curve.RemoveKey(1));
  EXPECT_FALSE(curve.RemoveKey(5));
  EXPECT_EQ(curve.length(), 2);
}

TEST(AnimationCurveTest, FilesWriteKeysAsArraysOrObjects) {
  NoContext context;
  std::shared_ptr<AnimationCurve> curve;
  FieldCodec<std::shared_ptr<AnimationCurve>>::Read(
      nlohmann::json::parse(R"({"keys": [[1, 2], {"time": 0, "value": 0, "outTangent": 2}], "postWrapMode": 2})"),
      curve, context);
  ASSERT_TRUE(curve);
  ASSERT_EQ(curve->length(), 2);
  // The file lists time 1 first; reading sorts the keys, and tangents left out become 0.
  EXPECT_EQ(curve->keys()[0], (Keyframe{0, 0, 0, 2}));
  EXPECT_EQ(curve->keys()[1], (Keyframe{1, 2, 0, 0}));
  EXPECT_EQ(curve->postWrapMode, WrapMode::Loop);
  // Writing uses the four-number array for both keys and spells out the preWrapMode that the input
  // left out.
  EXPECT_EQ(FieldCodec<std::shared_ptr<AnimationCurve>>::Write(curve),
            nlohmann::json::parse(R"({"keys": [[0, 0, 0, 2], [1, 2, 0, 0]], "preWrapMode": 1, "postWrapMode": 2})"));

  // Each text parses as JSON but breaks the curve's own format, so the exception comes from the
  // codec and not from the parser.
  const char* faults[] = {R"([1, 2])", R"({"keys": [[1]]})", R"({"keys": [{"when": 1}]})",
                          R"({"keys": [], "postWrapMode": 3})", R"({"frames": []})"};
  for (const char* fault : faults) {
    SCOPED_TRACE(fault);
    AnimationCurve c;
    EXPECT_THROW(FieldCodec<AnimationCurve>::Read(nlohmann::json::parse(fault), c, context), nlohmann::json::exception);
  }
  // JSON null clears a pointer that held a curve.
  FieldCodec<std::shared_ptr<AnimationCurve>>::Read(nlohmann::json(), curve, context);
  EXPECT_FALSE(curve);
}

TEST(AnimationCurveTest, ACloneGetsACurveOfItsOwn) {
  auto original = std::make_shared<AnimationCurve>(AnimationCurve::Linear(0, 0, 1, 1));
  std::shared_ptr<AnimationCurve> copy;
  FieldCopy<std::shared_ptr<AnimationCurve>>::Copy(original, copy, [](Object* o) { return o; });
  ASSERT_TRUE(copy);
  // The pointers must differ while the contents match.
  EXPECT_NE(copy, original);
  EXPECT_EQ(*copy, *original);
}

}  // namespace
