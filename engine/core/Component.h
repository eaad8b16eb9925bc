#pragma once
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
  int mSlots[4] = {-1, -1, -1, -1};  // index in the runtime's per-hook lists
  bool mEnabled = true;
  bool mAwoken = false;
  bool mStarted = false;
  bool mRunning = false;      // OnEnable has run without a matching OnDisable
  bool mDestroyed = false;    // OnDestroy has run
};

}  // namespace Engine

#include "engine/core/GameObject.h"

namespace Engine {
template <class T>
T* Component::GetComponent() const {
  return mGameObject ? mGameObject->GetComponent<T>() : nullptr;
}
}  // namespace Engine
