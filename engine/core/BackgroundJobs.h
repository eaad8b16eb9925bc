#pragma once
#include <functional>
#include <stop_token>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/WorkerPool.h"

namespace Engine {

// The jobs one runtime runs on the worker pool (package loads, web requests, file
// copies, hash and LZMA jobs). The runtime's teardown cancels every job and waits
// for them before the runtime goes, so a job may post to the main thread until it
// returns; jobs watch their stop token to return soon.
class BackgroundJobs final : public RuntimeService {
 public:
  using Job = std::function<void(BackgroundJobs& jobs, const std::stop_token& stop)>;

  explicit BackgroundJobs(Runtime& runtime) : mRuntime(runtime) {}
  ~BackgroundJobs() override;
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;

  // The live runtime's jobs; main thread only.
  static BackgroundJobs& Get() { return Runtime::Get().Service<BackgroundJobs>(); }

  // Main thread. The job gets this object for Post, and its stop token.
  JobHandle Run(JobKind kind, Job job);
  // Any thread: runs the work on the main thread at the start of the next frame.
  void Post(std::function<void()> work) { mRuntime.Post(std::move(work)); }
  // Main thread: jobs that have not returned yet (their posts may still be queued).
  size_t pending() const;

 private:
  Runtime& mRuntime;
  std::vector<JobHandle> mJobs;
};

}  // namespace Engine
