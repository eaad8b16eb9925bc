// The log switch holds subscribers back; watchers see every entry and whether it came while the log was off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace {

using Engine::Log;
using Engine::LogEntry;

struct Seen {
  std::string message;
  bool whileOff;
};

TEST(LogWatch, WatchersSeeEntriesWrittenWhileTheLogIsOffAndSubscribersDoNot) {
  std::vector<Seen> subscribed, watched;
  const int subscriber = Log::Subscribe([&](const LogEntry& e) { subscribed.push_back({e.message, e.whileOff}); });
  const int watcher = Log::Watch([&](const LogEntry& e) { watched.push_back({e.message, e.whileOff}); });
  Log::Info("on");
  Log::SetEnabled(false);
  Log::Error("off");
  Log::SetEnabled(true);
  Log::Warning("on again");
  ASSERT_EQ(subscribed.size(), 2u);
  EXPECT_EQ(subscribed[0].message, "on");
  EXPECT_EQ(subscribed[1].message, "on again");
  EXPECT_FALSE(subscribed[0].whileOff || subscribed[1].whileOff);
  ASSERT_EQ(watched.size(), 3u);
  const Seen expected[] = {{"on", false}, {"off", true}, {"on again", false}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(watched[i].message, expected[i].message) << i;
    EXPECT_EQ(watched[i].whileOff, expected[i].whileOff) << i;
  }

  // Unsubscribe ends a watch as it ends a subscription.
  Log::Unsubscribe(watcher);
  Log::Unsubscribe(subscriber);
  Log::SetEnabled(false);
  Log::Error("unseen");
  Log::SetEnabled(true);
  Log::Info("unseen too");
  EXPECT_EQ(watched.size(), 3u);
  EXPECT_EQ(subscribed.size(), 2u);
}

}  // namespace
