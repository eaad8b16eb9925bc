#include "engine/core/WorkerPool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace Engine {

struct JobHandle::State {
  enum class Phase { Waiting, Running, Returned, Cancelled };
  WorkerPool* pool = nullptr;
  JobKind kind = JobKind::Compute;
  WorkerPool::Work work;
  std::stop_source stop;
  Phase phase = Phase::Waiting;

  bool Settled() const { return phase == Phase::Returned || phase == Phase::Cancelled; }
};

struct WorkerPool::Worker {
  std::thread thread;
  std::condition_variable wake;
  StatePtr handed;  // given to this thread, not begun yet
  JobHandle::State* running = nullptr;
  bool retired = false;
};

namespace {

using Phase = JobHandle::State::Phase;

// The job this thread runs, so that a wait inside it can lend its core thread.
struct Current {
  const WorkerPool* pool = nullptr;
  const JobHandle::State* job = nullptr;
};
thread_local Current tCurrent;

// A forked child has none of the parent's threads, so it must not hand work to them:
// it starts a pool of its own on first use. The parent's is left as it was, reachable
// from the new one.
std::atomic<WorkerPool*> gShared{nullptr};
std::atomic<WorkerPool*> gForsaken{nullptr};
const int gForkHandler = pthread_atfork(nullptr, nullptr, [] { gForsaken.store(gShared.exchange(nullptr)); });

}  // namespace

// ---------------------------------------------------------------- handles

void JobHandle::Cancel() const {
  if (!mState) return;
  WorkerPool& pool = *mState->pool;
  WorkerPool::Work dropped;  // released outside the lock: its captures may do anything
  {
    std::lock_guard<std::mutex> lock(pool.mMutex);
    if (mState->phase == Phase::Waiting) {
      mState->phase = Phase::Cancelled;
      dropped = std::move(mState->work);
      mState->work = nullptr;
      pool.mQueue.erase(std::remove(pool.mQueue.begin(), pool.mQueue.end(), mState), pool.mQueue.end());
      pool.mSettled.notify_all();
    }
  }
  mState->stop.request_stop();
}

void JobHandle::Wait() const {
  if (!mState) return;
  WorkerPool& pool = *mState->pool;
  std::unique_lock<std::mutex> lock(pool.mMutex);
  if (mState->Settled()) return;
  const bool lend = tCurrent.pool == &pool && tCurrent.job && tCurrent.job->kind == JobKind::Compute;
  if (lend) {
    --pool.mComputeRunning;
    pool.StartQueued();
  }
  pool.mSettled.wait(lock, [this] { return mState->Settled(); });
  if (lend) ++pool.mComputeRunning;
}

bool JobHandle::Done() const {
  if (!mState) return true;
  std::lock_guard<std::mutex> lock(mState->pool->mMutex);
  return mState->Settled();
}

// ---------------------------------------------------------------- pool

WorkerPool::WorkerPool(size_t coreThreads, std::chrono::milliseconds idleRetire)
    : mCore(std::max<size_t>(2, coreThreads)), mIdleRetire(idleRetire) {}

WorkerPool::~WorkerPool() {
  std::vector<Work> dropped;
  std::vector<std::stop_source> stops;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mClosing = true;
    auto cancel = [&](const StatePtr& job) {
      if (!job || job->phase != Phase::Waiting) return;
      job->phase = Phase::Cancelled;
      dropped.push_back(std::move(job->work));
      job->work = nullptr;
    };
    for (auto& job : mQueue) cancel(job);
    mQueue.clear();
    for (auto& w : mWorkers) {
      cancel(w->handed);
      if (w->running) stops.push_back(w->running->stop);
      w->wake.notify_one();
    }
    mSettled.notify_all();
  }
  dropped.clear();
  for (auto& stop : stops) stop.request_stop();
  for (auto& w : mWorkers)
    if (w->thread.joinable()) w->thread.join();
}

WorkerPool& WorkerPool::Shared() {
  (void)gForkHandler;
  if (WorkerPool* pool = gShared.load(std::memory_order_acquire)) return *pool;
  // A pool starts its threads on first use, so the one that loses a race costs nothing.
  auto* fresh = new WorkerPool(std::thread::hardware_concurrency());
  WorkerPool* expected = nullptr;
  if (gShared.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
    fresh->mForsaken = gForsaken.exchange(nullptr);
    return *fresh;
  }
  delete fresh;
  return *expected;
}

