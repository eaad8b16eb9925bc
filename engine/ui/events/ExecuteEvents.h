#pragma once
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/events/EventSystemHandlers.h"
#include "engine/ui/events/PointerEventData.h"

namespace Engine {

// Sends an event to the components of an object that handle it: every enabled
// component implementing the interface whose HandlesEvent takes the kind, in
// component order, over the list as it stood when the send began (a handler that
// adds or removes handlers changes only later sends). A throwing handler is
// logged and the rest still run.
class ExecuteEvents {
 public:
  template <class H>
  static bool CanHandle(const GameObject& go) {
    for (const auto& c : go.Components())
      if (Takes<H>(c.get())) return true;
    return false;
  }

  template <class H>
  static bool Execute(GameObject* target, BaseEventData& data) {
    if (!target) return false;
    std::vector<std::pair<Ref<Component>, H*>> handlers;
    for (const auto& c : target->Components())
      if (H* h = Takes<H>(c.get())) handlers.emplace_back(Ref<Component>(c.get()), h);
    for (auto& [ref, h] : handlers) {
      Component* c = ref.Get();
      if (!c || !c->isActiveAndEnabled()) continue;
      try {
        H::Call(*h, data);
      } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + c->GetType().name + " on " + c->GetName() + " (" +
                       EnumNames<EventKind>::ToString(H::kKind) + "): " + e.what(),
                   c);
      }
    }
    return !handlers.empty();
  }

  // The nearest object from root upward with a handler; none when no object has one.
  template <class H>
  static GameObject* GetEventHandler(GameObject* root) {
    for (GameObject* g = root; g; g = g->GetParent())
      if (CanHandle<H>(*g)) return g;
    return nullptr;
  }

  // Sends to the nearest object upward that handles it; answers that object.
  template <class H>
  static GameObject* ExecuteHierarchy(GameObject* root, BaseEventData& data) {
    GameObject* target = GetEventHandler<H>(root);
    if (target) Execute<H>(target, data);
    return target;
  }

 private:
  template <class H>
  static H* Takes(Component* c) {
    H* h = dynamic_cast<H*>(c);
    return h && c->isActiveAndEnabled() && h->HandlesEvent(H::kKind) ? h : nullptr;
  }
};

}  // namespace Engine
