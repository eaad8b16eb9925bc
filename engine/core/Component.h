#pragma once
#include <array>
#include <iterator>
#include <type_traits>

#include "engine/core/FrameHook.h"
#include "engine/core/MessageArg.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

class GameObject;
class Transform;

// A component on a scene object. The engine calls its hooks in this order:
// Awake inside the add call (or when its object first becomes active), OnEnable
// right after when active and enabled, Start before its first Update, then
// FixedUpdate / Update / LateUpdate each frame, OnDisable and OnDestroy at the
// end of the frame it was destroyed in.
class Component : public Object {
  ARBO_TYPE(Component, Object)
 public:
  Component();
  ~Component() override;

  GameObject* gameObject() const { return mGameObject; }
  Transform* transform() const;
  const std::string& GetName() const override;
  void SetName(const std::string& name) override;

  bool enabled() const { return mEnabled; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool IsAwoken() const { return mAwoken; }

  template <class T>
  T* GetComponent() const;

  // Sends a message by method name to this component's object.
  void SendMessage(const std::string& method, const MessageArg& arg = {}) const;

  // Hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnPostRender() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool) {}
  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationQuit() {}
  // The object, or one above it, got another parent; the object's children were
  // added, removed or reordered. Only woken components hear of it.
  virtual void OnTransformParentChanged() {}
  virtual void OnTransformChildrenChanged() {}

  // Messages that no registered handler of this type takes reach here; answer
  // true when handled (scripted components declare their handlers at run time).
  virtual bool OnDynamicMessage(const std::string&, const MessageArg&) { return false; }
  virtual bool HasDynamicHandler(const std::string&) const { return false; }

 protected:
  // Called after OnDisable (and on destroy); stopRoutines is false when only
  // the component itself was disabled, which leaves its routines running.
  virtual void OnStoppedInternal(bool /*stopRoutines*/) {}

 private:
  friend class GameObject;
  friend class Runtime;
  GameObject* mGameObject = nullptr;
  // Index in the runtime's list of each per-frame hook; -1 while not in it.
  std::array<int, kFrameHookCount> mSlots = [] {
    std::array<int, kFrameHookCount> none{};
    none.fill(-1);
    return none;
  }();
  bool mEnabled = true;
  bool mAwoken = false;
  bool mStarted = false;
  bool mRunning = false;      // OnEnable has run without a matching OnDisable
  bool mDestroyed = false;    // OnDestroy has run
};

// ---- the per-frame hooks

namespace detail {
// A member found by name lookup in T has T's own class type only when some class
// below the component base declares it, which tells an override from the default.
template <class M>
constexpr bool DeclaredBelowComponent(M) {
  return !std::is_same_v<M, void (Component::*)()>;
}
}  // namespace detail

struct FrameHookEntry {
  FrameHook kind;
  void (Component::*run)();
  bool visible;   // component type T's member can be named here (not protected or private)
  bool declared;  // T, or a class between it and Component, declares the hook
};

// The one list of per-frame hooks: the runtime joins, leaves, runs and compacts its
// hook lists from it, and a type's hook bits come from its `declared` column.
template <class T>
struct FrameHookTable {
  static constexpr FrameHookEntry rows[] = {
      {FrameHook::Update, &Component::Update, requires { &T::Update; },
       requires { requires detail::DeclaredBelowComponent(&T::Update); }},
      {FrameHook::LateUpdate, &Component::LateUpdate, requires { &T::LateUpdate; },
       requires { requires detail::DeclaredBelowComponent(&T::LateUpdate); }},
      {FrameHook::FixedUpdate, &Component::FixedUpdate, requires { &T::FixedUpdate; },
       requires { requires detail::DeclaredBelowComponent(&T::FixedUpdate); }},
      {FrameHook::PostRender, &Component::OnPostRender, requires { &T::OnPostRender; },
       requires { requires detail::DeclaredBelowComponent(&T::OnPostRender); }},
  };
};
inline constexpr const auto& kFrameHooks = FrameHookTable<Component>::rows;

// Row i is the hook of kind i, and every kind has its row.
constexpr bool FrameHookTableInOrder() {
  for (size_t i = 0; i < std::size(kFrameHooks); ++i)
    if (kFrameHooks[i].kind != static_cast<FrameHook>(i)) return false;
  return std::size(kFrameHooks) == kFrameHookCount;
}
static_assert(FrameHookTableInOrder());

constexpr const FrameHookEntry& FrameHookOf(FrameHook kind) { return kFrameHooks[static_cast<size_t>(kind)]; }

// A type with a hook out of sight (overridden as protected, say) runs every hook, since
// what it declares cannot be told from here.
template <class T>
constexpr unsigned DeclaredFrameHooks() {
  unsigned bits = 0;
  for (const FrameHookEntry& hook : FrameHookTable<T>::rows) {
    if (!hook.visible) return kHookAll;
    if (hook.declared) bits |= HookBit(hook.kind);
  }
  return bits;
}

}  // namespace Engine

#include "engine/core/GameObject.h"

namespace Engine {
template <class T>
T* Component::GetComponent() const {
  return mGameObject ? mGameObject->GetComponent<T>() : nullptr;
}
}  // namespace Engine
