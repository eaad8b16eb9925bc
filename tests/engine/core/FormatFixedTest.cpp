/*
 * Checks that Format::Fixed writes a set number of decimals, for ties, huge values and foreign
 * locales alike.
 */
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Format.h"

namespace {

// Exact ties go to the even digit: 0.125 gives 0.12 and 0.375 gives 0.38. 1.005 is stored slightly
// below its decimal form, so it rounds down.
TEST(FormatFixedTest, TwoDecimalsAsThePluginTextsWriteThem) {
  struct Case {
    double value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {10, "10.00"},        {20.5, "20.50"},      {300, "300.00"},      {0, "0.00"},
      {-3.5, "-3.50"},      {0.125, "0.12"},      {0.375, "0.38"},      {1.005, "1.00"},
      {0.004, "0.00"},      {1e6, "1000000.00"},  {123456789.125, "123456789.12"},
      {static_cast<float>(0.1f), "0.10"},
  };
  for (const Case& c : cases) EXPECT_EQ(Engine::Format::Fixed(c.value, 2), c.text) << c.value;
  EXPECT_EQ(Engine::Format::Fixed(2.5, 0), "2");
  EXPECT_EQ(Engine::Format::Fixed(1.0 / 3, 5), "0.33333");
}

TEST(FormatFixedTest, TheLargestNumbersAreWrittenWhole) {
  const std::string text = Engine::Format::Fixed(1e300, 2);
  // 301 digits, the point and two decimals.
  EXPECT_EQ(text.size(), 304u);
  EXPECT_EQ(text.substr(0, 4), "1000");
  EXPECT_EQ(text.substr(text.size() - 3), ".00");
}

// Whatever numeric locale a script switches to, the point stays a point.
TEST(FormatFixedTest, TheLocaleDoesNotChangeThePoint) {
  // Copied into a string because later setlocale calls may overwrite the returned buffer.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", "C.UTF-8"}) {
    // Skips locales the machine does not have.
    if (!std::setlocale(LC_NUMERIC, name)) continue;
    EXPECT_EQ(Engine::Format::Fixed(20.5, 2), "20.50") << name;
  }
  std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
