#pragma once
// The state of one tween, shared by the tween manager and every handle of it.
// Only engine/tween works on it; others hold a Tween.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenId.h"

namespace Engine {

// How a tween kind reads and writes its value (up to four floats) on its target.
struct TweenChannel {
  uint8_t size;
  void (*read)(TweenRecord& r, float* out);
  void (*write)(TweenRecord& r, const float* value);
  // Shakes: the start value in `from` moved by an offset.
  void (*shake)(TweenRecord& r, const Vector3& offset);
  bool accessor;  // through the getter and setter in the extras (may take a target)
};

enum class TweenPhase : uint8_t {
  Waiting,   // in its delay
  Running,
  Finished,  // every loop done, kept (no auto-kill) or about to die
  Dead,
};

// What most tweens lack, kept apart so that the stepped part stays small.
struct TweenExtras {
  using Slot = std::shared_ptr<const Tween::Callback>;
  TweenId id;
  Slot onStart, onUpdate, onStepComplete, onComplete, onKill;
  // Shared, so that one running keeps itself while a call inside it kills the tween.
  std::shared_ptr<const std::function<void(float*)>> get;
  std::shared_ptr<const std::function<void(const float*)>> set;
  // Shakes: the swings, as offsets at even times with 0 first and last.
  std::vector<Vector3> swings;
  Vector3 strength{0, 0, 0};
  int vibrato = 10;
  float randomness = 90;
  bool fadeOut = true;
  bool uniform = false;  // one swing size for every axis (a scale shake by a number)
  AsyncOperationPtr done;
};

struct TweenRecord {
  // ---- stepped every frame (together, so a step touches few cache lines)
  TweenPhase phase = TweenPhase::Waiting;
  bool playing = true;
  bool started = false;  // the start value is taken
  bool unscaled = false;
  bool finishing = false;  // inside its completion callbacks
  bool shake = false;
  bool componentTarget = false;  // its scene object's destruction ends the tween too
  Ease ease = kDefaultEase;
  LoopType loopType = LoopType::Restart;
  const TweenChannel* channel = nullptr;
  int holdFrame = -1;  // the frame it was made or restarted in sits out that frame's step
  int completedLoops = 0;
  float duration = 0;
  unsigned generation = 0;  // moves on when it restarts, completes or dies
  double elapsed = 0;       // in the current loop
  std::shared_ptr<LifeToken> target;  // none for a free getter-and-setter tween
  float from[4] = {0, 0, 0, 0};
  float to[4] = {0, 0, 0, 0};
  std::unique_ptr<TweenExtras> extras;
  // ---- the rest
  int loops = 1;
  float delay = 0;
  double waited = 0;  // of the delay
  float end[4] = {0, 0, 0, 0};  // as given: the end value, or the offset when relative
  bool relative = false;
  bool autoKill = true;

  TweenExtras& Extras();
  Object* TargetObject() const { return target ? target->object : nullptr; }
  // The target's memory is gone: the tween must not touch it.
  bool TargetFreed() const { return target && !target->object; }
  // The target was destroyed or its destruction asked for: the tween ends uncompleted.
  bool TargetGone() const {
    if (!target) return false;
    const Object* o = target->object;
    if (!o || o->IsDestroyRequested()) return true;
    if (!componentTarget) return false;
    // A live component's object is alive; Destroy marks an object and its children at once.
    const GameObject* g = static_cast<const Component*>(o)->gameObject();
    return !g || g->IsDestroyRequested();
  }

  // One step of dt seconds (the manager's); nothing for a paused, finished or dead tween,
  // except that a gone target ends it.
  void Step(double dt);
  void Complete(bool kill);
  void Kill(bool complete);
  void Restart();
  void Die();
  // Lets the callbacks and accessors go without calling any (at death, and at the runtime's end).
  void Drop();

 private:
  void Begin();
  void Run();
  void Finish();
  void WriteAt(int loop, float t);
  // Calls one callback, logging what it throws; false when the tween should stop
  // what it was doing (it died, restarted or completed, or its target went).
  bool Call(TweenExtras::Slot TweenExtras::*slot, const char* name);
  void SignalDone();
  void BuildShake();
  Vector3 SwingAt(float e) const;
};

// A new record, from a pool of their own: tweens made one after another lie next to
// each other, in the order the step walks them.
std::shared_ptr<TweenRecord> NewTweenRecord();

void LogTweenFault(const char* what, const char* message);

// Runs a tween's callback or accessor, logging what it throws ("Tween OnComplete:
// <message>"): one faulty callback must not stop the other tweens.
template <class F>
void TweenGuarded(const char* what, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    LogTweenFault(what, e.what());
  } catch (...) {
    LogTweenFault(what, "an exception that is not a std::exception");
  }
}

}  // namespace Engine
