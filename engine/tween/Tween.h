#pragma once
// A handle of one tween: settings are chained on it, and it stays valid (and
// harmless) after the tween is gone, answering IsActive() false.
//
//   Engine::Tween t = Engine::Tweens::Scale(button->transform(), 0.8f, 0.1f)
//                         .SetEase(Engine::Ease::InBack).SetId("press");
//
// A tween waits its delay, then takes its start value from the target and moves
// it to the end value over its duration, once per loop, in the frame's tween step
// (docs/architecture.md, "engine/tween"). The handles of one tween compare equal.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/AsyncOperation.h"
#include "engine/core/EnumNames.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenId.h"

namespace Engine {

class Object;
struct TweenRecord;

// What the next loop does: start over, run back ("yoyo"), or go on from where the
// last one ended by the same change.
enum class LoopType : uint8_t { Restart, Yoyo, Incremental };

constexpr auto EnumNamesOf(LoopType) {
  using enum LoopType;
  return EnumTable<LoopType>({{Restart, "Restart"}, {Yoyo, "Yoyo"}, {Incremental, "Incremental"}});
}

class Tween {
 public:
  using Callback = std::function<void()>;

  Tween() = default;
  explicit Tween(std::shared_ptr<TweenRecord> record) : mRecord(std::move(record)) {}

  // ---- settings; each answers the same tween. Delay, relative mode and target
  // count only until the tween has started.
  Tween SetDelay(float seconds) const;
  // count -1 loops for ever; 0 counts as 1.
  Tween SetLoops(int count, LoopType type = LoopType::Restart) const;
  Tween SetEase(Ease ease) const;
  Tween SetId(TweenId id) const;
  // Unscaled time goes on while the time scale is 0.
  Tween SetUnscaledTime(bool unscaled = true) const;
  // The end value is an offset from the start value.
  Tween SetRelative(bool relative = true) const;
  // A tween kept after it completes (false) may be played again with Restart.
  Tween SetAutoKill(bool autoKill) const;
  // Ties a getter-and-setter tween to an object: found by it, killed when it is destroyed.
  Tween SetTarget(Object* target) const;

  // Callbacks, one each (setting one replaces it; an empty one clears it). Order in
  // a step: OnStart (once, when the delay is over), OnUpdate (after every write),
  // OnStepComplete (after every loop), OnComplete, then OnKill when it dies.
  Tween OnStart(Callback fn) const;
  Tween OnUpdate(Callback fn) const;
  Tween OnStepComplete(Callback fn) const;
  Tween OnComplete(Callback fn) const;
  Tween OnKill(Callback fn) const;

  // ---- control
  // Ends the tween: with complete, the target first jumps to where the last loop
  // ends and OnComplete runs (an endless tween ends its current loop).
  void Kill(bool complete = false) const;
  // As Kill(true), except that a tween kept after completion (SetAutoKill(false)) stays.
  void Complete() const;
  void Pause() const;
  void Play() const;
  // Back to the start value, delay and loops from the beginning, playing.
  void Restart() const;

  bool IsActive() const;     // not killed (a completed kept tween is active)
  bool IsPlaying() const;    // active, not paused and not completed
  bool IsComplete() const;   // every loop done
  int CompletedLoops() const;
  const TweenId& id() const;
  Object* target() const;    // null when none or destroyed
  // Done once the tween completes or dies; a routine waits for it with
  // co_await Engine::WaitFor(tween.WaitForCompletion()).
  AsyncOperationPtr WaitForCompletion() const;

  explicit operator bool() const { return mRecord != nullptr; }
  friend bool operator==(const Tween& a, const Tween& b) { return a.mRecord == b.mRecord; }
  const std::shared_ptr<TweenRecord>& Record() const { return mRecord; }

 private:
  std::shared_ptr<TweenRecord> mRecord;
};

}  // namespace Engine
