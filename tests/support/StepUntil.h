#pragma once
// Frames stepped while worker threads (package loads, web requests) finish in real time.
#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/Runtime.h"

namespace ArboTest {

// Steps frames, a millisecond apart, until done() holds; false when it still does
// not after 20 s (a hung worker fails the test instead of hanging it).
inline bool StepUntil(Engine::Runtime& runtime, const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    runtime.Step();
  }
  return true;
}

}  // namespace ArboTest
