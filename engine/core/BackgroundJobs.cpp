#include "engine/core/BackgroundJobs.h"

#include <algorithm>

namespace Engine {

BackgroundJobs::~BackgroundJobs() {
  // Every job is told at once, then waited for: they stop side by side.
  for (auto& job : mJobs) job.Cancel();
  for (auto& job : mJobs) job.Wait();
}

JobHandle BackgroundJobs::Run(JobKind kind, Job job) {
  mJobs.erase(std::remove_if(mJobs.begin(), mJobs.end(), [](const JobHandle& j) { return j.Done(); }), mJobs.end());
  JobHandle handle = WorkerPool::Shared().Submit(
      kind, [this, job = std::move(job)](std::stop_token stop) { job(*this, stop); });
  mJobs.push_back(handle);
  return handle;
}

size_t BackgroundJobs::pending() const {
  return static_cast<size_t>(std::count_if(mJobs.begin(), mJobs.end(), [](const JobHandle& j) { return !j.Done(); }));
}

}  // namespace Engine
