/*
 * Drives WorkerPool through its job handles: jobs are submitted as compute or blocking work, then
 * waited for, cancelled, or left to the end of the pool or the runtime. Latches prove that jobs
 * are inside their bodies before a test goes on, and a Gate holds them there, so the order does
 * not rest on timing. Jobs capture locals of the test by reference, so those locals have to
 * outlive the jobs. Several tests put a HangGuard first, since their failure would be a wait
 * without end.
 */
#include "engine/core/WorkerPool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/BackgroundJobs.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "tests/support/HangGuard.h"

namespace {

using Engine::JobHandle;
using Engine::JobKind;
using Engine::WorkerPool;
using namespace std::chrono_literals;

// Jobs wait here until the test opens it.
class Gate {
 public:
  void Open() {
    {
      // The flag changes under the lock, so a waiter cannot miss it between its test of the flag
      // and its sleep.
      std::lock_guard<std::mutex> lock(mMutex);
      mOpen = true;
    }
    mChanged.notify_all();
  }
  void Await() {
    std::unique_lock<std::mutex> lock(mMutex);
    // The predicate covers spurious wake-ups and a gate opened before the wait; the gate stays
    // open, so later callers pass straight through.
    mChanged.wait(lock, [this] { return mOpen; });
  }

 private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  bool mOpen = false;
};

void UntilStopped(const std::stop_token& stop) {
  while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
}

// Polls a state the pool reaches in its own time; false after 20 s.
bool Eventually(const std::function<bool()>& holds) {
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(WorkerPool, AJobCancelledBeforeItStartsNeverRunsAndLetsGoOfWhatItHolds) {
  ArboTest::HangGuard guard("cancel before start");
  WorkerPool pool(2);
  Gate gate;
  std::latch busy(2);
  std::vector<JobHandle> blockers;
  for (int i = 0; i < 2; ++i)
    blockers.push_back(pool.Submit(JobKind::Compute, [&](std::stop_token) {
      busy.count_down();
      gate.Await();
    }));
  busy.wait();  // both core threads are taken: the next compute job waits

  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  std::atomic<bool> ran{false};
  // The shared_ptr is moved into the job, so the test keeps no reference and watch tells when the
  // job's captures are freed.
  JobHandle queued = pool.Submit(JobKind::Compute, [&ran, held = std::move(held)](std::stop_token) { ran = true; });
  EXPECT_FALSE(queued.Done());
  queued.Cancel();
  // Cancelling a waiting job finishes it at once: it is done and its captures are freed while both
  // threads are still held at the gate.
  EXPECT_TRUE(queued.Done());
  EXPECT_TRUE(watch.expired());

  gate.Open();
  // gate, busy and ran were declared after the pool and are destroyed before it, so no job may
  // still be using them at the end.
  for (auto& b : blockers) b.Wait();
  queued.Wait();
  std::atomic<bool> later{false};
  pool.Submit(JobKind::Compute, [&](std::stop_token) { later = true; }).Wait();
  EXPECT_TRUE(later);
  EXPECT_FALSE(ran);
}

TEST(WorkerPool, ARunningJobSeesItsStopFlagWhenCancelled) {
  ArboTest::HangGuard guard("cancel while running");
  WorkerPool pool(2);
  std::latch started(1);
  std::atomic<bool> sawStop{false};
  JobHandle job = pool.Submit(JobKind::Blocking, [&](std::stop_token stop) {
    started.count_down();
    UntilStopped(stop);
    sawStop = true;
  });
  started.wait();
  EXPECT_FALSE(job.Done());
  job.Cancel();
  // Cancel only asks the job to stop, so sawStop is read after the wait.
  job.Wait();
  EXPECT_TRUE(sawStop);
  EXPECT_TRUE(job.Done());
}

TEST(WorkerPool, AWaitEndsOnceTheJobReturnedAndLetGoOfWhatItHeld) {
  WorkerPool pool(2);
  auto held = std::make_shared<int>(5);
  std::weak_ptr<int> watch = held;
  std::atomic<int> result{0};
  JobHandle job = pool.Submit(JobKind::Compute, [&result, held = std::move(held)](std::stop_token) {
    std::this_thread::sleep_for(20ms);
    result = *held;
  });
  job.Wait();
  EXPECT_EQ(result.load(), 5);
  EXPECT_TRUE(job.Done());
  EXPECT_TRUE(watch.expired());
  job.Cancel();  // nothing once it has returned
  job.Wait();

  // An empty handle counts as done, tests false and takes both calls without effect.
  JobHandle none;
  none.Cancel();
  none.Wait();
  EXPECT_TRUE(none.Done());
  EXPECT_FALSE(none);

  std::atomic<int> count{0};
  std::vector<JobHandle> many;
  // Every third job from 0 on is blocking: 334 of them, and 666 compute jobs.
  for (int i = 0; i < 1000; ++i)
    many.push_back(pool.Submit(i % 3 ? JobKind::Compute : JobKind::Blocking, [&](std::stop_token) { ++count; }));
  for (auto& j : many) j.Wait();
  EXPECT_EQ(count.load(), 1000);
}

TEST(WorkerPool, ARuntimeEndingCancelsItsJobsAndWaitsForThem) {
  ArboTest::HangGuard guard("a runtime ending with jobs pending");
  const size_t core = WorkerPool::Shared().coreThreads();
  std::atomic<size_t> returned{0}, posted{0};
  std::atomic<bool> ranQueued{false};
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  // One count for each core thread's compute job and one for the blocking job.
  std::latch running(static_cast<std::ptrdiff_t>(core + 1));
  {
    Engine::Runtime runtime;
    Engine::BackgroundJobs& jobs = Engine::BackgroundJobs::Get();
    auto untilStopped = [&, held](Engine::BackgroundJobs& j, const std::stop_token& stop) {
      running.count_down();
      UntilStopped(stop);
      std::this_thread::sleep_for(10ms);  // still at work after the stop
      j.Post([&posted] { ++posted; });
      ++returned;
    };
    for (size_t i = 0; i < core; ++i) jobs.Run(JobKind::Compute, untilStopped);
    jobs.Run(JobKind::Blocking, untilStopped);  // a stalled transfer
    running.wait();
    // Every core thread is taken, so this one waits for a thread.
    jobs.Run(JobKind::Compute, [&ranQueued, held](Engine::BackgroundJobs&, const std::stop_token&) { ranQueued = true; });
    // The test's own reference goes here, and untilStopped is destroyed before the runtime, so
    // after the block only a job could keep the int alive.
    held.reset();
    EXPECT_EQ(jobs.pending(), core + 2);
  }
  EXPECT_EQ(returned.load(), core + 1);
  EXPECT_FALSE(ranQueued.load());
  EXPECT_EQ(posted.load(), 0u);  // what they posted went with the runtime
  EXPECT_TRUE(watch.expired());
}

TEST(WorkerPool, BlockingJobsGetThreadsBeyondTheCoreAndStarveNothing) {
  ArboTest::HangGuard guard("blocking jobs starving others");
  WorkerPool pool(2);
  constexpr int kStalled = 6;
  std::latch allIn(kStalled);
  Gate release;
  std::vector<JobHandle> stalled;
  // Each waits until all of them run at once: only a thread each lets them.
  for (int i = 0; i < kStalled; ++i)
    stalled.push_back(pool.Submit(JobKind::Blocking, [&](std::stop_token) {
      allIn.arrive_and_wait();
      release.Await();
    }));
  allIn.wait();
  EXPECT_GE(pool.threads(), static_cast<size_t>(kStalled));

  std::atomic<int> computed{0};
  std::vector<JobHandle> work;
  for (int i = 0; i < 8; ++i) work.push_back(pool.Submit(JobKind::Compute, [&](std::stop_token) { ++computed; }));
  for (auto& w : work) w.Wait();
  EXPECT_EQ(computed.load(), 8);

  // A blocking job starts even when compute jobs hold every core thread.
  Gate opened;
  std::latch busy(2);
  for (int i = 0; i < 2; ++i)
    work.push_back(pool.Submit(JobKind::Compute, [&](std::stop_token) {
      busy.count_down();
      opened.Await();
    }));
  busy.wait();
  // This job is what frees the two compute jobs; had it to wait for a core thread, neither side
  // would move.
  pool.Submit(JobKind::Blocking, [&](std::stop_token) { opened.Open(); }).Wait();
  for (auto& w : work) w.Wait();

  release.Open();
  for (auto& s : stalled) s.Wait();
}

TEST(WorkerPool, AJobWaitingForAnotherJobDoesNotDeadlockThePool) {
  ArboTest::HangGuard guard("a job waiting for another job");
  WorkerPool pool(2);
  std::atomic<int> children{0};
  std::vector<JobHandle> parents;
  // More parents than core threads, each waiting for a child that needs a core thread.
  for (int i = 0; i < 6; ++i)
    parents.push_back(pool.Submit(JobKind::Compute, [&](std::stop_token) {
      // The wait happens inside a pool job, so it must not keep the child from getting a thread.
      pool.Submit(JobKind::Compute, [&](std::stop_token) { ++children; }).Wait();
    }));
  for (auto& p : parents) p.Wait();
  EXPECT_EQ(children.load(), 6);

  // A chain deeper than the core.
  std::function<void(int)> chain = [&](int depth) {
    if (depth == 0) return;
    pool.Submit(JobKind::Compute, [&chain, depth](std::stop_token) { chain(depth - 1); }).Wait();
  };
  std::atomic<bool> bottom{false};
  pool.Submit(JobKind::Compute, [&](std::stop_token) {
    // chain(5) nests five jobs below this one, with depths 4 to 0: six jobs in all, five of them
    // waiting for the next, on a pool with two core threads. bottom is set once the whole chain
    // has unwound.
    chain(5);
    bottom = true;
  }).Wait();
  EXPECT_TRUE(bottom);
}

TEST(WorkerPool, ThreadsBeyondTheCoreRetireWhenIdle) {
  ArboTest::HangGuard guard("idle threads retiring");
  WorkerPool pool(2, 20ms);
  for (int round = 0; round < 2; ++round) {
    // A latch cannot be reset, so each round has its own. It opens only with six jobs in at once,
    // which makes the pool grow beyond its two core threads; the second round shows that it can
    // grow again after shrinking.
    std::latch allIn(6);
    std::vector<JobHandle> jobs;
    for (int i = 0; i < 6; ++i)
      jobs.push_back(pool.Submit(JobKind::Blocking, [&](std::stop_token) { allIn.arrive_and_wait(); }));
    for (auto& j : jobs) j.Wait();
    EXPECT_TRUE(Eventually([&] { return pool.threads() == pool.coreThreads(); })) << pool.threads();
  }
}

TEST(WorkerPool, AJobThatThrowsIsLoggedAndThePoolGoesOn) {
  std::mutex mutex;
  std::vector<std::string> errors;
  const int id = Engine::Log::Subscribe([&](const Engine::LogEntry& e) {
    // The entry may be written on a worker thread, so errors is kept under a lock.
    std::lock_guard<std::mutex> lock(mutex);
    if (e.level == Engine::LogLevel::Error) errors.push_back(e.message);
  });
  WorkerPool pool(2);
  pool.Submit(JobKind::Compute, [](std::stop_token) { throw std::runtime_error("broken"); }).Wait();
  std::atomic<bool> ran{false};
  pool.Submit(JobKind::Compute, [&](std::stop_token) { ran = true; }).Wait();
  // Called without holding mutex: Unsubscribe waits for a thread inside the subscriber, and that
  // thread may be waiting for mutex.
  Engine::Log::Unsubscribe(id);
  EXPECT_TRUE(ran);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(errors, std::vector<std::string>{"Exception in a background job: broken"});
}

TEST(WorkerPool, APoolThatGoesCancelsWaitingJobsAndStopsRunningOnes) {
  ArboTest::HangGuard guard("a pool going with jobs pending");
  // These two outlive the pool, since a running job still writes to stopped while the pool's
  // destructor waits.
  std::atomic<int> stopped{0};
  std::atomic<bool> ranQueued{false};
  {
    WorkerPool pool(2);
    std::latch busy(2);
    for (int i = 0; i < 2; ++i)
      pool.Submit(JobKind::Compute, [&](std::stop_token stop) {
        busy.count_down();
        UntilStopped(stop);
        ++stopped;
      });
    busy.wait();
    pool.Submit(JobKind::Compute, [&](std::stop_token) { ranQueued = true; });
  }
  EXPECT_EQ(stopped.load(), 2);
  EXPECT_FALSE(ranQueued.load());
}

TEST(WorkerPool, AForkedChildRunsItsJobsOnAPoolOfItsOwn) {
  // The parent's threads exist, idle; the child has none of them.
  WorkerPool::Shared().Submit(JobKind::Compute, [](std::stop_token) {}).Wait();
  WorkerPool::Shared().Submit(JobKind::Blocking, [](std::stop_token) {}).Wait();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a job handed to a thread that is not there ends the child
    std::atomic<int> ran{0};
    WorkerPool::Shared().Submit(JobKind::Compute, [&](std::stop_token) { ++ran; }).Wait();
    WorkerPool::Shared().Submit(JobKind::Blocking, [&](std::stop_token) { ++ran; }).Wait();
    // _exit ends the child without running destructors or the remaining tests; the status carries
    // the result to the parent.
    _exit(ran == 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by the alarm was killed by a signal and did not exit, so it fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
