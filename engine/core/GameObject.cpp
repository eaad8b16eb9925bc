/*
 * Keeps the tree of objects and the components on each: parent and child links, active state and
 * lookup by name. A change is made to the tree first and then passed on; the runtime hears of
 * activation only when an object's effective state flips. Hierarchy hooks may destroy objects, so
 * code that calls them works from copied lists of Ref handles and checks each before use. A
 * parentless object sits in its scene's root list, any other in its parent's child list.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace Engine {
namespace {

// Hierarchy notifications go to woken components only: one still waiting in a
// batch learns its place when it wakes.
void NotifyComponents(GameObject& go, void (Component::*hook)()) {
  // A hook may add or destroy components, which would upset a loop over the live list. With the
  // copy, one destroyed meanwhile gives null and one added meanwhile is not told.
  std::vector<Ref<Component>> comps;
  for (auto& c : go.Components()) comps.emplace_back(c.get());
  for (auto& r : comps)
    if (Component* c = r.Get(); c && c->IsAwoken() && !c->IsDestroyRequested()) (c->*hook)();
}

// Works from the top down, since a move changes the ancestors of every descendant. The hooks may
// destroy go itself, so its children are read only if the handle still resolves.
void NotifyParentChanged(GameObject& go) {
  Ref<GameObject> ref(&go);
  NotifyComponents(go, &Component::OnTransformParentChanged);
  if (!ref) return;
  std::vector<Ref<GameObject>> children(go.Children().begin(), go.Children().end());
  for (auto& child : children)
    if (GameObject* c = child.Get()) NotifyParentChanged(*c);
}

}  // namespace

const TypeInfo& GameObject::StaticType() {
  static const TypeInfo& info = [] () -> const TypeInfo& {
    TypeInfo t;
    t.name = "GameObject";
    t.fullName = "GameObject";
    t.base = &Object::StaticType();
    return detail::RegisterBuilt(std::move(t));
  }();
  return info;
}

GameObject::GameObject() = default;
GameObject::~GameObject() = default;

GameObject* GameObject::Create(const std::string& name) { return Runtime::Get().CreateObject(name); }

Component* GameObject::AddComponent(const TypeInfo& type) {
  if (type.kind != TypeKind::Component || !type.create) {
    Log::Error("Cannot add component of type " + type.name);
    return nullptr;
  }
  std::unique_ptr<Object> made = type.create();
  auto* c = dynamic_cast<Component*>(made.get());
  if (!c) return nullptr;
  made.release();
  return AddComponent(std::unique_ptr<Component>(c));
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  if (IsDestroyRequested()) {
    Log::Warning("AddComponent on destroyed object " + mName);
  }
  Component* c = component.get();
  // Stored before attaching, so the object already owns the component and GetComponent can find it
  // while the runtime attaches it.
  mComponents.push_back(std::move(component));
  Runtime::Get().AttachComponent(*this, c);
  return c;
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
  for (auto& c : mComponents)
    if (!c->IsDestroyRequested() && c->GetType().IsA(type)) return c.get();
  return nullptr;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* g = this; g; g = g->mParent)
    if (!g->mActiveSelf) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (mActiveSelf == active) return;
  // The object's own flag does not decide alone: under an inactive parent both values are false,
  // and the runtime hears nothing.
  bool was = activeInHierarchy();
  mActiveSelf = active;
  bool now = activeInHierarchy();
  if (was == now) return;
  if (now)
    Runtime::Get().OnObjectActivated(*this);
  else
    Runtime::Get().OnObjectDeactivated(*this);
}

void GameObject::SetParent(GameObject* parent) {
  if (parent == mParent) return;
  // Starts at the new parent itself, so making an object its own parent is refused as well.
  for (GameObject* p = parent; p; p = p->mParent) {
    if (p == this) {
      Log::Error("Cannot make " + mName + " a child of its own descendant");
      return;
    }
  }
  bool was = activeInHierarchy();
  GameObject* old = mParent;
  if (mParent) {
    auto& siblings = mParent->mChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  } else if (mScene) {
    auto& roots = mScene->mRoots;
    roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
  }
  mParent = parent;
  if (parent) {
    parent->mChildren.push_back(this);
    if (parent->mScene != mScene) SetSceneRecursive(parent->mScene);
  } else if (mScene) {
    mScene->mRoots.push_back(this);
  }
  // Moving an active object from an active parent to an inactive one gives was true and now false,
  // so it is deactivated though its own flag is unchanged.
  bool now = activeInHierarchy();
  if (was != now) {
    if (now)
      Runtime::Get().OnObjectActivated(*this);
    else
      Runtime::Get().OnObjectDeactivated(*this);
  }
  // The hooks may destroy the object or either parent. mParent is read again at the end, so if a
  // hook moved the object, its newest parent is told.
  Ref<GameObject> oldParent(old), self(this);
  NotifyParentChanged(*this);
  if (GameObject* p = oldParent.Get()) NotifyComponents(*p, &Component::OnTransformChildrenChanged);
  if (GameObject* p = self ? mParent : nullptr) NotifyComponents(*p, &Component::OnTransformChildrenChanged);
}

void GameObject::SetSceneRecursive(Scene* scene) {
  mScene = scene;
  for (GameObject* c : mChildren) c->SetSceneRecursive(scene);
}

GameObject* GameObject::GetChild(int index) const {
  if (index < 0 || index >= static_cast<int>(mChildren.size())) return nullptr;
  return mChildren[static_cast<size_t>(index)];
}

// Takes one path part per level: "a/b" matches "a" among the children, then "b" from position 2
// among that child's children. The first live match at a level is final, so a second child named
// "a" is not tried when the first has no "b".
GameObject* GameObject::FindChild(const std::string& path) const {
  const GameObject* cur = this;
  size_t start = 0;
  while (cur && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const GameObject* next = nullptr;
    for (GameObject* c : cur->mChildren)
      if (!c->IsDestroyRequested() && c->mName == part) { next = c; break; }
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<GameObject*>(cur == this ? nullptr : cur);
}

int GameObject::GetSiblingIndex() const {
  // The reference keeps a temporary copy of the list alive. An object in no list gets 0, the same
  // as a first child.
  const auto& list = mParent ? mParent->mChildren : (mScene ? mScene->mRoots : std::vector<GameObject*>{});
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void GameObject::SetSiblingIndex(int index) {
  auto* list = mParent ? &mParent->mChildren : (mScene ? &mScene->mRoots : nullptr);
  if (!list) return;
  // Taken out first, so index counts among the others: in A, B, C, moving A to 2 leaves B, C and
  // gives B, C, A. An index of 9 is clamped to the same 2.
  list->erase(std::remove(list->begin(), list->end(), this), list->end());
  index = std::clamp(index, 0, static_cast<int>(list->size()));
  list->insert(list->begin() + index, this);
  if (mParent) NotifyComponents(*mParent, &Component::OnTransformChildrenChanged);
}

GameObject* GameObject::Root() {
  GameObject* g = this;
  while (g->mParent) g = g->mParent;
  return g;
}

void GameObject::SendMessage(const std::string& method, const MessageArg& arg) {
  Runtime::Get().SendMessageToObject(*this, method, arg);
}

void GameObject::BroadcastMessage(const std::string& method, const MessageArg& arg) {
  // Receivers are chosen before the first message goes out, so a handler that changes the tree
  // does not change who is picked.
  std::vector<Ref<GameObject>> targets;
  std::vector<GameObject*> stack{this};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    if (!g->activeInHierarchy() || g->IsDestroyRequested()) continue;
    targets.emplace_back(g);
    // Pushed last to first, so the first child is popped next and its subtree comes before its
    // siblings.
    for (auto it = g->mChildren.rbegin(); it != g->mChildren.rend(); ++it) stack.push_back(*it);
  }
  for (auto& t : targets)
    if (GameObject* g = t.Get()) Runtime::Get().SendMessageToObject(*g, method, arg);
}

GameObject* GameObject::Find(const std::string& nameOrPath) {
  if (nameOrPath.empty()) return nullptr;
  std::string path = nameOrPath[0] == '/' ? nameOrPath.substr(1) : nameOrPath;
  size_t slash = path.find('/');
  std::string first = path.substr(0, slash);
  GameObject* found = nullptr;
  // The callback returns true to go on. A plain name matches at any depth; with a path, a root of
  // the right name but without an active object at the rest of it is passed over for the next one.
  Runtime::Get().ForEachActiveObject([&](GameObject& go) {
    if (go.mName != first) return true;
    if (slash != std::string::npos) {
      if (go.mParent) return true;  // a path starts at a root
      GameObject* c = go.FindChild(path.substr(slash + 1));
      if (c && c->activeInHierarchy()) found = c;
    } else {
      found = &go;
    }
    return found == nullptr;
  });
  return found;
}

}  // namespace Engine
