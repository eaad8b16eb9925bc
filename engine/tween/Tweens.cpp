/*
 * Makes tweens and acts on groups of them. A making call picks a channel, the small table of
 * functions that reads and writes one kind of value, fills a record with the end value and
 * duration, and hands it to the tween manager, which steps it from then on. The target is not read
 * here: its start value is taken when the delay is over, so settings chained on the returned
 * handle still count. The calls by id or target go through the manager's list with a match and an
 * action, and answer how many live tweens matched.
 */
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/TweenColors.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/TweenRecord.h"

namespace Engine {

namespace {

// ---- channels: how each kind reads and writes its target

Transform& TransformOf(TweenRecord& r) { return *static_cast<Transform*>(r.target->object); }

void Put3(float* out, const Vector3& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
Vector3 Get3(const float* v) { return {v[0], v[1], v[2]}; }

// The channels live at namespace scope because a record keeps only the address of its channel. The
// shake entry may be null here: WriteAt calls it only for records marked as shakes.
constexpr TweenChannel kMove{
    3, [](TweenRecord& r, float* out) { Put3(out, TransformOf(r).position()); },
    [](TweenRecord& r, const float* v) { TransformOf(r).SetPosition(Get3(v)); }, nullptr, false};
constexpr TweenChannel kLocalMove{
    3, [](TweenRecord& r, float* out) { Put3(out, TransformOf(r).localPosition); },
    [](TweenRecord& r, const float* v) { TransformOf(r).localPosition = Get3(v); }, nullptr, false};
constexpr TweenChannel kScale{
    3, [](TweenRecord& r, float* out) { Put3(out, TransformOf(r).localScale); },
    [](TweenRecord& r, const float* v) { TransformOf(r).localScale = Get3(v); }, nullptr, false};
// The three angles move separately, in degrees, with no search for the shorter way round: a linear
// turn about x from 0 to 270 passes 135 at half time instead of going back by 90.
constexpr TweenChannel kRotate{
    3, [](TweenRecord& r, float* out) { Put3(out, glm::degrees(glm::eulerAngles(TransformOf(r).rotation()))); },
    [](TweenRecord& r, const float* v) { TransformOf(r).SetRotation(Quaternion(glm::radians(Get3(v)))); }, nullptr,
    false};
constexpr TweenChannel kLocalRotate{
    3, [](TweenRecord& r, float* out) { Put3(out, TransformOf(r).localEulerAngles()); },
    [](TweenRecord& r, const float* v) { TransformOf(r).SetLocalEulerAngles(Get3(v)); }, nullptr, false};

// The write entry may be null, since WriteAt returns after calling shake. The offset is added to
// the start value, not to the current one, so swings do not pile up; a position set by others
// during the shake is overwritten at the next write.
constexpr TweenChannel kShakePosition{
    3, kLocalMove.read, nullptr,
    [](TweenRecord& r, const Vector3& offset) { TransformOf(r).localPosition = Get3(r.from) + offset; }, false};
constexpr TweenChannel kShakeScale{
    3, kScale.read, nullptr,
    [](TweenRecord& r, const Vector3& offset) { TransformOf(r).localScale = Get3(r.from) + offset; }, false};
// The start rotation is kept as a quaternion, so the shake ends on it exactly.
constexpr TweenChannel kShakeRotation{
    4,
    [](TweenRecord& r, float* out) {
      // Stored with w first, the order in which the shake below hands the four floats back to the
      // quaternion constructor. Both must change together.
      const Quaternion q = TransformOf(r).localRotation;
      out[0] = q.w;
      out[1] = q.x;
      out[2] = q.y;
      out[3] = q.z;
    },
    nullptr,
    [](TweenRecord& r, const Vector3& offset) {
      const Quaternion start(r.from[0], r.from[1], r.from[2], r.from[3]);
      // The offset is in degrees. Multiplied on the right, it turns about the object's own axes as
      // they were at the start.
      TransformOf(r).localRotation = start * Quaternion(glm::radians(offset));
    },
    false};

// Getter-and-setter values; a copy of the accessor's share keeps it while it runs.
void AccessorRead(TweenRecord& r, float* out) {
  // When the getter throws, the fault is logged and the start value stays at the zeros the record
  // was made with.
  if (auto get = r.extras->get) TweenGuarded("getter", [&] { (*get)(out); });
}
void AccessorWrite(TweenRecord& r, const float* v) {
  // The extras are there because AccessorTween creates them before the record is started. A setter
  // that throws is logged, and the tween goes on to its next step.
  if (auto set = r.extras->set) TweenGuarded("setter", [&] { (*set)(v); });
}
// Indexed by size - 1, so a Vector3 takes entry 2. The size tells Begin how many end values to
// fill in; the functions are the same for all four.
constexpr TweenChannel kAccessors[] = {
    {1, AccessorRead, AccessorWrite, nullptr, true},
    {2, AccessorRead, AccessorWrite, nullptr, true},
    {3, AccessorRead, AccessorWrite, nullptr, true},
    {4, AccessorRead, AccessorWrite, nullptr, true},
};

// ---- making tweens

std::shared_ptr<TweenRecord> NewRecord(const TweenChannel& channel, const Object* target, float duration) {
  auto r = NewTweenRecord();
  r->channel = &channel;
  // A negative duration becomes 0, and so does NaN, because the comparison in std::max fails and
  // its first argument is returned. A tween of no length does one loop in a step.
  r->duration = std::max(0.0f, duration);
  if (target) {
    // The token is held instead of the bare pointer, so the record can tell when the object is
    // gone. For a component the flag makes its scene object's destruction end the tween too.
    r->target = target->Token();
    r->componentTarget = dynamic_cast<const Component*>(target) != nullptr;
  }
  return r;
}

// The manager and the handle share the record. Add only queues it and steps nothing, so the caller
// can still chain settings before the first step.
Tween Started(std::shared_ptr<TweenRecord> r) {
  TweenManager::Get().Add(r);
  return Tween(std::move(r));
}

// A tween of a transform that is not there is none: nothing to move, nothing to wait for.
bool Refused(const Object* target, const char* what) {
  if (target && !target->IsDestroyRequested()) return false;
  Log::Error(std::string("Tweens.") + what + ": the target is missing or destroyed");
  return true;
}

Tween TransformTween(const TweenChannel& channel, Transform* t, const Vector3& end, float duration,
                     const char* what) {
  if (Refused(t, what)) return {};
  auto r = NewRecord(channel, t, duration);
  // Kept as given, because SetRelative may follow. Begin works out the real end: from 2 with an
  // end of 3 it is 3, or 5 when relative.
  Put3(r->end, end);
  return Started(std::move(r));
}

// BuildShake turns these settings into swings when the tween starts. With vibrato 10 and fadeOut
// there are ten swings between two zeros, sized 1.0, 0.9 and so on down to 0.1 of the strength;
// the 12 points leave 11 equal spans, so a shake of 1.1 s reaches a new one every 0.1 s.
Tween ShakeTween(const TweenChannel& channel, Transform* t, float duration, const Vector3& strength, bool uniform,
                 int vibrato, float randomness, bool fadeOut, const char* what) {
  if (Refused(t, what)) return {};
  auto r = NewRecord(channel, t, duration);
  r->shake = true;
  // The eased progress is the position along the swings, so a linear ease spaces them evenly in
  // time.
  r->ease = Ease::Linear;
  TweenExtras& x = r->Extras();
  x.strength = strength;
  x.uniform = uniform;
  x.vibrato = std::max(1, vibrato);
  x.randomness = std::clamp(randomness, 0.0f, 180.0f);
  x.fadeOut = fadeOut;
  return Started(std::move(r));
}

// The size must be 1 to 4, and end must point to that many floats. They are copied here, so
// callers may pass local arrays. The record starts without a target; until SetTarget gives it one,
// no object's destruction ends it.
Tween AccessorTween(int size, std::function<void(float*)> get, std::function<void(const float*)> set,
                    const float* end, float duration) {
  auto r = NewRecord(kAccessors[size - 1], nullptr, duration);
  std::copy(end, end + size, r->end);
  TweenExtras& x = r->Extras();
  if (get) x.get = std::make_shared<const std::function<void(float*)>>(std::move(get));
  if (set) x.set = std::make_shared<const std::function<void(const float*)>>(std::move(set));
  return Started(std::move(r));
}

void PutColor(float* out, const Color& c) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// The count leaves out tweens whose target is gone: ForEach ends those on the way instead of
// matching them.
int Each(const std::function<bool(const TweenRecord&)>& match, const std::function<void(TweenRecord&)>& act) {
  return TweenManager::Get().ForEach(match, act);
}
std::function<bool(const TweenRecord&)> WithId(const TweenId& id) {
  // Two empty ids compare equal, so without the empty test a call with no id would reach each
  // tween that has extras but no id, such as a plain shake.
  return [id](const TweenRecord& r) { return !id.empty() && r.extras && r.extras->id == id; };
}
std::function<bool(const TweenRecord&)> WithTarget(const Object* target) {
  // Null is refused because tweens without a target also answer null. The match is on the very
  // object given: a tween of a Transform is not found by its GameObject.
  return [target](const TweenRecord& r) { return target && r.TargetObject() == target; };
}

}  // namespace

Tween Tweens::Move(Transform* t, const Vector3& end, float duration) {
  return TransformTween(kMove, t, end, duration, "Move");
}
Tween Tweens::LocalMove(Transform* t, const Vector3& end, float duration) {
  return TransformTween(kLocalMove, t, end, duration, "LocalMove");
}
Tween Tweens::Scale(Transform* t, const Vector3& end, float duration) {
  return TransformTween(kScale, t, end, duration, "Scale");
}
Tween Tweens::Scale(Transform* t, float end, float duration) {
  return TransformTween(kScale, t, Vector3(end), duration, "Scale");
}
Tween Tweens::Rotate(Transform* t, const Vector3& endEuler, float duration) {
  return TransformTween(kRotate, t, endEuler, duration, "Rotate");
}
Tween Tweens::LocalRotate(Transform* t, const Vector3& endEuler, float duration) {
  return TransformTween(kLocalRotate, t, endEuler, duration, "LocalRotate");
}

Tween Tweens::ShakePosition(Transform* t, float duration, const Vector3& strength, int vibrato, float randomness,
                            bool fadeOut) {
  return ShakeTween(kShakePosition, t, duration, strength, false, vibrato, randomness, fadeOut, "ShakePosition");
}
// A single number shakes x and y and leaves z still.
Tween Tweens::ShakePosition(Transform* t, float duration, float strength, int vibrato, float randomness,
                            bool fadeOut) {
  return ShakePosition(t, duration, Vector3(strength, strength, 0), vibrato, randomness, fadeOut);
}
Tween Tweens::ShakeScale(Transform* t, float duration, const Vector3& strength, int vibrato, float randomness,
                         bool fadeOut) {
  return ShakeTween(kShakeScale, t, duration, strength, false, vibrato, randomness, fadeOut, "ShakeScale");
}
Tween Tweens::ShakeScale(Transform* t, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
  // The uniform flag gives the three axes one shared swing, so the scale keeps its proportions
  // when they start out equal.
  return ShakeTween(kShakeScale, t, duration, Vector3(strength), true, vibrato, randomness, fadeOut, "ShakeScale");
}
Tween Tweens::ShakeRotation(Transform* t, float duration, const Vector3& strength, int vibrato, float randomness,
                            bool fadeOut) {
  return ShakeTween(kShakeRotation, t, duration, strength, false, vibrato, randomness, fadeOut, "ShakeRotation");
}
// A single number rocks the object about its own z axis only.
Tween Tweens::ShakeRotation(Transform* t, float duration, float strength, int vibrato, float randomness,
                            bool fadeOut) {
  return ShakeRotation(t, duration, Vector3(0, 0, strength), vibrato, randomness, fadeOut);
}

Tween Tweens::ColorTo(Object* target, const Color& end, float duration) {
  if (Refused(target, "ColorTo")) return {};
  // Find dereferences the target, so the check for a missing one has to come first. The access
  // pointer can be captured as it is: the table lives as long as the process, and registering a
  // type again assigns to the same entry, so running tweens pick up the new functions.
  const ColorAccess* access = TweenColors::Find(*target);
  if (!access) {
    Log::Error("Tweens.ColorTo: " + target->GetType().fullName + " has no colour to tween");
    return {};
  }
  return ColorTo(
      target, [target, access] { return access->get(*target); },
      [target, access](const Color& c) { access->set(*target, c); }, end, duration);
}

Tween Tweens::FadeTo(Object* target, float alpha, float duration) {
  if (Refused(target, "FadeTo")) return {};
  const ColorAccess* access = TweenColors::Find(*target);
  if (!access) {
    Log::Error("Tweens.FadeTo: " + target->GetType().fullName + " has no colour to tween");
    return {};
  }
  return FadeTo(
      target, [target, access] { return access->get(*target); },
      [target, access](const Color& c) { access->set(*target, c); }, alpha, duration);
}

// Without a getter the tween starts from a default Color. Without a setter it writes nothing but
// still runs its time and callbacks.
Tween Tweens::ColorTo(Object* target, ColorGetter get, ColorSetter set, const Color& end, float duration) {
  float e[4];
  PutColor(e, end);
  return AccessorTween(
             4, [get = std::move(get)](float* out) { PutColor(out, get ? get() : Color{}); },
             [set = std::move(set)](const float* v) {
               if (set) set(Color{v[0], v[1], v[2], v[3]});
             },
             e, duration)
      .SetTarget(target);
}

Tween Tweens::FadeTo(Object* target, ColorGetter get, ColorSetter set, float alpha, float duration) {
  // The other channels are read at each write, so a colour change meanwhile stays.
  auto read = [get](float* out) { out[0] = get ? get().a : 1.0f; };
  auto write = [get, set = std::move(set)](const float* v) {
    // With no getter there are no other channels to keep, so nothing is written. Otherwise a
    // linear fade from 1 to 0 sets alpha to 0.5 at half time on whatever colour the getter answers
    // then.
    if (!get || !set) return;
    Color c = get();
    c.a = v[0];
    set(c);
  };
  return AccessorTween(1, std::move(read), std::move(write), &alpha, duration).SetTarget(target);
}

// These overloads have no target of their own, so whatever the two functions refer to must outlive
// the tween unless SetTarget ties it to an object or it is killed first.
Tween Tweens::To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
  return AccessorTween(
      1, [get = std::move(get)](float* out) { out[0] = get ? get() : 0.0f; },
      [set = std::move(set)](const float* v) {
        if (set) set(v[0]);
      },
      &end, duration);
}

Tween Tweens::To(std::function<Vector2()> get, std::function<void(const Vector2&)> set, const Vector2& end,
                 float duration) {
  const float e[2] = {end.x, end.y};
  return AccessorTween(
      2,
      [get = std::move(get)](float* out) {
        const Vector2 v = get ? get() : Vector2(0.0f);
        out[0] = v.x;
        out[1] = v.y;
      },
      [set = std::move(set)](const float* v) {
        if (set) set(Vector2(v[0], v[1]));
      },
      e, duration);
}

Tween Tweens::To(std::function<Vector3()> get, std::function<void(const Vector3&)> set, const Vector3& end,
                 float duration) {
  float e[3];
  Put3(e, end);
  return AccessorTween(
      3, [get = std::move(get)](float* out) { Put3(out, get ? get() : Vector3(0.0f)); },
      [set = std::move(set)](const float* v) {
        if (set) set(Get3(v));
      },
      e, duration);
}

int Tweens::Kill(const TweenId& id, bool complete) {
  return Each(WithId(id), [complete](TweenRecord& r) { r.Kill(complete); });
}
// Passing false lets a tween kept after completion stay. One that has already finished is counted
// but left as it is.
int Tweens::Complete(const TweenId& id) {
  return Each(WithId(id), [](TweenRecord& r) { r.Complete(false); });
}
// Only the flag changes, so the delay and the time in the loop go on from where they stood. A
// paused tween still ends when its target goes.
int Tweens::Pause(const TweenId& id) {
  return Each(WithId(id), [](TweenRecord& r) { r.playing = false; });
}
// This does not revive a finished tween, whose step returns before it moves; that takes Restart.
int Tweens::Play(const TweenId& id) {
  return Each(WithId(id), [](TweenRecord& r) { r.playing = true; });
}
// A tween that had started jumps back at once to the start value it took the first time; the
// target is not read again. Paused tweens play again too.
int Tweens::Restart(const TweenId& id) {
  return Each(WithId(id), [](TweenRecord& r) { r.Restart(); });
}
int Tweens::KillTarget(const Object* target, bool complete) {
  return Each(WithTarget(target), [complete](TweenRecord& r) { r.Kill(complete); });
}
int Tweens::PauseTarget(const Object* target) {
  return Each(WithTarget(target), [](TweenRecord& r) { r.playing = false; });
}
int Tweens::PlayTarget(const Object* target) {
  return Each(WithTarget(target), [](TweenRecord& r) { r.playing = true; });
}
// Tweens made by callbacks during the call are not visited, so some may be live afterwards.
int Tweens::KillAll(bool complete) {
  return Each([](const TweenRecord&) { return true; }, [complete](TweenRecord& r) { r.Kill(complete); });
}
// Counting is not a pure read: a tween found with its target gone dies here, and its OnKill runs.
int Tweens::Count(const TweenId& id) {
  return Each(WithId(id), [](TweenRecord&) {});
}
int Tweens::CountTarget(const Object* target) {
  return Each(WithTarget(target), [](TweenRecord&) {});
}
// Looks only at the phase, so a tween whose target is gone still counts until a step or a search
// ends it.
int Tweens::ActiveCount() { return TweenManager::Get().ActiveCount(); }

}  // namespace Engine
