#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/Runtime.h"

namespace Engine {

// Worker threads of one runtime (package loads, web requests). Each job runs on a
// thread of its own, so a stalled transfer never holds up another job. The runtime's
// teardown sets stopping() and joins every job before the runtime goes, so a job may
// post to the main thread until it returns; jobs watch stopping() to return soon.
class BackgroundJobs final : public RuntimeService {
 public:
  explicit BackgroundJobs(Runtime& runtime) : mRuntime(runtime) {}
  ~BackgroundJobs() override;
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;

  // The live runtime's jobs; main thread only.
  static BackgroundJobs& Get() { return Runtime::Get().Service<BackgroundJobs>(); }

  // Main thread. The job gets this object for Post and stopping().
  void Run(std::function<void(BackgroundJobs&)> job);
  // Any thread: runs the work on the main thread at the start of the next frame.
  void Post(std::function<void()> work) { mRuntime.Post(std::move(work)); }
  bool stopping() const { return mStopping.load(std::memory_order_relaxed); }
  // Main thread: jobs that have not returned yet (their posts may still be queued).
  size_t pending() const;

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  void JoinFinished();

  Runtime& mRuntime;
  std::atomic<bool> mStopping{false};
  std::vector<Worker> mWorkers;
};

}  // namespace Engine
