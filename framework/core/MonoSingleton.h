#pragma once
// Base of the manager components: one registered instance per type, found in
// the loaded scenes or created under the kept object "Boot".
#include <string>
#include <type_traits>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PerRun.h"
#include "engine/core/Runtime.h"
#include "engine/routine/MonoBehaviour.h"

template <class T>
class MonoSingleton : public Engine::MonoBehaviour {
 public:
  // Every manager type registers itself (ARBO_TYPE) so that its objects and
  // its warnings carry its own simple class name.
  static std::string TypeName() {
    static_assert(std::is_same_v<typename T::ArboSelf, T>, "a manager type declares ARBO_TYPE and defines StaticType");
    return T::StaticType().name;
  }

  // The registered instance, else one found in the scenes, else a new one
  // under "Boot"; once quitting, only the stored one (possibly none).
  static T* Instance() {
    if (T* live = mInstance.Get()) return live;
    if (applicationIsQuitting) return mInstance.Get();
    mInstance = Engine::GameObject::FindObjectOfType<T>();
    if (!mInstance) {
      Engine::GameObject* go = Engine::GameObject::Create(TypeName());
      // Wakes inside the add call: registered and initialised before the lines below.
      mInstance = go->AddComponent<T>();
      if (!parent) {
        parent = Engine::GameObject::Find("Boot");
        if (!parent) parent = Engine::GameObject::Create("Boot");
      }
      Engine::DontDestroyOnLoad(parent.Get());
      if (parent) go->SetParent(parent.Get());
    }
    return mInstance.Get();
  }

  void Startup() {}

  virtual void Dispose() {}

  void DestroySelf() {
    Dispose();
    mInstance.Reset();
    // The destroy step that follows sets the flag at the end of the frame;
    // setting it now keeps Instance from searching and re-creating meanwhile.
    applicationIsQuitting = true;
    Engine::Destroy(gameObject());
  }

  // Destroy step: any component of the type ending marks the type as quitting.
  void OnDestroy() override { applicationIsQuitting = true; }

  static inline Engine::PerRun<Engine::Ref<T>> mInstance;
  static inline Engine::PerRun<bool> applicationIsQuitting{false};
  static inline Engine::PerRun<Engine::Ref<Engine::GameObject>> parent;

 protected:
  MonoSingleton() = default;

  // Wake step: register the first component, drop duplicates, keep the parent, Init.
  void Awake() override {
    T* self = static_cast<T*>(this);
    if (!mInstance) mInstance = self;
    Engine::GameObject* holder = gameObject()->GetParent();
    if (mInstance.Get() != self) {
      // Without a parent object there are no siblings to count.
      int children = holder ? holder->ChildCount() : 0;
      Engine::Log::Warning("Destroy unused instances of " + TypeName() + "   Boot has/have " +
                           Engine::Format::Int(children) + " child(ren)");
      Engine::Destroy(gameObject());
    }
    if (holder) Engine::DontDestroyOnLoad(holder);
    Init();
  }

  virtual void Init() {}
};
