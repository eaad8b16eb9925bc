#pragma once
// Ends the test process when a case is still running after a generous time:
// for cases whose failure is a hang (Lua that nothing stops), so that they fail
// at once instead of holding the suite until its time-out. Not a speed check.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace ArboTest {

class HangGuard {
 public:
  explicit HangGuard(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
      : mThread([this, what = std::move(what), limit] {
          std::unique_lock<std::mutex> lock(mMutex);
          if (mChanged.wait_for(lock, limit, [this] { return mDone; })) return;
          std::fprintf(stderr, "HANG: %s did not end in time\n", what.c_str());
          std::fflush(stderr);
          std::_Exit(1);
        }) {}
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mDone = true;
    }
    mChanged.notify_all();
    mThread.join();
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  bool mDone = false;
  std::thread mThread;  // last: it starts once the rest is there
};

}  // namespace ArboTest
