/*
 * Samples ease curves at five times against a table of precomputed values, and checks how the enum
 * and its names fit that table. The rows drive the first test through EaseValue. The second test
 * ties their number and order to EnumNames, so an ease added to the enum without a row fails
 * there. The last test covers name lookup, the default ease and values outside the enum.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::Ease;
using Engine::EaseValue;

namespace {

struct EaseRow {
  Ease ease;
  float at[5];  // t = 0, 0.25, 0.5, 0.75, 1, worked out from the closed forms in double precision
};

// Rows follow the enum's order, which TheTableCoversEveryEase checks index by index. An Out row
// mirrors its In row as 1 - In(1 - t): OutQuad at 0.25 is 1 - 0.75 * 0.75 = 0.4375. The Back and
// Elastic rows leave the range 0 to 1 on purpose.
const std::vector<EaseRow> kRows = {
    {Ease::Linear, {0, 0.25, 0.5, 0.75, 1}},
    {Ease::InSine, {0, 0.0761204675, 0.292893219, 0.617316568, 1}},
    {Ease::OutSine, {0, 0.382683432, 0.707106781, 0.923879533, 1}},
    {Ease::InOutSine, {0, 0.146446609, 0.5, 0.853553391, 1}},
    {Ease::InQuad, {0, 0.0625, 0.25, 0.5625, 1}},
    {Ease::OutQuad, {0, 0.4375, 0.75, 0.9375, 1}},
    {Ease::InOutQuad, {0, 0.125, 0.5, 0.875, 1}},
    {Ease::InCubic, {0, 0.015625, 0.125, 0.421875, 1}},
    {Ease::OutCubic, {0, 0.578125, 0.875, 0.984375, 1}},
    {Ease::InOutCubic, {0, 0.0625, 0.5, 0.9375, 1}},
    {Ease::InBack, {0, -0.0641365625, -0.0876975, 0.182590312, 1}},
    {Ease::OutBack, {0, 0.817409688, 1.0876975, 1.06413656, 1}},
    {Ease::InOutBack, {0, -0.0996818437, 0.5, 1.09968184, 1}},
    {Ease::InElastic, {0, -0.00552427173, -0.015625, 0.0883883476, 1}},
    {Ease::OutElastic, {0, 0.911611652, 1.015625, 1.00552427, 1}},
    {Ease::InOutElastic, {0, 0.0119694444, 0.5, 0.988030556, 1}},
    {Ease::InBounce, {0, 0.02734375, 0.234375, 0.52734375, 1}},
    {Ease::OutBounce, {0, 0.47265625, 0.765625, 0.97265625, 1}},
    {Ease::InOutBounce, {0, 0.1171875, 0.5, 0.8828125, 1}},
};

TEST(EaseTest, EveryEaseAtKnownPoints) {
  // These five times are exact in binary floating point, so the tolerance has to cover just the
  // error of the curve itself.
  const float ts[5] = {0, 0.25f, 0.5f, 0.75f, 1};
  for (const EaseRow& row : kRows)
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(EaseValue(row.ease, ts[i]), row.at[i], 2e-6)
          << Engine::EnumNames<Ease>::ToString(row.ease) << " at t = " << ts[i];
}

TEST(EaseTest, TheTableCoversEveryEase) {
  EXPECT_EQ(kRows.size(), Engine::EnumNames<Ease>::All().size());
  for (size_t i = 0; i < kRows.size(); ++i) EXPECT_EQ(kRows[i].ease, Engine::EnumNames<Ease>::All()[i].value);
}

TEST(EaseTest, NamesAndDefault) {
  EXPECT_EQ(Engine::EnumNames<Ease>::ToString(Ease::InOutBack), "InOutBack");
  EXPECT_EQ(Engine::EnumNames<Ease>::Parse("OutBounce"), Ease::OutBounce);
  EXPECT_EQ(Engine::kDefaultEase, Ease::OutQuad);
  EXPECT_FLOAT_EQ(EaseValue(static_cast<Ease>(200), 0.3f), 0.3f);  // outside the table: linear
}

}  // namespace
