#pragma once
// The live cameras and renderers, so a frame finds the few it draws without
// walking every active object and asking each for its components. Each kind adds
// itself when made and leaves when destroyed; the lists answer the enabled ones on
// objects the active-object walk reaches, in that walk's order (the order draw
// ties and Camera.main depend on). Main thread only.
#include <unordered_set>
#include <vector>

namespace Engine {

class Component;

class LiveComponents {
 public:
  void Add(Component* component) { mAll.insert(component); }
  void Remove(Component* component) { mAll.erase(component); }
  std::vector<Component*> InWalkOrder() const;

  template <class T>
  std::vector<T*> InWalkOrderAs() const {
    std::vector<T*> out;
    for (Component* c : InWalkOrder()) out.push_back(static_cast<T*>(c));
    return out;
  }

 private:
  std::unordered_set<Component*> mAll;
};

}  // namespace Engine
