#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Format.h"

namespace {

std::string Printf(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// Floats and doubles read as %.7g and %.15g read in the C locale, the form
// keys, files and log lines keep.
TEST(FormatGeneralTest, FloatsAndDoublesAsPrintfWritesThemInTheCLocale) {
  const double values[] = {0,       -0.0,   0.1,      1.25,  0.5,    100,        1e-5,   123456789,
                           1e21,    1e100,  5e-324,   -2.75, 1e15,   1e16,       0.0001, 3.14159265358979,
                           1234567, 9999999, 99999995, 1e-300, 0.30000000000000004};
  for (double v : values) {
    const float f = static_cast<float>(v);
    if (std::isfinite(f)) {
      EXPECT_EQ(Engine::Format::Float(f), Printf("%.7g", f)) << v;
    }
    EXPECT_EQ(Engine::Format::Double(v), Printf("%.15g", v)) << v;
  }
  EXPECT_EQ(Engine::Format::Float(0.1f), "0.1");
  EXPECT_EQ(Engine::Format::Double(1.25), "1.25");
}

}  // namespace
