/*
 * Forwards a component's name, transform and messages to its game object, and turns changes of the
 * enabled flag into runtime calls. Without an object the getters return empty or null and the
 * forwarding calls do nothing.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace Engine {

const TypeInfo& Component::StaticType() {
  static const TypeInfo& t = TypeBuilder<Component>("Component").AllHooks().Done();
  return t;
}

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const { return mGameObject ? mGameObject->transform() : nullptr; }

const std::string& Component::GetName() const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string empty;
  return mGameObject ? mGameObject->GetName() : empty;
}

void Component::SetName(const std::string& name) {
  if (mGameObject) mGameObject->SetName(name);
}

void Component::SetEnabled(bool enabled) {
  if (mEnabled == enabled) return;
  mEnabled = enabled;
  // Before Awake, or once destruction is requested, only the flag changes.
  if (!mGameObject || !mAwoken || IsDestroyRequested()) return;
  Runtime& rt = Runtime::Get();
  if (enabled) {
    if (mGameObject->activeInHierarchy()) rt.EnableComponent(*this);
  } else {
    // False leaves the component's routines running.
    rt.DisableComponent(*this, false);
  }
}

bool Component::isActiveAndEnabled() const { return mRunning; }

void Component::SendMessage(const std::string& method, const MessageArg& arg) const {
  if (mGameObject) mGameObject->SendMessage(method, arg);
}

}  // namespace Engine