JobHandle WorkerPool::Submit(JobKind kind, Work work) {
  auto job = std::make_shared<JobHandle::State>();
  job->pool = this;
  job->kind = kind;
  job->work = std::move(work);
  Work dropped;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mClosing) {
      job->phase = Phase::Cancelled;
      dropped = std::move(job->work);
      job->work = nullptr;
    } else if (kind == JobKind::Blocking) {
      Dispatch(job);
    } else {
      mQueue.push_back(job);
      StartQueued();
    }
  }
  return JobHandle(std::move(job));
}

size_t WorkerPool::threads() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mLive;
}

void WorkerPool::StartQueued() {
  while (!mQueue.empty() && mComputeRunning < mCore) {
    StatePtr job = std::move(mQueue.front());
    mQueue.pop_front();
    ++mComputeRunning;
    Dispatch(job);
  }
}

void WorkerPool::Dispatch(const StatePtr& job) {
  if (!mIdle.empty()) {
    Worker* w = mIdle.back();
    mIdle.pop_back();
    w->handed = job;
    w->wake.notify_one();
    return;
  }
  ReapRetired();
  mWorkers.push_back(std::make_unique<Worker>());
  Worker* w = mWorkers.back().get();
  w->handed = job;
  ++mLive;
  try {
    w->thread = std::thread([this, w] { WorkerMain(w); });
  } catch (...) {
    --mLive;
    mWorkers.pop_back();
    if (job->kind == JobKind::Compute) --mComputeRunning;
    job->phase = Phase::Cancelled;  // a waiter must not wait for a job that has no thread
    mSettled.notify_all();
    throw;
  }
}

void WorkerPool::ReapRetired() {
  // A retired thread let go of the lock for good before this thread took it.
  for (auto it = mWorkers.begin(); it != mWorkers.end();) {
    if ((*it)->retired) {
      (*it)->thread.join();
      it = mWorkers.erase(it);
    } else {
      ++it;
    }
  }
}

void WorkerPool::WorkerMain(Worker* self) {
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    StatePtr job = std::move(self->handed);
    self->handed = nullptr;
    if (!job && !mQueue.empty() && mComputeRunning < mCore) {
      job = std::move(mQueue.front());
      mQueue.pop_front();
      ++mComputeRunning;
    }
    if (job) {
      RunJob(lock, self, job);
      continue;
    }
    if (mClosing || !IdleUntilHanded(lock, self)) break;
  }
  --mLive;
  self->retired = true;
}

void WorkerPool::RunJob(std::unique_lock<std::mutex>& lock, Worker* self, const StatePtr& job) {
  if (job->phase == Phase::Cancelled) {
    if (job->kind == JobKind::Compute) --mComputeRunning;
    return;
  }
  job->phase = Phase::Running;
  self->running = job.get();
  Work work = std::move(job->work);
  job->work = nullptr;
  std::stop_token stop = job->stop.get_token();
  lock.unlock();
  tCurrent = {this, job.get()};
  try {
    work(std::move(stop));
  } catch (const std::exception& e) {
    Log::Error(std::string("Exception in a background job: ") + e.what());
  }
  work = nullptr;  // what the job holds goes before it counts as returned
  tCurrent = {};
  lock.lock();
  self->running = nullptr;
  if (job->kind == JobKind::Compute) --mComputeRunning;
  job->phase = Phase::Returned;
  mSettled.notify_all();
}

bool WorkerPool::IdleUntilHanded(std::unique_lock<std::mutex>& lock, Worker* self) {
  mIdle.push_back(self);
  while (!self->handed && !mClosing) {
    if (mLive <= mCore) {
      self->wake.wait(lock);
    } else if (self->wake.wait_for(lock, mIdleRetire) == std::cv_status::timeout && !self->handed && !mClosing &&
               mLive > mCore) {
      break;  // a thread beyond the core, idle for a while
    }
  }
  if (self->handed) return true;  // whoever handed it the job took it off the idle list
  mIdle.erase(std::find(mIdle.begin(), mIdle.end(), self));
  return false;
}

}  // namespace Engine
