#include "engine/tween/TweenRecord.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {
// Frame deltas are floats summed in a double; a step that lands within this of a
// loop's end ends it, so 0.1 s at 60 frames a second is 6 frames whatever the rounding.
double Slack(float duration) { return 1e-5 + 1e-6 * duration; }
// Slabs of blocks of one size (a record with its share count); freed blocks are reused.
class RecordPool {
 public:
  void* Take(size_t size) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mSize != 0 && size != mSize) return ::operator new(size);
    mSize = size;
    if (mFree.empty()) {
      mSlabs.push_back(std::make_unique<unsigned char[]>(size * kPerSlab));
      // Handed out from the slab's start: the last pushed is taken first.
      for (size_t i = kPerSlab; i-- > 0;) mFree.push_back(mSlabs.back().get() + i * size);
    }
    void* p = mFree.back();
    mFree.pop_back();
    return p;
  }
  void Give(void* p, size_t size) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (size != mSize) return ::operator delete(p);
    mFree.push_back(p);
  }

 private:
  static constexpr size_t kPerSlab = 1024;
  std::mutex mMutex;  // handles may be let go of anywhere
  size_t mSize = 0;
  std::vector<void*> mFree;
  std::vector<std::unique_ptr<unsigned char[]>> mSlabs;
};

RecordPool& Pool() {
  static auto* pool = new RecordPool();  // handles may outlive static destructors
  return *pool;
}

