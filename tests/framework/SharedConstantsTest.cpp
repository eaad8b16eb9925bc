/*
 * Checks the shared constants and small helpers of G with the clock and the plug-in under the
 * test's control. A test first sets what G will read, by FixNow, a file's write time or UsePlugin,
 * and then compares G's answer with a table of cases. The last test also starts a routine on a
 * Waiter and steps the engine, to show that a shared wait really suspends it.
 */
#include "framework/core/G.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/routine/MonoBehaviour.h"
#include "framework/core/LocalClock.h"
#include "tests/framework/BridgeFixture.h"

namespace {

using namespace std::chrono_literals;

// Waits on one of the shared waits and notes when it is done.
class Waiter : public Engine::MonoBehaviour {
  ARBO_TYPE(Waiter, Engine::MonoBehaviour)
 public:
  bool done = false;
  Engine::Routine WaitOneSecond() {
    co_await G::OneSecond;
    done = true;
  }
};

}  // namespace

const Engine::TypeInfo& Waiter::StaticType() {
  static const auto& t = Engine::TypeBuilder<Waiter>("Waiter").Done();
  return t;
}

namespace {

class SharedConstantsTest : public ArboTest::UtcClockFixture {
 protected:
};

TEST_F(SharedConstantsTest, CacheIsValidUpTo24HoursAfterTheLastWrite) {
  const LocalClock::TimePoint now = LocalClock::FromLocal(2024, 6, 12, 9, 0, 0);
  FixNow(now);
  struct Case {
    const char* what;
    std::chrono::seconds age;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"just written", 0s, true},
      {"23 h 59 min", 23h + 59min, true},
      {"exactly 24 h", 24h, true},
      {"24 h and 1 s", 24h + 1s, false},
      {"a week", 7 * 24h, false},
      {"in the future", -(5h), true},
  };
  const auto path = mRoot / "cached.png";
  WriteFile(path, "x");
  for (const Case& c : cases) {
    // One file serves all the cases; only its write time moves, counted back from the fixed now.
    // The age of -5h puts it five hours ahead, which still counts as valid.
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(now - c.age));
    EXPECT_EQ(G::IsCacheValid(path.string()), c.valid) << c.what;
  }
  // A missing file and an empty path give a plain false, not an exception.
  EXPECT_FALSE(G::IsCacheValid((mRoot / "missing.png").string()));
  EXPECT_FALSE(G::IsCacheValid(""));
}

TEST_F(SharedConstantsTest, DateStringHasNoLeadingZeros) {
  const std::vector<std::pair<LocalClock::TimePoint, std::string>> cases = {
      {LocalClock::FromLocal(2024, 3, 5, 0, 0, 0), "2024-3-5"},
      {LocalClock::FromLocal(2024, 12, 31, 23, 59, 59), "2024-12-31"},
      {LocalClock::FromLocal(2025, 1, 10, 12, 0, 0), "2025-1-10"},
  };
  for (auto& [when, text] : cases) {
    FixNow(when);
    EXPECT_EQ(G::GetDateString(), text);
  }
}

TEST_F(SharedConstantsTest, AndroidStoreLinkDependsOnTheWholeChannelName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"google", G::DEVELOPER_PAGE_ANDROID},
      {"Google", G::DEVELOPER_PAGE_ANDROID},
      {"GOOGLE", G::DEVELOPER_PAGE_ANDROID},
      {"googleplay", "market://details?id=com.arbo.kids"},
      {"huawei", "market://details?id=com.arbo.kids"},
  };
  for (auto& [channel, link] : cases) {
    UsePlugin({{"126", channel}, {"73", "com.arbo.kids"}});
    // The channel name is held in a static, so it is cleared after the plug-in changes; otherwise
    // a later case could be answered with an earlier channel.
    QVUtils::sChannelName.reset();
    EXPECT_EQ(G::DEFAULT_URL_ANDROID(), link) << channel;
  }
}

TEST_F(SharedConstantsTest, SharedWaitsHoldTheirLengthsAndWaitInGameTime) {
  // Pointers reach the shared objects themselves, not copies. Exact float comparison works because
  // 0.25, 0.5 and the whole numbers have exact binary forms.
  const std::vector<std::pair<const Engine::WaitForSeconds*, float>> waits = {
      {&G::QuarterSeconds, 0.25f}, {&G::HalfSeconds, 0.5f}, {&G::OneSecond, 1.0f}, {&G::TwoSeconds, 2.0f},
      {&G::ThreeSeconds, 3.0f},    {&G::FiveSeconds, 5.0f}, {&G::TenSeconds, 10.0f},
  };
  for (auto& [wait, seconds] : waits) EXPECT_EQ(wait->seconds, seconds);
  EXPECT_EQ(G::SPEED_LIMITATION, 400);
  EXPECT_EQ(G::CACHE_DATA_HOURS, 24);
  EXPECT_EQ(G::REPORT_URL_AD, G::REPORT_BASE_URL + "/promo");
  EXPECT_EQ(G::AD_ICON_ENTRY_URL, G::BASE_PROMOTE_URL + "/more/icon_info/v1");

  Waiter* waiter = Engine::GameObject::Create("W")->AddComponent<Waiter>();
  waiter->StartCoroutine(waiter->WaitOneSecond());
  // The wait is bracketed: still pending after 30 steps, over after 70 in all.
  Step(30);
  EXPECT_FALSE(waiter->done);
  Step(40);
  EXPECT_TRUE(waiter->done);
}

}  // namespace
