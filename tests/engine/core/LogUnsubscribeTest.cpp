// Unsubscribe returns only once no other thread is inside the subscriber, so
// what the subscriber captured may be freed right after.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/core/Log.h"

namespace {

using Engine::Log;
using Engine::LogEntry;

TEST(LogUnsubscribe, NoCallRunsAfterUnsubscribeReturnsWhileAWorkerWrites) {
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop.load()) Log::Info("from a worker");
  });
  for (int round = 0; round < 200; ++round) {
    auto counted = std::make_unique<std::atomic<int>>(0);
    const int id = Log::Subscribe([seen = counted.get()](const LogEntry&) {
      std::this_thread::yield();  // widen the window between the copy and the call
      ++*seen;
    });
    while (counted->load() == 0) std::this_thread::yield();
    Log::Unsubscribe(id);
    const int after = counted->load();
    std::this_thread::yield();
    EXPECT_EQ(counted->load(), after) << "round " << round;
    counted.reset();  // a late call would touch freed memory (ASan)
  }
  stop = true;
  writer.join();
}

TEST(LogUnsubscribe, ASubscriberMayUnsubscribeItself) {
  int calls = 0;
  int id = 0;
  id = Log::Subscribe([&](const LogEntry&) {
    ++calls;
    Log::Unsubscribe(id);
  });
  Log::Info("first");
  Log::Info("second");
  EXPECT_EQ(calls, 1);
}

}  // namespace