template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(Pool().Take(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { Pool().Give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const { return true; }
};

}  // namespace

std::shared_ptr<TweenRecord> NewTweenRecord() { return std::allocate_shared<TweenRecord>(PoolAllocator<TweenRecord>()); }

void LogTweenFault(const char* what, const char* message) {
  Log::Error(std::string("Tween ") + what + ": " + message);
}

TweenExtras& TweenRecord::Extras() {
  if (!extras) extras = std::make_unique<TweenExtras>();
  return *extras;
}

bool TweenRecord::Call(TweenExtras::Slot TweenExtras::*slot, const char* name) {
  if (!extras) return phase != TweenPhase::Dead;  // no callback, no accessor: nothing ran that could change it
  const unsigned before = generation;
  if (TweenExtras::Slot fn = (*extras).*slot) TweenGuarded(name, [&] { (*fn)(); });
  if (generation != before || phase == TweenPhase::Dead) return false;
  if (TargetGone()) {
    Die();
    return false;
  }
  return true;
}

void TweenRecord::Step(double dt) {
  if (phase == TweenPhase::Dead) return;
  // Paused and kept tweens die with their target too. Without callbacks nothing can
  // tell a write into a target about to be freed, so only those with callbacks look
  // at the destruction marks each step (three fewer memory reads for the others);
  // every tween looks before it completes.
  if (extras ? TargetGone() : TargetFreed()) return Die();
  if (phase == TweenPhase::Finished || !playing) return;
  if (phase == TweenPhase::Running) {
    elapsed += dt;
    // Most steps land inside a loop: one write, then OnUpdate.
    if (elapsed + Slack(duration) < duration) {
      const unsigned before = generation;
      WriteAt(completedLoops, static_cast<float>(elapsed / duration));
      if (extras && generation == before && phase != TweenPhase::Dead) Call(&TweenExtras::onUpdate, "OnUpdate");
      return;
    }
    return Run();
  }
  waited += dt;
  if (waited + Slack(delay) < delay) return;
  dt = std::max(0.0, waited - delay);
  phase = TweenPhase::Running;
  if (!started) {
    const unsigned before = generation;
    Begin();
    if (generation != before || phase != TweenPhase::Running) return;
  }
  elapsed += dt;
  Run();
}

void TweenRecord::Begin() {
  started = true;
  const unsigned before = generation;
  channel->read(*this, from);
  if (generation != before || phase == TweenPhase::Dead) return;
  if (shake) {
    std::copy(std::begin(from), std::end(from), std::begin(to));
    BuildShake();
  } else {
    for (int i = 0; i < channel->size; ++i) to[i] = relative ? from[i] + end[i] : end[i];
  }
  Call(&TweenExtras::onStart, "OnStart");
}

void TweenRecord::Run() {
  const unsigned before = generation;
  while (duration <= 0 || elapsed + Slack(duration) >= duration) {
    ++completedLoops;
    WriteAt(completedLoops - 1, 1);
    if (generation != before || phase == TweenPhase::Dead) return;
    if (loops >= 0 && completedLoops >= loops) return Finish();
    if (!Call(&TweenExtras::onStepComplete, "OnStepComplete")) return;
    if (duration <= 0) {
      elapsed = 0;  // one loop a step, or an endless zero-length tween would never end a step
      break;
    }
    elapsed = std::max(0.0, elapsed - duration);
  }
  WriteAt(completedLoops, duration > 0 ? static_cast<float>(elapsed / duration) : 0);
  if (generation != before || phase == TweenPhase::Dead) return;
  Call(&TweenExtras::onUpdate, "OnUpdate");
}

void TweenRecord::Finish() {
  if (TargetGone()) return Die();
  phase = TweenPhase::Finished;
  finishing = true;
  ++generation;
  // A callback that restarts, kills or completes it again stops the rest.
  if (!Call(&TweenExtras::onUpdate, "OnUpdate")) return;
  if (!Call(&TweenExtras::onStepComplete, "OnStepComplete")) return;
  if (!Call(&TweenExtras::onComplete, "OnComplete")) return;
  finishing = false;
  SignalDone();
  if (autoKill) Die();
}

void TweenRecord::Complete(bool kill) {
  if (phase == TweenPhase::Dead) return;
  if (phase == TweenPhase::Finished) {
    if (finishing) {
      if (kill) autoKill = true;  // asked from its own completion: it dies when that ends
    } else if (kill) {
      Die();
    }
    return;
  }
  if (TargetGone()) return Die();
  const unsigned before = generation;
  phase = TweenPhase::Running;
  if (!started) {
    Begin();
    if (generation != before || phase != TweenPhase::Running) return;
  }
  completedLoops = loops >= 0 ? loops : completedLoops + 1;
  WriteAt(completedLoops - 1, 1);
  if (generation != before || phase == TweenPhase::Dead) return;
  if (kill) autoKill = true;
  Finish();
}

void TweenRecord::Kill(bool complete) {
  if (complete) Complete(true);
  else Die();
}

void TweenRecord::Restart() {
  if (phase == TweenPhase::Dead) return;
  ++generation;
  finishing = false;
  if (started) {
    if (TargetGone()) return Die();
    const unsigned before = generation;
    WriteAt(0, 0);
    if (generation != before) return;
  }
  if (extras && extras->done && extras->done->isDone()) extras->done.reset();  // a new wait waits again
  phase = TweenPhase::Waiting;
  playing = true;
  waited = 0;
  elapsed = 0;
  completedLoops = 0;
  if (Runtime::Exists()) holdFrame = Time::frameCount();
}

void TweenRecord::Die() {
  if (phase == TweenPhase::Dead) return;
  phase = TweenPhase::Dead;
  finishing = false;
  ++generation;
  SignalDone();
  if (extras)
    if (TweenExtras::Slot fn = extras->onKill) TweenGuarded("OnKill", [&] { (*fn)(); });
  Drop();
}

void TweenRecord::Drop() {
  // Callbacks often hold a handle of their own tween; letting them go breaks the cycle.
  if (!extras) return;
  extras->onStart.reset();
  extras->onUpdate.reset();
  extras->onStepComplete.reset();
  extras->onComplete.reset();
  extras->onKill.reset();
  extras->get.reset();
  extras->set.reset();
}

void TweenRecord::SignalDone() {
  if (extras && extras->done) extras->done->Complete();
}

void TweenRecord::WriteAt(int loop, float t) {
  const bool backward = loopType == LoopType::Yoyo && (loop & 1);
  const float u = backward ? 1 - t : t;
  // The ends are exact: curves that only come close there must not leave a trace.
  const float e = u >= 1 ? 1.0f : u <= 0 ? 0.0f : EaseValue(ease, u);
  if (shake) return channel->shake(*this, SwingAt(e));
  // All four lanes, whatever the kind uses: one vector operation instead of a loop.
  float v[4];
  for (int i = 0; i < 4; ++i) v[i] = from[i] * (1 - e) + to[i] * e;
  if (loopType == LoopType::Incremental && loop > 0)
    for (int i = 0; i < 4; ++i) v[i] += (to[i] - from[i]) * static_cast<float>(loop);
  channel->write(*this, v);
}

void TweenRecord::BuildShake() {
  TweenExtras& x = Extras();
  const int n = std::max(1, x.vibrato);
  x.swings.assign(static_cast<size_t>(n) + 2, Vector3(0.0f));
  // Each axis swings on a turning phase: every swing turns half a circle from the
  // last, give or take the randomness, so 0 alternates exactly and 180 is any size.
  float phase[3];
  const float first = Random::value() < 0.5f ? 0.0f : 180.0f;
  for (float& p : phase) p = x.uniform ? first : (Random::value() < 0.5f ? 0.0f : 180.0f);
  for (int k = 1; k <= n; ++k) {
    const float size = x.fadeOut ? static_cast<float>(n + 1 - k) / static_cast<float>(n) : 1.0f;
    if (k > 1) {
      const float shared = 180 + Random::Range(-x.randomness, x.randomness);
      for (float& p : phase) p += x.uniform ? shared : 180 + Random::Range(-x.randomness, x.randomness);
    }
    for (int a = 0; a < 3; ++a) x.swings[k][a] = x.strength[a] * size * std::cos(glm::radians(phase[a]));
  }
}

Vector3 TweenRecord::SwingAt(float e) const {
  const auto& swings = extras->swings;
  if (swings.size() < 2) return Vector3(0.0f);
  const float span = static_cast<float>(swings.size() - 1);
  const float pos = std::clamp(e, 0.0f, 1.0f) * span;
  const size_t i = std::min(static_cast<size_t>(pos), swings.size() - 2);
  const float f = pos - static_cast<float>(i);
  return swings[i] * (1 - f) + swings[i + 1] * f;
}

}  // namespace Engine
