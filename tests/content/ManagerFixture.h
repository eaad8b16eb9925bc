#pragma once
// The content fixture for tests that launch the content managers: their
// class-level state reset, frames stepped until a worker's outcome arrives, and
// the captured log printed when a test fails.
#include <iostream>

#include "tests/content/ContentFixture.h"
#include "tests/support/StepUntil.h"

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

  // Steps frames until done holds; outcomes arrive from worker threads.
  template <class Done>
  bool Await(Done done) {
    return ArboTest::StepUntil(*mRuntime, done);
  }
};

}  // namespace ContentTest
