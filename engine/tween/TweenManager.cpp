#include "engine/tween/TweenManager.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/tween/TweenRecord.h"

namespace Engine {

TweenManager::TweenManager(Runtime& runtime) {
  runtime.AddPhaseHandler(FramePhase::Tweens, [this] { Step(); });
}

TweenManager::~TweenManager() {
  // The runtime is ending: nothing is called back, handles just read as gone.
  for (auto& r : mTweens) {
    r->phase = TweenPhase::Dead;
    r->Drop();
  }
}

TweenManager& TweenManager::Get() { return Runtime::Get().Service<TweenManager>(); }

void TweenManager::Add(std::shared_ptr<TweenRecord> record) {
  record->holdFrame = Runtime::Get().IsInFrame() ? Time::frameCount() : -1;
  mTweens.push_back(std::move(record));
}

// A step waits mostly on memory: each tween's record, then its target's token, then
// the target. Asking for them a few tweens ahead, one link further each time, lets
// those waits overlap.
void TweenManager::Prefetch(size_t i, size_t count) const {
  constexpr size_t kRecords = 16, kTokens = 8, kTargets = 4;
  if (i + kRecords < count) __builtin_prefetch(mTweens[i + kRecords].get());
  if (i + kTokens < count) __builtin_prefetch(mTweens[i + kTokens]->target.get());
  if (i + kTargets < count)
    if (const auto& token = mTweens[i + kTargets]->target) {
      // A transform's values lie 64 to 104 bytes in.
      const char* o = reinterpret_cast<const char*>(token->object);
      __builtin_prefetch(o + 64);
      __builtin_prefetch(o + 100);
    }
}

void TweenManager::Step() {
  const double scaled = Time::deltaTime(), unscaled = Time::unscaledDeltaTime();
  const int frame = Time::frameCount();
  bool anyDead = false;
  // By index over the tweens there were when the step began: callbacks may add
  // tweens (they wait for the next frame) and kill any, which only marks them.
  const size_t count = mTweens.size();
  for (size_t i = 0; i < count; ++i) {
    Prefetch(i, count);
    TweenRecord* r = mTweens[i].get();
    if (r->phase == TweenPhase::Dead) {
      anyDead = true;
      continue;
    }
    if (r->holdFrame == frame) continue;
    r->Step(r->unscaled ? unscaled : scaled);
    anyDead |= r->phase == TweenPhase::Dead;
  }
  if (anyDead) std::erase_if(mTweens, [](const auto& r) { return r->phase == TweenPhase::Dead; });
}

int TweenManager::ForEach(const std::function<bool(const TweenRecord&)>& match,
                          const std::function<void(TweenRecord&)>& act) {
  int matched = 0;
  const size_t count = mTweens.size();
  for (size_t i = 0; i < count; ++i) {
    TweenRecord* r = mTweens[i].get();
    if (r->phase == TweenPhase::Dead) continue;
    if (r->TargetGone()) {
      r->Die();
      continue;
    }
    if (!match(*r)) continue;
    ++matched;
    act(*r);
  }
  return matched;
}

int TweenManager::ActiveCount() const {
  return static_cast<int>(std::count_if(mTweens.begin(), mTweens.end(),
                                        [](const auto& r) { return r->phase != TweenPhase::Dead; }));
}

}  // namespace Engine
