#pragma once
#include "engine/ui/layout/LayoutGroup.h"

namespace Engine {

// Children in a row (horizontal) or a column (vertical), spacing apart, in
// hierarchy order (reverseArrangement: the other way). Along the row each child
// gets its min size, then towards its preferred size as room allows, then a
// share of what is left by its flexible size; across it, the row's size within
// its min and preferred (all of it when flexible). childControlWidth/Height let
// the group set the children's sizes (else it only places them, aligned in their
// cell); childForceExpand counts every child as flexible at least 1.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  ARBO_TYPE(HorizontalOrVerticalLayoutGroup, LayoutGroup)
 public:
  float spacing = 0;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool reverseArrangement = false;
  static constexpr auto SerialisedFields() {
    using G = HorizontalOrVerticalLayoutGroup;
    return std::tuple{FieldDef{"spacing", &G::spacing}, FieldDef{"childForceExpandWidth", &G::childForceExpandWidth},
                      FieldDef{"childForceExpandHeight", &G::childForceExpandHeight},
                      FieldDef{"childControlWidth", &G::childControlWidth},
                      FieldDef{"childControlHeight", &G::childControlHeight},
                      FieldDef{"reverseArrangement", &G::reverseArrangement}};
  }

 protected:
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

 private:
  void GetChildSizes(const RectTransform& child, int axis, bool controlSize, bool forceExpand, float& min,
                     float& preferred, float& flexible) const;
  std::vector<RectTransform*> OrderedChildren() const;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
  ARBO_TYPE(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
  ARBO_TYPE(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

}  // namespace Engine
