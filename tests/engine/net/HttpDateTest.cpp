/*
 * Checks the conversion between UTC seconds and HTTP date text in both directions, first for one
 * instant in three date forms and then under several time zones set for the whole process.
 */
#include "engine/net/HttpDate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(HttpDate, FormatsAndReadsTheThreeForms) {
  EXPECT_EQ(Engine::HttpDate::Format(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  const struct {
    const char* text;
    std::optional<time_t> utc;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
      {"Sun Nov  6 08:49:37 1994", 784111777},
      {"Sun, 06 Nov 1994 08:49:37 GMT trailing", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Engine::HttpDate::Parse(c.text), c.utc) << c.text;
  EXPECT_TRUE(Engine::HttpDate::NotModifiedSince(784111777, "Sun, 06 Nov 1994 08:49:37 GMT"));
  // Equal seconds count as not modified; a single second later already counts as modified.
  EXPECT_FALSE(Engine::HttpDate::NotModifiedSince(784111778, "Sun, 06 Nov 1994 08:49:37 GMT"));
  // A date that cannot be read answers false, so the content counts as modified.
  EXPECT_FALSE(Engine::HttpDate::NotModifiedSince(0, "soon"));
}

// GMT whatever the device's zone: the same text, and the same second read back.
TEST(HttpDate, TheTimeZoneChangesNothing) {
  const char* before = std::getenv("TZ");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = before ? before : "";
  for (const char* zone : {"AAA+7", "BBB-10", "UTC0"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    EXPECT_EQ(Engine::HttpDate::Format(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    // A negative count reaches back to year 1, which is still written with four digits.
    EXPECT_EQ(Engine::HttpDate::Format(-62135596800), "Mon, 01 Jan 0001 00:00:00 GMT");
    EXPECT_EQ(Engine::HttpDate::Parse("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
  }
  if (before)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
