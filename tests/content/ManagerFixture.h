#pragma once
// The content fixture for tests that launch the content managers: their
// class-level state reset, frames stepped until a worker's outcome arrives, and
// the captured log printed when a test fails.
#include <chrono>
#include <iostream>
#include <thread>

#include "tests/content/ContentFixture.h"

namespace ContentTest {

class ManagerFixture : public ContentFixture {
 protected:
  void TearDown() override {
    if (HasFailure())
      for (const auto& line : mLog) std::cerr << "log: " << line.message << "\n";
    ContentFixture::TearDown();
  }

  // The managers' class-level state outlives a runtime.
  template <class M>
  static void Reset() {
    M::applicationIsQuitting = false;
    M::mInstance.Reset();
    M::parent.Reset();
    M::assetbundleDic.reset();
    M::OnClickRetry = nullptr;
  }

  // Steps frames until done holds; outcomes arrive from worker threads, so each
  // frame leaves them a moment.
  template <class Done>
  bool Await(Done done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
};

}  // namespace ContentTest
