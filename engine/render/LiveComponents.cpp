#include "engine/render/LiveComponents.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace Engine {

namespace {

// Sibling places, found one parent's list at a time: a scene of many siblings
// costs one pass over them, not one search each.
class Places {
 public:
  int Of(const GameObject& go) {
    if (auto it = mPlace.find(&go); it != mPlace.end()) return it->second;
    const std::vector<GameObject*>* list = go.GetParent() ? &go.GetParent()->Children() : nullptr;
    if (!list && go.GetScene()) list = &go.GetScene()->GetRootGameObjects();
    if (!list) return 0;
    for (size_t i = 0; i < list->size(); ++i) mPlace.emplace((*list)[i], static_cast<int>(i));
    auto it = mPlace.find(&go);
    return it == mPlace.end() ? 0 : it->second;
  }

 private:
  std::unordered_map<const GameObject*, int> mPlace;
};

}  // namespace

std::vector<Component*> LiveComponents::InWalkOrder() const {
  std::vector<Component*> out;
  if (mAll.empty() || !Runtime::Exists()) return out;
  const std::vector<Scene*> scenes = Runtime::Get().WalkedScenes();
  Places places;
  // The object's path (scene rank, then sibling places from the root down; a
  // parent's is a prefix of its children's), then the component's place on it.
  struct Keyed {
    std::vector<int> path;
    int place = 0;
    Component* component;
  };
  std::vector<Keyed> keyed;
  for (Component* c : mAll) {
    const GameObject* go = c->gameObject();
    if (!go || !c->enabled() || c->IsDestroyRequested()) continue;
    std::vector<int> key;
    const GameObject* root = go;
    bool reached = true;
    for (const GameObject* g = go; g && reached; g = g->GetParent()) {
      reached = g->activeSelf() && !g->IsDestroyRequested();
      key.push_back(places.Of(*g));
      root = g;
    }
    const auto scene = std::find(scenes.begin(), scenes.end(), root->GetScene());
    if (!reached || scene == scenes.end()) continue;
    key.push_back(static_cast<int>(scene - scenes.begin()));
    std::reverse(key.begin(), key.end());
    const auto& components = go->Components();
    int place = 0;
    for (size_t i = 0; i < components.size(); ++i)
      if (components[i].get() == c) place = static_cast<int>(i);
    keyed.push_back({std::move(key), place, c});
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const Keyed& a, const Keyed& b) { return std::tie(a.path, a.place) < std::tie(b.path, b.place); });
  out.reserve(keyed.size());
  for (const Keyed& k : keyed) out.push_back(k.component);
  return out;
}

}  // namespace Engine
