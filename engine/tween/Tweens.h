#pragma once
// Starting tweens, and finding them by id or target. Every tween starts playing
// (after its delay) from the value its target has when it starts.
//
//   Tweens::Move(t, {0, 2, 0}, 0.5f).SetEase(Ease::OutBack).OnComplete([] { ... });
//   Tweens::Kill("panel-open");
//
// Main thread, with a runtime.
#include <functional>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenId.h"

namespace Engine {

class Object;
class Transform;

class Tweens {
 public:
  // ---- transforms (the transform is the target)
  static Tween Move(Transform* t, const Vector3& end, float duration);       // world position
  static Tween LocalMove(Transform* t, const Vector3& end, float duration);
  static Tween Scale(Transform* t, const Vector3& end, float duration);      // local scale
  static Tween Scale(Transform* t, float end, float duration);               // the same on every axis
  static Tween Rotate(Transform* t, const Vector3& endEuler, float duration);  // world, degrees
  static Tween LocalRotate(Transform* t, const Vector3& endEuler, float duration);

  // A rect's anchored position (any component with an `anchoredPosition`; its
  // layout is applied after each write when it has one). The rect is the target.
  template <class R>
    requires requires(R& r, Vector2 v) { r.anchoredPosition = v; }
  static Tween AnchoredMove(R* rect, const Vector2& end, float duration) {
    return To(
               [rect] { return rect->anchoredPosition; },
               [rect](const Vector2& v) {
                 rect->anchoredPosition = v;
                 if constexpr (requires { rect->ApplyLayout(); }) rect->ApplyLayout();
               },
               end, duration)
        .SetTarget(rect);
  }

  // Shakes swing the value around its start and bring it back there. vibrato:
  // the number of swings (at least 1); randomness (degrees, 0 to 180): how far a
  // swing's direction may stray from the opposite of the last; fadeOut: swings
  // shrink towards the end. Seeded from Engine::Random when they start. A number
  // as strength shakes x and y (position), z (rotation) or all axes alike (scale).
  static Tween ShakePosition(Transform* t, float duration, const Vector3& strength, int vibrato = 10,
                             float randomness = 90, bool fadeOut = true);
  static Tween ShakePosition(Transform* t, float duration, float strength = 1, int vibrato = 10,
                             float randomness = 90, bool fadeOut = true);
  static Tween ShakeScale(Transform* t, float duration, const Vector3& strength, int vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
  static Tween ShakeScale(Transform* t, float duration, float strength = 1, int vibrato = 10,
                          float randomness = 90, bool fadeOut = true);
  static Tween ShakeRotation(Transform* t, float duration, const Vector3& strength, int vibrato = 10,
                             float randomness = 90, bool fadeOut = true);
  static Tween ShakeRotation(Transform* t, float duration, float strength = 90, int vibrato = 10,
                             float randomness = 90, bool fadeOut = true);

  // ---- colour: through the object type's registered access (TweenColors.h), or
  // through a getter and setter (target optional). Fade moves the alpha alone.
  using ColorGetter = std::function<Color()>;
  using ColorSetter = std::function<void(const Color&)>;
  static Tween ColorTo(Object* target, const Color& end, float duration);
  static Tween FadeTo(Object* target, float alpha, float duration);
  static Tween ColorTo(Object* target, ColorGetter get, ColorSetter set, const Color& end, float duration);
  static Tween FadeTo(Object* target, ColorGetter get, ColorSetter set, float alpha, float duration);

  // ---- any value through a getter and a setter (no target unless SetTarget names one)
  static Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
  static Tween To(std::function<Vector2()> get, std::function<void(const Vector2&)> set, const Vector2& end,
                  float duration);
  static Tween To(std::function<Vector3()> get, std::function<void(const Vector3&)> set, const Vector3& end,
                  float duration);

  // ---- by id and by target; each answers how many live tweens it reached. An
  // empty id reaches none.
  static int Kill(const TweenId& id, bool complete = false);
  static int Complete(const TweenId& id);
  static int Pause(const TweenId& id);
  static int Play(const TweenId& id);
  static int Restart(const TweenId& id);
  static int KillTarget(const Object* target, bool complete = false);
  static int PauseTarget(const Object* target);
  static int PlayTarget(const Object* target);
  static int KillAll(bool complete = false);
  // Live tweens of the id or the target (paused ones count).
  static int Count(const TweenId& id);
  static int CountTarget(const Object* target);
  static int ActiveCount();
};

}  // namespace Engine
