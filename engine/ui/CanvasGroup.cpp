/*
 * Works out what the canvas groups above an object give it by walking up its parents on every
 * call, with nothing cached. The three queries share one walk and differ only in how they combine
 * what it visits; with no enabled group they give 1 or true.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"
#include "engine/ui/GraphicRegistry.h"

namespace Engine {
namespace {

// Visits the enabled groups from the object up, until one ignores its parents.
template <class Visit>
void ForEachGroup(const GameObject* go, Visit&& visit) {
  for (const GameObject* g = go; g; g = g->GetParent()) {
    bool stop = false;
    for (const auto& c : g->Components()) {
      const auto* group = dynamic_cast<const CanvasGroup*>(c.get());
      if (!group || !group->isActiveAndEnabled()) continue;
      visit(*group);
      // The group that ignores its parents has itself been visited, and so are the others on the
      // same object; only the objects above are left out. An alpha of 0.5 under another 0.5 gives
      // 0.25, or 0.5 if the lower group ignores its parents.
      stop = stop || group->ignoreParentGroups;
    }
    if (stop) return;
  }
}

}  // namespace

const TypeInfo& CanvasGroup::StaticType() {
  static const TypeInfo& t = TypeBuilder<CanvasGroup>("CanvasGroup", "Engine.CanvasGroup").Done();
  return t;
}

float CanvasGroup::EffectiveAlpha(const GameObject* go) {
  float alpha = 1;
  ForEachGroup(go, [&](const CanvasGroup& g) { alpha *= g.alpha; });
  return alpha;
}

bool CanvasGroup::EffectiveInteractable(const GameObject* go) {
  bool all = true;
  ForEachGroup(go, [&](const CanvasGroup& g) { all = all && g.interactable; });
  return all;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const GameObject* go) {
  bool all = true;
  ForEachGroup(go, [&](const CanvasGroup& g) { all = all && g.blocksRaycasts; });
  return all;
}

// The registry's snapshot lists groups, so it has to hear when one comes or goes.
void CanvasGroup::OnEnable() { GraphicRegistry::MarkChanged(); }
void CanvasGroup::OnDisable() { GraphicRegistry::MarkChanged(); }

}  // namespace Engine
