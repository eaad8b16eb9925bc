/*
 * Answers one size of an object on one axis by asking its enabled layout elements. The per-axis
 * calls pick a getter from a table and leave the choice among elements to GetLayoutProperty.
 * Nothing is cached, so an answer is as fresh as the elements' last calculation.
 */
#include "engine/ui/layout/LayoutUtility.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/layout/LayoutInterfaces.h"

namespace Engine {
namespace {

struct AxisProperties {
  LayoutUtility::Property min, preferred, flexible;
};
// Indexed by axis; lambdas without captures convert to the plain function pointers that Property
// needs.
constexpr AxisProperties kAxes[2] = {
    {[](const ILayoutElement& e) { return e.minWidth(); }, [](const ILayoutElement& e) { return e.preferredWidth(); },
     [](const ILayoutElement& e) { return e.flexibleWidth(); }},
    {[](const ILayoutElement& e) { return e.minHeight(); }, [](const ILayoutElement& e) { return e.preferredHeight(); },
     [](const ILayoutElement& e) { return e.flexibleHeight(); }},
};

}  // namespace

float LayoutUtility::GetLayoutProperty(const RectTransform& rect, Property property, float defaultValue) {
  const GameObject* go = rect.gameObject();
  if (!go) return defaultValue;
  float value = defaultValue;
  int best = -2147483647;
  for (const auto& c : go->Components()) {
    const auto* element = dynamic_cast<const ILayoutElement*>(c.get());
    if (!element || !c->isActiveAndEnabled()) continue;
    const int priority = element->layoutPriority();
    if (priority < best) continue;
    const float given = property(*element);
    // Skipped before best is raised, so an element without a value does not hide lower ones:
    // priority 1 giving -1 and priority 0 giving 80 yield 80.
    if (given < 0) continue;
    if (priority > best) {
      value = given;
      best = priority;
    } else {
      value = std::max(value, given);
    }
  }
  return value;
}

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
  return GetLayoutProperty(rect, kAxes[axis].min, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
  // A min of 100 with a preferred of 60 gives 100.
  return std::max(GetMinSize(rect, axis), GetLayoutProperty(rect, kAxes[axis].preferred, 0));
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
  return GetLayoutProperty(rect, kAxes[axis].flexible, 0);
}

}  // namespace Engine
