/*
 * Implements the handle through which callers set up, control and query one tween. The state lives
 * in the record behind mRecord; setters change it and return the handle, so calls can be chained.
 * An empty handle makes setters and controls do nothing and queries give a neutral answer. Delay,
 * relative mode and target are fixed once the tween has started, and callbacks once it is dead.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenRecord.h"

namespace Engine {

namespace {
// An empty function becomes a null slot, so passing one to OnComplete or its siblings removes the
// earlier callback.
TweenExtras::Slot SlotOf(Tween::Callback fn) {
  return fn ? std::make_shared<const Tween::Callback>(std::move(fn)) : nullptr;
}
// id() returns a reference, so its fallback must outlive the call.
const TweenId kNoId;
}  // namespace

Tween Tween::SetDelay(float seconds) const {
  if (mRecord && !mRecord->started) mRecord->delay = std::max(0.0f, seconds);
  return *this;
}

Tween Tween::SetLoops(int count, LoopType type) const {
  if (!mRecord) return *this;
  // Negative counts become -1, which IsComplete treats as endless, and 0 becomes 1: -5 gives -1, 0
  // gives 1, 3 gives 3.
  mRecord->loops = count < 0 ? -1 : std::max(1, count);
  mRecord->loopType = type;
  return *this;
}

Tween Tween::SetEase(Ease ease) const {
  if (mRecord) mRecord->ease = ease;
  return *this;
}

Tween Tween::SetId(TweenId id) const {
  if (mRecord) mRecord->Extras().id = std::move(id);
  return *this;
}

Tween Tween::SetUnscaledTime(bool unscaled) const {
  if (mRecord) mRecord->unscaled = unscaled;
  return *this;
}

Tween Tween::SetRelative(bool relative) const {
  if (mRecord && !mRecord->started) mRecord->relative = relative;
  return *this;
}

Tween Tween::SetAutoKill(bool autoKill) const {
  if (mRecord) mRecord->autoKill = autoKill;
  return *this;
}

Tween Tween::SetTarget(Object* target) const {
  if (!mRecord || mRecord->started || mRecord->phase == TweenPhase::Dead) return *this;
  if (!mRecord->channel->accessor) {
    Log::Warning("Tween.SetTarget: only a getter-and-setter tween takes a target; this one keeps its own");
    return *this;
  }
  // The record keeps the object's token, not the pointer. A null target clears it, and the cast
  // below then yields false.
  mRecord->target = target ? target->Token() : nullptr;
  mRecord->componentTarget = dynamic_cast<Component*>(target) != nullptr;
  return *this;
}

Tween Tween::OnStart(Callback fn) const {
  if (mRecord && mRecord->phase != TweenPhase::Dead) mRecord->Extras().onStart = SlotOf(std::move(fn));
  return *this;
}
Tween Tween::OnUpdate(Callback fn) const {
  if (mRecord && mRecord->phase != TweenPhase::Dead) mRecord->Extras().onUpdate = SlotOf(std::move(fn));
  return *this;
}
Tween Tween::OnStepComplete(Callback fn) const {
  if (mRecord && mRecord->phase != TweenPhase::Dead) mRecord->Extras().onStepComplete = SlotOf(std::move(fn));
  return *this;
}
Tween Tween::OnComplete(Callback fn) const {
  if (mRecord && mRecord->phase != TweenPhase::Dead) mRecord->Extras().onComplete = SlotOf(std::move(fn));
  return *this;
}
Tween Tween::OnKill(Callback fn) const {
  if (mRecord && mRecord->phase != TweenPhase::Dead) mRecord->Extras().onKill = SlotOf(std::move(fn));
  return *this;
}

void Tween::Kill(bool complete) const {
  if (mRecord) mRecord->Kill(complete);
}

void Tween::Complete() const {
  if (mRecord) mRecord->Complete(false);
}

void Tween::Pause() const {
  if (mRecord) mRecord->playing = false;
}

void Tween::Play() const {
  if (mRecord) mRecord->playing = true;
}

void Tween::Restart() const {
  if (mRecord) mRecord->Restart();
}

// A tween whose target's destruction was asked is as good as dead: it dies at its next step.
bool Tween::IsActive() const { return mRecord && mRecord->phase != TweenPhase::Dead && !mRecord->TargetGone(); }

bool Tween::IsPlaying() const {
  // Relies on the order of TweenPhase: a phase declared after Running counts as not playing.
  return IsActive() && mRecord->playing && mRecord->phase <= TweenPhase::Running;
}

bool Tween::IsComplete() const {
  // An endless tween is never complete. The phase is not consulted, so a tween that finished its
  // loops and then died still answers true.
  return mRecord && mRecord->loops >= 0 && mRecord->completedLoops >= mRecord->loops;
}

int Tween::CompletedLoops() const { return mRecord ? mRecord->completedLoops : 0; }

const TweenId& Tween::id() const { return mRecord && mRecord->extras ? mRecord->extras->id : kNoId; }

Object* Tween::target() const { return mRecord ? mRecord->TargetObject() : nullptr; }

AsyncOperationPtr Tween::WaitForCompletion() const {
  auto op = std::make_shared<AsyncOperation>();
  // With nothing left to wait for, the operation is returned already completed, or the caller
  // would wait forever. A Finished tween that is still finishing can be waited for.
  if (!mRecord || mRecord->phase == TweenPhase::Dead ||
      (mRecord->phase == TweenPhase::Finished && !mRecord->finishing)) {
    op->Complete();
    return op;
  }
  auto& done = mRecord->Extras().done;
  // All waiters share one operation; the new one is kept only if the record has none yet.
  if (!done) done = op;
  return done;
}

}  // namespace Engine
