/*
 * Puts the tween library in Lua as two classes: Engine.Tweens, whose functions start tweens or
 * control them by id or target, and Engine.Tween, the handle they return for setting up and
 * steering one tween. Arguments are checked here first, so a bad target, enum value or function
 * becomes an exception before the tween library is called. Script functions pass through
 * ScriptCallback on their way into a tween, which guards them against script errors and a closed
 * environment.
 */
#include "engine/tween/Tween.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/Format.h"
#include "engine/core/Transform.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "engine/tween/TweenColors.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

namespace Engine::Lua {

namespace {

// A script's callback: its errors are logged, and once its environment is gone
// it is skipped without a word, since the tween may outlive the script.
template <class Sig>
std::function<Sig> ScriptCallback(const LuaFunction& fn, const std::string& label) {
  // Logged gives an empty function when there is nothing to call; passing that on keeps the result
  // testable as empty, which the lambda below would not be.
  std::function<Sig> logged = Logged<Sig>(fn, label);
  if (!logged) return {};
  // Captures fn beside logged because the validity test needs the Lua function itself.
  return [fn, logged](auto... args) {
    using R = typename std::function<Sig>::result_type;
    // Tested at each call, not once at binding, as the environment can close between two of them.
    // R() is nothing for a void callback and 0 for the float getter of Tweens.To.
    if (!fn.IsValid()) return R();
    return logged(args...);
  };
}

// Passes an enum value through if the enum has a name for it; otherwise throws with the enum's Lua
// name and the number received. It can wrap an argument in place, as SetEase and SetLoops do.
template <NamedEnum E>
E Checked(E value, const char* name) {
  if (!EnumNames<E>::Contains(value))
    throw std::invalid_argument(std::string("an ") + name + " expected, got " +
                                Format::Int(static_cast<long long>(value)));
  return value;
}

// Returns the target unchanged or throws, so the starters below can check it inside the argument
// list and never pass a null pointer on.
template <class T>
T* Required(T* target) {
  if (!target) throw std::invalid_argument("the target is nil or destroyed");
  return target;
}

// For Color and Fade, which need a target that TweenColors knows. The null check must come first,
// since Find and the message both dereference the target.
Object* WithColour(Object* target) {
  Required(target);
  if (!TweenColors::Find(*target)) throw std::invalid_argument(target->GetType().fullName + " has no colour to tween");
  return target;
}

using Opt = std::optional<float>;
using OptInt = std::optional<int>;
using OptBool = std::optional<bool>;

// Waits inside a Lua coroutine: each resume checks once, so a routine resumed
// every frame goes on in the first frame after the tween completed or died.
constexpr const char* kWaitText = R"(local yield = coroutine.yield
return function(tween)
  local done = tween:WaitForCompletion()
  while not done.isDone do yield() end
end)";

// Binds the handle. The lambdas fill in missing flags, and the two differ in their defaults:
// SetUnscaledTime() and SetRelative() mean true, while Kill() means false, so it does not complete
// the tween.
void BindTweenHandle(LuaEnv& env) {
  using T = Tween;
  // Makes the binding for one callback setter from its member pointer. The label, such as
  // Engine.Tween.OnKill, is what the callback's errors are logged under. The setter's Tween goes
  // back to Lua, so calls can be chained.
  auto on = [](Tween (Tween::*set)(Tween::Callback) const, const char* name) {
    std::string label = std::string("Engine.Tween.") + name;
    return [set, label](const T& t, const LuaFunction& fn) { return (t.*set)(ScriptCallback<void()>(fn, label)); };
  };
  ClassBinder<Tween>(env, "Engine.Tween")
      .Method("SetDelay", [](const T& t, float seconds) { return t.SetDelay(seconds); })
      .Method("SetLoops",
              [](const T& t, int count, std::optional<LoopType> type) {
                // The default passes through the same check as a given value; Restart is used when
                // the script names no loop type.
                return t.SetLoops(count, Checked(type.value_or(LoopType::Restart), "Engine.LoopType"));
              })
      .Method("SetEase", [](const T& t, Ease ease) { return t.SetEase(Checked(ease, "Engine.Ease")); })
      .Method("SetId", [](const T& t, double id) { return t.SetId(id); })
      .Method("SetId", [](const T& t, const std::string& id) { return t.SetId(id); })
      .Method("SetUnscaledTime", [](const T& t, OptBool on) { return t.SetUnscaledTime(on.value_or(true)); })
      .Method("SetRelative", [](const T& t, OptBool on) { return t.SetRelative(on.value_or(true)); })
      .Method("SetAutoKill", [](const T& t, bool on) { return t.SetAutoKill(on); })
      .Method("SetTarget", [](const T& t, Object* target) { return t.SetTarget(target); })
      .Method("OnStart", on(&Tween::OnStart, "OnStart"))
      .Method("OnUpdate", on(&Tween::OnUpdate, "OnUpdate"))
      .Method("OnStepComplete", on(&Tween::OnStepComplete, "OnStepComplete"))
      .Method("OnComplete", on(&Tween::OnComplete, "OnComplete"))
      .Method("OnKill", on(&Tween::OnKill, "OnKill"))
      .Method("Kill", [](const T& t, OptBool complete) { t.Kill(complete.value_or(false)); })
      .Method("Complete", [](const T& t) { t.Complete(); })
      .Method("Pause", [](const T& t) { t.Pause(); })
      .Method("Play", [](const T& t) { t.Play(); })
      .Method("Restart", [](const T& t) { t.Restart(); })
      .Method("IsActive", [](const T& t) { return t.IsActive(); })
      .Method("IsPlaying", [](const T& t) { return t.IsPlaying(); })
      .Method("IsComplete", [](const T& t) { return t.IsComplete(); })
      .Method("WaitForCompletion", [](const T& t) { return t.WaitForCompletion(); })
      .Property("completedLoops", [](const T& t) { return t.CompletedLoops(); })
      .Property("target", [](const T& t) { return t.target(); })
      .Property("id",
                [](const T& t) -> LuaValue {
                  // An id is a text, a number or unset, and Lua gets a string, a number or nil to
                  // match.
                  const TweenId& id = t.id();
                  if (id.IsText()) return LuaValue(id.text());
                  if (id.IsNumber()) return LuaValue(id.number());
                  return LuaValue();
                })
      .Meta("__eq", [](const T& a, const T& b) { return a == b; });
}

// Binds the starters, the bulk controls and Wait. Several names are bound more than once with
// different argument types: a number, a text or an object for Kill, and a single strength or a
// vector for the shakes.
void BindTweensFacade(LuaEnv& env) {
  using S = Tweens;
  // Adapts a starter that takes a transform, an end vector and a duration, adding the target
  // check. Scale is overloaded in C++, so it needs the cast below to pick the vector form.
  auto vector3 = [](Tween (*start)(Transform*, const Vector3&, float)) {
    return [start](Transform* t, const Vector3& end, float duration) { return start(Required(t), end, duration); };
  };
  using Shake3 = Tween (*)(Transform*, float, const Vector3&, int, float, bool);
  using Shake1 = Tween (*)(Transform*, float, float, int, float, bool);
  // Shakes with one strength for all axes. The default strength is passed in because it differs: 1
  // for position and scale, 90 for rotation. ShakePosition(t, 0.5) thus starts with strength 1,
  // vibrato 10, randomness 90 and fade-out on.
  auto shake1 = [](Shake1 start, float strength) {
    return [start, strength](Transform* t, float duration, Opt s, OptInt vibrato, Opt randomness, OptBool fadeOut) {
      return start(Required(t), duration, s.value_or(strength), vibrato.value_or(10), randomness.value_or(90),
                   fadeOut.value_or(true));
    };
  };
  // The same shakes with a strength per axis. Here the vector is required, so a call that leaves
  // the strength out belongs to the form above; the other defaults are the same and should stay in
  // step.
  auto shake3 = [](Shake3 start) {
    return [start](Transform* t, float duration, const Vector3& s, OptInt vibrato, Opt randomness, OptBool fadeOut) {
      return start(Required(t), duration, s, vibrato.value_or(10), randomness.value_or(90), fadeOut.value_or(true));
    };
  };
  // Kept in a variable, unlike the other binders, because Wait is added to its class table at the
  // end.
  ClassBinder<Tweens> b(env, "Engine.Tweens");
  b.Function("Move", vector3(&S::Move))
      .Function("LocalMove", vector3(&S::LocalMove))
      .Function("Rotate", vector3(&S::Rotate))
      .Function("LocalRotate", vector3(&S::LocalRotate))
      .Function("Scale", [](Transform* t, float end, float duration) { return S::Scale(Required(t), end, duration); })
      .Function("Scale", vector3(static_cast<Tween (*)(Transform*, const Vector3&, float)>(&S::Scale)))
      .Function("AnchoredMove",
                [](RectTransform* rect, const Vector2& end, float duration) {
                  return S::AnchoredMove(Required(rect), end, duration);
                })
      .Function("ShakePosition", shake1(&S::ShakePosition, 1))
      .Function("ShakePosition", shake3(&S::ShakePosition))
      .Function("ShakeScale", shake1(&S::ShakeScale, 1))
      .Function("ShakeScale", shake3(&S::ShakeScale))
      .Function("ShakeRotation", shake1(&S::ShakeRotation, 90))
      .Function("ShakeRotation", shake3(&S::ShakeRotation))
      .Function("Color",
                [](Object* target, const Color& end, float duration) {
                  return S::ColorTo(WithColour(target), end, duration);
                })
      .Function("Fade",
                [](Object* target, float alpha, float duration) {
                  return S::FadeTo(WithColour(target), alpha, duration);
                })
      .Function("To", [](const LuaFunction& get, const LuaFunction& set, float end, float duration) {
        // Both are checked before wrapping, since ScriptCallback would turn an empty function into
        // an empty callback instead of an error.
        if (!get || !set) throw std::invalid_argument("a getter and a setter function expected");
        return S::To(ScriptCallback<float()>(get, "Engine.Tweens.To getter"),
                     ScriptCallback<void(float)>(set, "Engine.Tweens.To setter"), end, duration);
      });
  // By id (a text or a number) or by target (an engine object).
  b.Function("Kill", [](double id, OptBool complete) { return S::Kill(id, complete.value_or(false)); })
      .Function("Kill", [](const std::string& id, OptBool complete) { return S::Kill(id, complete.value_or(false)); })
      .Function("Kill", [](Object* target, OptBool complete) { return S::KillTarget(target, complete.value_or(false)); })
      .Function("Complete", [](double id) { return S::Complete(id); })
      .Function("Complete", [](const std::string& id) { return S::Complete(id); })
      .Function("Pause", [](double id) { return S::Pause(id); })
      .Function("Pause", [](const std::string& id) { return S::Pause(id); })
      .Function("Pause", [](Object* target) { return S::PauseTarget(target); })
      .Function("Play", [](double id) { return S::Play(id); })
      .Function("Play", [](const std::string& id) { return S::Play(id); })
      .Function("Play", [](Object* target) { return S::PlayTarget(target); })
      .Function("Restart", [](double id) { return S::Restart(id); })
      .Function("Restart", [](const std::string& id) { return S::Restart(id); })
      .Function("Count", [](double id) { return S::Count(id); })
      .Function("Count", [](const std::string& id) { return S::Count(id); })
      .Function("Count", [](Object* target) { return S::CountTarget(target); })
      .Function("KillAll", [](OptBool complete) { return S::KillAll(complete.value_or(false)); })
      .Function("ActiveCount", [] { return S::ActiveCount(); });
  // Running the chunk does not wait for anything: it returns the Lua function, which is stored as
  // Engine.Tweens.Wait. at(0) throws if the chunk returned no value. Scripts must call Wait inside
  // a coroutine, as it yields until isDone is true; if that is already so, it returns without
  // yielding.
  std::vector<LuaValue> wait = env.DoString(kWaitText, "=Engine.Tweens.Wait");
  lua_State* L = env.State();
  wait.at(0).Push(L);
  SetInClassTable(L, b.Class(), "Wait");
}

}  // namespace

// The enums and the handle class are bound before the facade, whose starters return Tween handles.
void BindTweenLua(LuaEnv& env) {
  BindEnum<Ease>(env, "Engine.Ease");
  BindEnum<LoopType>(env, "Engine.LoopType");
  BindTweenHandle(env);
  BindTweensFacade(env);
}

}  // namespace Engine::Lua
