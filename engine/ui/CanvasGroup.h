#pragma once
#include "engine/core/Component.h"

namespace Engine {

class GameObject;

// Alpha, interactability and ray blocking for an object and everything below it.
// Groups multiply (alpha) and combine (the flags: all must allow) up the
// hierarchy, through nested canvases, until a group that ignores its parents.
class CanvasGroup final : public Component {
  ARBO_TYPE(CanvasGroup, Component)
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
  static constexpr auto SerialisedFields() {
    using G = CanvasGroup;
    return std::tuple{FieldDef{"alpha", &G::alpha}, FieldDef{"interactable", &G::interactable},
                      FieldDef{"blocksRaycasts", &G::blocksRaycasts},
                      FieldDef{"ignoreParentGroups", &G::ignoreParentGroups}};
  }

  // What the enabled groups at and above the object give it.
  static float EffectiveAlpha(const GameObject* go);
  static bool EffectiveInteractable(const GameObject* go);
  static bool EffectiveBlocksRaycasts(const GameObject* go);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Engine
