#pragma once
#include <memory>

namespace Engine {

class GameObject;
class GameObjectTemplate;

// Makes the objects of a template under parent (none: a root of the active scene)
// and answers the root, named after the template's root with "(Clone)" appended.
// Every field is set before any component wakes; all components wake inside the
// call, in hierarchy order (those on inactive objects when they are activated).
GameObject* Instantiate(const GameObjectTemplate& source, GameObject* parent = nullptr);
GameObject* Instantiate(const std::shared_ptr<GameObjectTemplate>& source, GameObject* parent = nullptr);

// Clones a live object and its children through their registered fields; references
// to objects inside the cloned tree point at the clones, others stay as they are.
GameObject* Instantiate(GameObject* original, GameObject* parent = nullptr);

}  // namespace Engine
