/*
 * Runs coroutines across frames. Start takes over a routine's handle and runs it to its first
 * wait; the await_suspend of each wait records in the RoutineState what it waits for, and the
 * phase handlers later resume the states that are due. A routine awaiting another is not polled:
 * Finish or Stop of the awaited one resumes it. Handles do not own their coroutine frames, so the
 * scheduler destroys each by hand and empties the handle at once, lest it be destroyed twice.
 */
#include "engine/routine/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TracedError.h"
#include "engine/routine/MonoBehaviour.h"

namespace Engine {

RoutineScheduler::RoutineScheduler(Runtime& runtime) : mRuntime(runtime) {
  mPhaseIds[0] = runtime.AddPhaseHandler(FramePhase::AfterUpdate, [this] {
    ResumeWhere([](const RoutineState& s, Runtime&) {
      // A wait begun in frame 10 is first looked at in frame 11, so a loop over NextFrame turns
      // once a frame and even a wait of 0 seconds takes a frame.
      if (s.frame >= Time::frameCount()) return false;
      switch (s.wait) {
        case RoutineWait::NextFrame: return true;
        case RoutineWait::Seconds: return Time::timeAsDouble() >= s.until;
        case RoutineWait::RealSeconds: return Time::unscaledTimeAsDouble() >= s.until;
        case RoutineWait::Until: return s.condition();
        case RoutineWait::While: return !s.condition();
        case RoutineWait::Operation: return !s.operation || s.operation->isDone();
        // EndOfFrame and Fixed belong to the handlers below; Routine waits end through Finish or
        // Stop.
        default: return false;
      }
    });
    Prune();
  });
  mPhaseIds[1] = runtime.AddPhaseHandler(FramePhase::EndOfFrame, [this] {
    ResumeWhere([](const RoutineState& s, Runtime&) { return s.wait == RoutineWait::EndOfFrame; });
  });
  mPhaseIds[2] = runtime.AddPhaseHandler(FramePhase::FixedStep, [this] {
    ResumeWhere([](const RoutineState& s, Runtime&) { return s.wait == RoutineWait::Fixed; });
  });
}

RoutineScheduler::~RoutineScheduler() {
  for (auto& s : mAll) {
    if (s->handle) s->handle.destroy();
    s->handle = {};
  }
}

// Valid only for a routine that Start has taken over, since that is where the promise gets its
// state.
RoutineState& RoutineScheduler::StateOf(Routine::Handle h) { return *h.promise().state; }

std::shared_ptr<RoutineState> RoutineScheduler::Start(Component* owner, Routine routine) {
  if (!routine.Valid()) return nullptr;
  auto state = std::make_shared<RoutineState>();
  state->handle = routine.Release();
  // All of this precedes Resume because the body may use it at once: its waits read the promise's
  // state, a child takes over the owner, and Find looks in mAll.
  state->handle.promise().state = state.get();
  state->owner = Ref<Component>(owner);
  if (auto* mb = dynamic_cast<MonoBehaviour*>(owner)) mb->mRoutines.push_back(state);
  mAll.push_back(state);
  Resume(state);
  return state;
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& state) {
  // The running check keeps a routine from being resumed from within its own body.
  if (state->stopped || state->finished || state->running || !state->handle) return;
  state->running = true;
  // Cleared before resuming, since the body records its next wait before resume() returns.
  state->wait = RoutineWait::None;
  state->condition = nullptr;
  state->operation.reset();
  state->handle.resume();
  state->running = false;
  if (state->handle.done()) {
    Finish(state);
  } else if (state->stopped) {
    // Stopped from within its own run: Stop could only mark it then, as a coroutine may be
    // destroyed only while suspended.
    state->handle.destroy();
    state->handle = {};
  }
}

void RoutineScheduler::Finish(const std::shared_ptr<RoutineState>& state) {
  state->finished = true;
  if (state->handle) state->handle.destroy();
  state->handle = {};
  // The frame is gone before the waiter goes on. The wait check skips a waiter that has since
  // moved to another wait.
  if (auto waiter = state->waiter.lock()) {
    if (waiter->wait == RoutineWait::Routine) Resume(waiter);
  }
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& state) {
  if (!state || state->stopped || state->finished) return;
  state->stopped = true;
  if (!state->running && state->handle) {
    state->handle.destroy();
    state->handle = {};
  }
  // A routine waiting for this one goes on, as if it had ended.
  if (auto waiter = state->waiter.lock()) {
    if (waiter->wait == RoutineWait::Routine) Resume(waiter);
  }
}

// Promises hold a plain pointer; this finds the shared one that a waiter link needs.
std::shared_ptr<RoutineState> RoutineScheduler::Find(const RoutineState* state) const {
  for (auto& s : mAll)
    if (s.get() == state) return s;
  return nullptr;
}

size_t RoutineScheduler::LiveCount() const {
  return static_cast<size_t>(std::count_if(mAll.begin(), mAll.end(), [](auto& s) { return !s->stopped && !s->finished; }));
}

void RoutineScheduler::BeginWait(Routine::Handle h, RoutineWait kind) {
  RoutineState& s = StateOf(h);
  s.wait = kind;
  s.frame = Time::frameCount();
}

void RoutineScheduler::ResumeWhere(bool (*due)(const RoutineState&, Runtime&)) {
  // The routines of the pass start; the snapshot's storage is reused, so a pass
  // allocates nothing (a nested pass makes its own).
  std::vector<std::shared_ptr<RoutineState>> snapshot;
  snapshot.swap(mSpare);
  // Resumed routines may start others and grow mAll, so the pass walks a copy, which also keeps
  // the states alive. Routines started during the pass are left for a later one.
  snapshot.assign(mAll.begin(), mAll.end());
  for (auto& s : snapshot) {
    // Checked at each turn, because a routine resumed earlier in the pass may have stopped or
    // resumed this one.
    if (s->stopped || s->finished || s->running || s->wait == RoutineWait::None) continue;
    bool ready = false;
    try {
      ready = due(*s, mRuntime);
    } catch (const std::exception& e) {
      Log::Error("Exception in a routine's wait condition: " + ErrorText(e));
      // A throwing condition ends only its own routine; the pass goes on.
      Stop(s);
      continue;
    }
    if (ready) Resume(s);
  }
  // Clearing keeps the capacity but lets go of the states, which the spare would otherwise keep
  // alive.
  snapshot.clear();
  mSpare.swap(snapshot);
}

void RoutineScheduler::Prune() {
  // A stopped routine that is still running stays until Resume has destroyed its frame.
  mAll.erase(std::remove_if(mAll.begin(), mAll.end(), [](auto& s) { return (s->stopped || s->finished) && !s->running; }),
             mAll.end());
}

// ---------------------------------------------------------------- Routine and waits

static RoutineScheduler& Scheduler() { return Runtime::Get().Service<RoutineScheduler>(); }

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrown to learn its type. Once this returns, the coroutine goes to its final suspend, so a
    // routine that throws counts as finished and its waiter goes on.
    throw;
  } catch (const std::exception& e) {
    Log::Error("Exception in routine: " + ErrorText(e));
  } catch (...) {
    Log::Error("Unknown exception in routine");
  }
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (mHandle) mHandle.destroy();
    mHandle = other.mHandle;
    other.mHandle = {};
  }
  return *this;
}

