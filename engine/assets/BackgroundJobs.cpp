/*
 * Gives each job its own thread and pairs the thread with a shared flag that it raises last. The
 * worker list has no lock, so it must be used from one thread. Finished threads are joined when
 * the next job starts, the rest in the destructor.
 */
#include "engine/assets/BackgroundJobs.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace Engine {

BackgroundJobs::~BackgroundJobs() {
  mStopping.store(true);
  for (auto& w : mWorkers)
    if (w.thread.joinable()) w.thread.join();
}

void BackgroundJobs::Run(std::function<void(BackgroundJobs&)> job) {
  JoinFinished();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, finished, job = std::move(job)]() mutable {
    try {
      job(*this);
    } catch (const std::exception& e) {
      Log::Error(std::string("Exception in a background job: ") + e.what());
    }
    job = nullptr;  // what the job holds goes before the thread counts as finished
    finished->store(true);
  });
  mWorkers.push_back({std::move(thread), std::move(finished)});
}

size_t BackgroundJobs::pending() const {
  return static_cast<size_t>(
      std::count_if(mWorkers.begin(), mWorkers.end(), [](const Worker& w) { return !w.finished->load(); }));
}

void BackgroundJobs::JoinFinished() {
  auto done = std::partition(mWorkers.begin(), mWorkers.end(), [](const Worker& w) { return !w.finished->load(); });
  // The flag is already up, so this join waits only for the thread's final steps.
  for (auto it = done; it != mWorkers.end(); ++it) it->thread.join();
  mWorkers.erase(done, mWorkers.end());
}

}  // namespace Engine
