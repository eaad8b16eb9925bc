#pragma once
// The content fixture for tests that launch the content managers: frames
// stepped until a worker's outcome arrives, and the captured log printed when a
// test fails. The managers' class-level state starts afresh with each runtime.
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

  // Steps frames until done holds; outcomes arrive from worker threads.
  template <class Done>
  bool Await(Done done) {
    return ArboTest::StepUntil(*mRuntime, done);
  }
};

}  // namespace ContentTest