Routine::~Routine() {
  // Frees a routine that was never started; after Release the handle is empty.
  if (mHandle) mHandle.destroy();
}

bool Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
  RoutineScheduler& sched = Scheduler();
  RoutineState& ps = RoutineScheduler::StateOf(parent);
  auto child = sched.Start(ps.owner.Get(), std::move(*this));
  // Start has already run the child to its first wait. If it ended there, no waiter was set to be
  // resumed, so false lets the parent go on at once, in the same frame.
  if (!child || child->finished || child->stopped) return false;
  auto self = sched.Find(&ps);
  child->waiter = self;
  sched.BeginWait(parent, RoutineWait::Routine);
  return true;
}

bool RoutineHandle::IsRunning() const {
  auto s = mState.lock();
  return s && !s->finished && !s->stopped;
}

bool RoutineHandle::await_suspend(std::coroutine_handle<Routine::promise_type> waiter) {
  auto target = mState.lock();
  // A target that has already ended would never resume the waiter, so the waiter does not suspend.
  if (!target || target->finished || target->stopped) return false;
  RoutineScheduler& sched = Scheduler();
  target->waiter = sched.Find(&RoutineScheduler::StateOf(waiter));
  sched.BeginWait(waiter, RoutineWait::Routine);
  return true;
}

void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  Scheduler().BeginWait(h, RoutineWait::NextFrame);
}
void WaitForEndOfFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  Scheduler().BeginWait(h, RoutineWait::EndOfFrame);
}
void WaitForFixedUpdate::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  Scheduler().BeginWait(h, RoutineWait::Fixed);
}
void WaitForSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  Scheduler().BeginWait(h, RoutineWait::Seconds);
  // An absolute time: 0.5 seconds begun at 10.0 is due in the first later frame whose time is at
  // least 10.5.
  RoutineScheduler::StateOf(h).until = Time::timeAsDouble() + seconds;
}
void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  Scheduler().BeginWait(h, RoutineWait::RealSeconds);
  RoutineScheduler::StateOf(h).until = Time::unscaledTimeAsDouble() + seconds;
}
void WaitUntil::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  Scheduler().BeginWait(h, RoutineWait::Until);
  // Called from the scheduler's pass, outside the routine, so what it throws is caught in
  // ResumeWhere and not by the routine's own handlers.
  RoutineScheduler::StateOf(h).condition = condition;
}
void WaitWhile::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  Scheduler().BeginWait(h, RoutineWait::While);
  RoutineScheduler::StateOf(h).condition = condition;
}
void WaitFor::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
  Scheduler().BeginWait(h, RoutineWait::Operation);
  // Reached only with an operation that is not yet done; await_ready lets the others straight
  // through.
  RoutineScheduler::StateOf(h).operation = operation;
}

}  // namespace Engine
