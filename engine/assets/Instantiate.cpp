/*
 * Makes live objects from a template or by cloning an existing tree, inside a runtime batch so
 * that no component wakes half set up. The template way leaves creation and field reading to
 * ObjectTreeReader. The clone way first builds the whole new tree and records which clone stands
 * for which original, then copies the fields, since a field may refer to an object that is cloned
 * later.
 */
#include "engine/assets/Instantiate.h"

#include <map>
#include <vector>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/ObjectTreeReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace Engine {
namespace {

// Components added while it lives wake together when it ends.
class WakeBatch {
 public:
  WakeBatch() { Runtime::Get().BeginBatch(); }
  ~WakeBatch() { Runtime::Get().EndBatch(); }
  WakeBatch(const WakeBatch&) = delete;
  WakeBatch& operator=(const WakeBatch&) = delete;
};

struct Cloning {
  std::map<const Object*, Object*> clones;  // original -> clone
  // Transforms and other components in the order they were cloned; CopyFields runs over this list
  // once the tree is complete.
  std::vector<std::pair<const Component*, Component*>> components;
};

GameObject* CloneObject(const GameObject& original, GameObject* parent, const std::string& name, Cloning& cloning) {
  GameObject* go = GameObject::Create(name);
  if (parent) go->SetParent(parent);
  go->SetActive(original.activeSelf());
  go->layer = original.layer;
  go->tag = original.tag;
  const Transform& from = *original.transform();
  Transform& to = *go->transform();
  to.localPosition = from.localPosition;
  to.localRotation = from.localRotation;
  to.localScale = from.localScale;
  cloning.clones[&original] = go;
  cloning.clones[&from] = &to;
  cloning.components.emplace_back(&from, &to);
  for (auto& c : original.Components()) {
    // The new object already has its own transform, mapped above; a component about to be
    // destroyed gets no clone.
    if (c.get() == &from || c->IsDestroyRequested()) continue;
    const TypeInfo& type = c->GetType();
    Component* copy = type.create ? go->AddComponent(type) : nullptr;
    if (!copy) {
      Log::Error("Instantiate: " + original.GetName() + " has a " + type.name + " that cannot be cloned");
      continue;
    }
    copy->SetEnabled(c->enabled());
    cloning.clones[c.get()] = copy;
    cloning.components.emplace_back(c.get(), copy);
  }
  for (GameObject* child : original.Children())
    if (!child->IsDestroyRequested()) CloneObject(*child, go, child->GetName(), cloning);
  return go;
}

// Copies every registered field, base types' first.
void CopyFields(const Component& from, Component& to, const std::function<Object*(Object*)>& remap) {
  std::vector<const TypeInfo*> chain;
  // Each base goes in front: for a type C with base B, whose own base is A, the chain is A, B, C.
  for (const TypeInfo* t = &from.GetType(); t; t = t->base) chain.insert(chain.begin(), t);
  for (const TypeInfo* t : chain) {
    for (auto& field : t->fields) {
      if (!field.copy) {
        Log::Error("Instantiate: the field " + field.name + " of " + t->name + " cannot be cloned");
        continue;
      }
      field.copy(from, to, remap);
    }
  }
}

}  // namespace

GameObject* Instantiate(const GameObjectTemplate& source, GameObject* parent) {
  // Declared before the reader, so it is destroyed last and the wake follows ReadFields.
  WakeBatch batch;
  ObjectTreeReader reader(source.source().empty() ? source.GetName() : source.source(), source.package());
  GameObject* root = reader.Create(source.root(), parent, "(Clone)");
  reader.ReadFields();
  return root;
}

GameObject* Instantiate(const std::shared_ptr<GameObjectTemplate>& source, GameObject* parent) {
  if (!source) {
    Log::Error("Instantiate: the template is missing");
    return nullptr;
  }
  return Instantiate(*source, parent);
}

GameObject* Instantiate(GameObject* original, GameObject* parent) {
  if (!Object::IsAlive(original)) {
    Log::Error("Instantiate: the object to clone is missing");
    return nullptr;
  }
  WakeBatch batch;
  Cloning cloning;
  // Attached last: a parent inside the original tree must not be walked into.
  GameObject* root = CloneObject(*original, nullptr, original->GetName() + "(Clone)", cloning);
  auto remap = [&cloning](Object* o) -> Object* {
    // An original inside the tree gives its clone; an outside object, a skipped component or null
    // is not in the map and comes back as it is.
    auto it = cloning.clones.find(o);
    return it != cloning.clones.end() ? it->second : o;
  };
  for (auto& [from, to] : cloning.components) CopyFields(*from, *to, remap);
  // Still inside the batch, so components wake with the root already in its final place.
  if (parent) root->SetParent(parent);
  return root;
}

}  // namespace Engine
