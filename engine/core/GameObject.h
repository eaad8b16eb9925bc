/*
 * Holds an object's components and its place in the tree, and gives typed access to both.
 * Components are owned here, while parents and children are plain pointers to objects the runtime
 * owns. The template methods are defined below the class, after the component and runtime headers,
 * because their bodies need those types complete. Component searches leave out those whose
 * destruction has been requested.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MessageArg.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

class Component;
class Transform;
class Scene;

class GameObject final : public Object {
 public:
  using Base = Object;
  static const TypeInfo& StaticType();
  const TypeInfo& GetType() const override { return StaticType(); }

  // Creates an active root object in the active scene (the runtime owns it).
  static GameObject* Create(const std::string& name = "New Game Object");
  // Defined in the .cpp, since destroying the component list needs the complete Component type.
  ~GameObject() override;
  const std::string& GetName() const override { return mName; }
  void SetName(const std::string& name) override { mName = name; }

  // ---- components
  template <class T>
  T* AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(AddComponent(std::unique_ptr<Component>(new T())));
  }
  Component* AddComponent(const TypeInfo& type);
  Component* AddComponent(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const;
  Component* GetComponent(const TypeInfo& type) const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return mComponents; }
  Transform* transform() const { return mTransform; }

  // ---- state
  bool activeSelf() const { return mActiveSelf; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  int layer = 0;
  std::string tag = "Untagged";

  // ---- hierarchy (children in order)
  GameObject* GetParent() const { return mParent; }
  void SetParent(GameObject* parent);
  const std::vector<GameObject*>& Children() const { return mChildren; }
  int ChildCount() const { return static_cast<int>(mChildren.size()); }
  GameObject* GetChild(int index) const;
  GameObject* FindChild(const std::string& path) const;  // "a/b/c" under this object
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  GameObject* Root();
  Scene* GetScene() const { return mScene; }

  // ---- messages by method name; a receiver is not required
  void SendMessage(const std::string& method, const MessageArg& arg = {});
  void BroadcastMessage(const std::string& method, const MessageArg& arg = {});  // self and children

  // ---- search (active objects in loaded scenes)
  static GameObject* Find(const std::string& nameOrPath);
  template <class T>
  static T* FindObjectOfType();
  template <class T>
  static std::vector<T*> FindObjectsOfType();

 private:
  friend class Runtime;
  friend class Scene;
  // Private, so that objects come from Create or from the two friends.
  GameObject();
  void SetSceneRecursive(Scene* scene);
  void PropagateActive(bool wasActive);

  std::string mName;
  std::vector<std::unique_ptr<Component>> mComponents;
  Transform* mTransform = nullptr;
  GameObject* mParent = nullptr;
  // SetParent keeps this in step with each child's mParent; its order is the sibling order.
  std::vector<GameObject*> mChildren;
  // May be null; an object that also has no parent is then in no sibling list.
  Scene* mScene = nullptr;
  bool mActiveSelf = true;
  size_t mOwnerIndex = 0;
};

}  // namespace Engine

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"

namespace Engine {

template <class T>
T* GameObject::GetComponent() const {
  // Matches by C++ type, so a base class as T finds derived components too; the earliest added
  // wins.
  for (auto& c : mComponents)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : mComponents)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  // Checked again at each level of the recursion, so an inactive child is skipped with everything
  // below it while its siblings are still searched.
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  // The object itself comes first, then each child's whole subtree before the next child.
  if (T* t = GetComponent<T>()) return t;
  for (GameObject* child : mChildren)
    if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
T* GameObject::FindObjectOfType() {
  T* found = nullptr;
  Runtime::Get().ForEachActiveObject([&](GameObject& go) {
    // Returning false ends the walk, so the result is the first match in the runtime's order.
    if (!found) found = go.GetComponent<T>();
    return found == nullptr;
  });
  return found;
}

template <class T>
std::vector<T*> GameObject::FindObjectsOfType() {
  std::vector<T*> out;
  Runtime::Get().ForEachActiveObject([&](GameObject& go) {
    // An object with several matching components adds them all, and the walk never stops early.
    for (T* t : go.GetComponents<T>()) out.push_back(t);
    return true;
  });
  return out;
}

}  // namespace Engine
