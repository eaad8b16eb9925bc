#pragma once
// The one pool of worker threads behind all background work: package loads, web
// transfers, file copies, hashes and LZMA jobs, the package queue's checks.
//
// Compute jobs share the core threads, one per hardware thread (at least 2), and
// wait in order when all are busy. A blocking job (one that mostly waits: on the
// network, on a timer) never waits for a thread: it starts at once, on a thread
// beyond the core when no thread is idle, so a stalled transfer holds up no other
// job. A compute job that waits for another job gives its core thread up while it
// waits, so jobs waiting for jobs cannot use up the core. Threads beyond the core
// retire when idle for a while.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace Engine {

enum class JobKind { Compute, Blocking };

class WorkerPool;

// A submitted job. Copies name the same job; an empty handle does nothing.
// Any thread may use it while its pool lives.
class JobHandle {
 public:
  struct State;  // the pool's own

  JobHandle() = default;

  // A job not yet started never runs, and what it holds is released here; a
  // running one sees its stop token requested. Nothing once it has returned.
  void Cancel() const;
  // Returns once the job has returned and released what it holds, or was
  // cancelled before it started.
  void Wait() const;
  bool Done() const;
  explicit operator bool() const { return mState != nullptr; }

 private:
  friend class WorkerPool;
  explicit JobHandle(std::shared_ptr<State> state) : mState(std::move(state)) {}
  std::shared_ptr<State> mState;
};

class WorkerPool {
 public:
  using Work = std::function<void(std::stop_token stop)>;

  static constexpr std::chrono::milliseconds kIdleRetire{5000};

  // coreThreads below 2 counts as 2.
  explicit WorkerPool(size_t coreThreads, std::chrono::milliseconds idleRetire = kIdleRetire);
  // Cancels the jobs not yet started, stops the running ones and waits for them.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The process's pool, sized to the machine. It is never destroyed: its idle
  // threads simply end with the process, and whoever starts a job waits for it.
  // A forked child gets a pool of its own.
  static WorkerPool& Shared();

  // Any thread. An exception leaving the job is logged.
  JobHandle Submit(JobKind kind, Work work);

  size_t coreThreads() const { return mCore; }
  // Threads alive now, idle ones included.
  size_t threads() const;

 private:
  using StatePtr = std::shared_ptr<JobHandle::State>;
  struct Worker;
  friend class JobHandle;

  void WorkerMain(Worker* self);
  // With mMutex held (the lock is let go while the job runs).
  void RunJob(std::unique_lock<std::mutex>& lock, Worker* self, const StatePtr& job);
  void Dispatch(const StatePtr& job);
  void StartQueued();
  void ReapRetired();
  bool IdleUntilHanded(std::unique_lock<std::mutex>& lock, Worker* self);

  const size_t mCore;
  const std::chrono::milliseconds mIdleRetire;
  mutable std::mutex mMutex;
  std::condition_variable mSettled;  // a job returned or was cancelled
  std::deque<StatePtr> mQueue;       // compute jobs waiting for a core thread
  std::vector<std::unique_ptr<Worker>> mWorkers;
  std::vector<Worker*> mIdle;        // newest last: the warmest thread goes first
  size_t mComputeRunning = 0;        // compute jobs holding a core thread
  size_t mLive = 0;                  // threads that have not retired
  bool mClosing = false;
  WorkerPool* mForsaken = nullptr;  // the pool of the process this one was forked from
};

}  // namespace Engine
